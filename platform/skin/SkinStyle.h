// The skin's look of controls and menus as Qt style sheets, made from a read skin.
#pragma once

#include "platform/skin/SkinFormat.h"
#include "platform/skin/SkinSettings.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QMenu;
class QWidget;

/// The dynamic property that marks a widget restyled by the skin; its value names the look
/// ("window", "edit", "button", "group", "panel").
inline constexpr char SkinKindProperty[] = "skinKind";

QColor ToQColor(TSkinColour colour);

/// The style sheet for a control of `kind`, or empty when the skin has no look for that kind.
/// The rules select the widget by SkinKindProperty, so they never reach its children.
QString ControlStyleSheet(const TSkin &skin, TSkinControl kind);
/// The look's name that ControlStyleSheet's rules select (the value of SkinKindProperty).
QString SkinLookName(TSkinControl kind);

/// The palette of a skinned window: every role of every colour group from the skin, so that
/// nothing of the desktop's colours shows in it.
QPalette SkinPalette(const TSkin &skin);
/// The colours of a control whose font has the system colour `systemColour` (a TColor with its
/// system bit): its text roles take the skin's colours for it, in every colour group.
void ApplySkinTextColours(QWidget *control, const TSkin &skin, std::int32_t systemColour);
/// Whether the control's text roles are what ApplySkinTextColours gives.
bool HasSkinTextColours(const QWidget *control, const TSkin &skin, std::int32_t systemColour);

/// The client area's background.
QString BackgroundStyleSheet(const TSkin &skin);
/// Context menus.
QString MenuStyleSheet(const TSkin &skin);

/// Gives `widget` the look of `kind`: marks it and sets its style sheet. Returns false, and
/// leaves the widget alone, when the skin has no look for that kind.
bool ApplyControlLook(QWidget *widget, const TSkin &skin, TSkinControl kind);
/// Gives a client area the skin's background; its labels draw over it.
void ApplyBackground(QWidget *client, const TSkin &skin);
/// Gives a popup menu the skin's look.
void ApplyMenuLook(QMenu *menu, const TSkin &skin);
