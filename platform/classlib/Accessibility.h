// What the program's windows tell assistive technology: the roles a person expects, and
// announcements.
#pragma once

class QString;
class QWidget;

/// Installs the class library's accessible interfaces: forms as frames (dialogs when
/// dialog-style), a label with a click handler as a link that can be pressed, and an
/// application whose windows are the program's own visible windows only.
void InstallAccessibility();

/// Tells a screen reader `text` now, as a notification shown in `window` (it speaks one as it
/// appears); nothing is drawn.
void Announce(QWidget *window, const QString &text);
