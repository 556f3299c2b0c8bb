// Tests: watches for the class library's message window, records what it shows, then closes it.
#pragma once

#include "platform/classlib/Dialogs.h"
#include "platform/classlib/StdCtrls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

/// What one message window showed while it was open.
struct TSeenDialog {
    bool Seen = false;
    QString Caption;
    QString Text;
    QStringList Buttons;
    bool HasIcon = false;
    bool ApplicationModal = false; ///< the other windows took no input
    bool FocusOnOk = false;
    QString AccessibleName;
};

/// Polls the event loop (a modal window runs its own) for a visible message window, records it
/// and closes it with closeKey (Enter, Esc) or, for 0, by clicking its button. Gives up after a
/// few seconds so that a test never blocks.
class TDialogWatcher : public QObject {
public:
    explicit TDialogWatcher(int closeKey = Qt::Key_Return) : FCloseKey(closeKey) {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TDialogWatcher::Poll);
        FClock.start();
        FTimer.start();
    }

    const TSeenDialog &Result() const { return FResult; }
    int Count() const { return FCount; }
    /// A message window stayed open without the keyboard and had to be closed.
    bool TimedOut() const { return FTimedOut; }
    /// Keep watching for further windows (each closes the same way; Result is the last one).
    void SetRepeat(bool repeat) { FRepeat = repeat; }

private:
    void Poll() {
        if (FClock.elapsed() > 5000) {
            // Not as expected: close whatever is open so that the test fails instead of hanging.
            FTimer.stop();
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->objectName() == QLatin1String(MessageFormName)) {
                    FTimedOut = true;
                    window->close();
                }
            return;
        }
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->objectName() != QLatin1String(MessageFormName))
                continue;
            if (window == FClosing) return; // still closing the last one
            auto *ok = window->findChild<TButton *>(QStringLiteral("OK"));
            // Wait until the window has the keyboard, as a user would.
            if (!window->isActiveWindow() || !ok || QApplication::focusWidget() != ok) return;
            TSeenDialog seen;
            seen.Seen = true;
            seen.Caption = window->windowTitle();
            if (auto *message = window->findChild<TLabel *>(QStringLiteral("Message")))
                seen.Text = message->text();
            for (QPushButton *button : window->findChildren<QPushButton *>())
                seen.Buttons << button->text();
            seen.HasIcon = window->findChild<QLabel *>(QStringLiteral("Image")) != nullptr;
            seen.ApplicationModal = QApplication::activeModalWidget() == window;
            seen.FocusOnOk = true;
            seen.AccessibleName = window->accessibleName();
            FResult = seen;
            ++FCount;
            FClosing = window;
            if (!FRepeat) FTimer.stop();
            if (FCloseKey == 0)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(ok, static_cast<Qt::Key>(FCloseKey));
            return;
        }
        FClosing = nullptr;
    }

    int FCloseKey;
    QTimer FTimer;
    QElapsedTimer FClock;
    TSeenDialog FResult;
    QPointer<QWidget> FClosing;
    int FCount = 0;
    bool FRepeat = false;
    bool FTimedOut = false;
};
