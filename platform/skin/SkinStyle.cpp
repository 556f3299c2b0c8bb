// Style sheets for the skinned controls, the client background and context menus. Only colours,
// borders and backgrounds: the controls keep their fonts, so 12-pixel text stays as crisp as the
// class library draws it.
#include "platform/skin/SkinStyle.h"

#include "platform/classlib/Graphics.h"

#include <QMenu>
#include <QWidget>

namespace {

// QColor::name() gives "#rrggbb" without alpha, so red 255, green 128, blue 0 becomes "#ff8000".
// The text holds no "%", so it can go into a template that still has places for a later arg() to
// fill.
QString Hex(TSkinColour c) {
    return ToQColor(c).name();
}

// Runs straight down: x stays 0 while y goes from 0 to 1, a fraction of the painted box, so the
// same text fits a widget of any height.
QString Gradient(TSkinColour top, TSkinColour bottom) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(Hex(top), Hex(bottom));
}

// Rules for one look, each selecting only the widget that carries the look's name.
QString Rules(const QString &look, std::initializer_list<std::pair<QString, QString>> rules) {
    QString sheet;
    // Turns a pair such as {":focus", body} into *[skinKind="edit"]:focus { body }; an empty state
    // gives the base rule. The pairs keep their order in the sheet, and it matters: of two equally
    // specific rules that match, Qt lets the later one win.
    for (const auto &[state, body] : rules)
        sheet += QStringLiteral("*[%1=\"%2\"]%3 { %4 }\n")
                     .arg(QLatin1String(SkinKindProperty), look, state, body);
    return sheet;
}

// Border plus padding must add up the same in the base and focus rules: 1 + 3 = 2 + 2 pixels at
// the sides, 1 + 1 = 2 + 0 above and below. :focus follows :hover, so a focused edit under the
// mouse keeps its focus border. No text colour is set here, so the text takes its colour from the
// widget's palette.
QString EditSheet(const TSkin &s) {
    // The focus border is 2 pixels with 1 less padding, so the text does not move.
    return Rules(
        SkinLookName(xcEdit),
        {{"", QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px; "
                             "padding: 1px 3px; selection-background-color: %4; "
                             "selection-color: %5;")
                  .arg(Hex(s.EditBackground), Hex(s.EditBorder))
                  .arg(s.EditRadius)
                  .arg(Hex(s.EditSelection), Hex(s.EditSelectionText))},
         {":hover", QStringLiteral("border-color: %1;").arg(Hex(s.EditHoverBorder))},
         {":focus",
          QStringLiteral("border: 2px solid %1; padding: 0px 2px;").arg(Hex(s.EditFocusBorder))},
         {":disabled", QStringLiteral("background: %1;").arg(Hex(s.EditDisabledBackground))}});
}

QString ButtonSheet(const TSkin &s) {
    // A button held down is usually under the mouse too, so :pressed has to come after :hover for
    // its gradient to show. :focus changes just the border and leaves the gradient to the other
    // states; :disabled changes just the text.
    return Rules(
        SkinLookName(xcButton),
        {{"",
          QStringLiteral("background: %1; color: %2; border: 1px solid %3; "
                         "border-radius: %4px; padding: 0px 6px; outline: none;")
              .arg(Gradient(s.ButtonTop, s.ButtonBottom), Hex(s.ButtonText), Hex(s.ButtonBorder))
              .arg(s.ButtonRadius)},
         {":hover",
          QStringLiteral("background: %1;").arg(Gradient(s.ButtonHoverTop, s.ButtonHoverBottom))},
         {":focus", QStringLiteral("border: 2px solid %1;").arg(Hex(s.ButtonFocusBorder))},
         {":pressed", QStringLiteral("background: %1;")
                          .arg(Gradient(s.ButtonPressedTop, s.ButtonPressedBottom))},
         {":disabled", QStringLiteral("color: %1;").arg(Hex(s.ButtonDisabledText))}});
}

// The 6-pixel top margin pushes the frame down, and the title is placed from the margin's edge
// rather than the frame's, which is what lets it straddle the top line.
QString GroupSheet(const TSkin &s) {
    // The title sits on the top line, on a tab of the box's own colour.
    return Rules(
        SkinLookName(xcGroupBox),
        {{"", QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px; "
                             "margin-top: 6px;")
                  .arg(Hex(s.GroupBackground), Hex(s.GroupBorder))
                  .arg(s.GroupRadius)},
         {"::title", QStringLiteral("subcontrol-origin: margin; subcontrol-position: top "
                                    "left; left: 7px; padding: 0px 3px; color: %1; "
                                    "background: %2; border: 1px solid %3; "
                                    "border-radius: 2px;")
                         .arg(Hex(s.GroupTitle), Hex(s.GroupBackground), Hex(s.GroupBorder))}});
}

QString PanelSheet(const TSkin &s) {
    return Rules(SkinLookName(xcPanel),
                 {{"", QStringLiteral("background: %1;").arg(Hex(s.PanelBackground))}});
}

// The order is shared with TTextColours: index i there is the colour for TextRoles[i]. Reordering
// or extending this list means changing the arrays, TextColoursFor and both loops that count to 3.
constexpr QPalette::ColorRole TextRoles[] = {QPalette::WindowText, QPalette::Text,
                                             QPalette::ButtonText};

// The skin's colours of the three text roles for a font of a system colour, enabled and disabled.
struct TTextColours {
    // Enabled serves the active and the inactive colour group alike.
    QColor Enabled[3], Disabled[3];
};

TTextColours TextColoursFor(const TSkin &skin, TColor systemColour) {
    // The one system colour that differs by role: a label, an edit and a button each get their own
    // text colour, and each has its own disabled shade.
    if (systemColour == clWindowText)
        return {{ToQColor(skin.WindowText), ToQColor(skin.EditText), ToQColor(skin.ButtonText)},
                {ToQColor(skin.WindowDisabledText), ToQColor(skin.EditDisabledText),
                 ToQColor(skin.ButtonDisabledText)}};
    // Any other system colour as the skin's palette has it, the same in all three roles.
    const QPalette palette = SkinPalette(skin);
    QColor colour;
    switch (systemColour) {
    case clBtnText:
        colour = palette.color(QPalette::ButtonText);
        break;
    case clHighlightText:
        colour = palette.color(QPalette::HighlightedText);
        break;
    case clHighlight:
        colour = palette.color(QPalette::Highlight);
        break;
    // Grey text is the skin's disabled window text, even on a control that is enabled.
    case clGrayText:
        colour = palette.color(QPalette::Disabled, QPalette::WindowText);
        break;
    case clWindow:
        colour = palette.color(QPalette::Base);
        break;
    case clInfoText:
        colour = palette.color(QPalette::ToolTipText);
        break;
    case clInfoBk:
        colour = palette.color(QPalette::ToolTipBase);
        break;
    // SkinPalette sets neither Dark nor Light itself, so this and the highlight below are the
    // shades Qt derives from ButtonTop.
    case clBtnShadow:
        colour = palette.color(QPalette::Dark);
        break;
    case clBtnHighlight:
        colour = palette.color(QPalette::Light);
        break;
    // A system colour without a case above ends up as the window background, BackgroundTop.
    default:
        colour = palette.color(QPalette::Window);
        break;
    }
    return {{colour, colour, colour}, {colour, colour, colour}};
}

} // namespace

QPalette SkinPalette(const TSkin &s) {
    // Bevels and shades from the button and the window's colours, as Qt derives them.
    QPalette p(ToQColor(s.ButtonTop), ToQColor(s.BackgroundTop));
    // Active and Inactive get the same colour, so a window does not change its look when it loses
    // the focus.
    auto both = [&](QPalette::ColorRole role, TSkinColour enabled, TSkinColour disabled) {
        p.setColor(QPalette::Active, role, ToQColor(enabled));
        p.setColor(QPalette::Inactive, role, ToQColor(enabled));
        p.setColor(QPalette::Disabled, role, ToQColor(disabled));
    };
    // These calls override what the constructor derived. Roles not named here, such as Button,
    // Light and Dark, keep the derived colours.
    both(QPalette::WindowText, s.WindowText, s.WindowDisabledText);
    both(QPalette::Window, s.BackgroundTop, s.BackgroundTop);
    both(QPalette::Text, s.EditText, s.EditDisabledText);
    both(QPalette::Base, s.EditBackground, s.EditDisabledBackground);
    both(QPalette::AlternateBase, s.GroupBackground, s.EditDisabledBackground);
    both(QPalette::PlaceholderText, s.WindowDisabledText, s.WindowDisabledText);
    both(QPalette::ButtonText, s.ButtonText, s.ButtonDisabledText);
    both(QPalette::BrightText, s.ButtonText, s.ButtonDisabledText);
    both(QPalette::Highlight, s.EditSelection, s.EditSelection);
    both(QPalette::HighlightedText, s.EditSelectionText, s.EditSelectionText);
    both(QPalette::ToolTipBase, s.MenuBackground, s.MenuBackground);
    both(QPalette::ToolTipText, s.MenuText, s.MenuText);
    both(QPalette::Link, s.CaptionTop, s.WindowDisabledText);
    both(QPalette::LinkVisited, s.CaptionBottom, s.WindowDisabledText);
    return p;
}

void ApplySkinTextColours(QWidget *control, const TSkin &skin, std::int32_t systemColour) {
    const TTextColours colours = TextColoursFor(skin, systemColour);
    // Works on a copy, so the control's other roles stay as they were and the control gets one
    // palette change instead of nine.
    QPalette palette = control->palette();
    for (int i = 0; i < 3; ++i) {
        palette.setColor(QPalette::Active, TextRoles[i], colours.Enabled[i]);
        palette.setColor(QPalette::Inactive, TextRoles[i], colours.Enabled[i]);
        palette.setColor(QPalette::Disabled, TextRoles[i], colours.Disabled[i]);
    }
    control->setPalette(palette);
}

// Works the expected colours out afresh from the given skin and stops at the first difference.
// Nothing is remembered from ApplySkinTextColours, so colours applied from another skin count only
// if they happen to be equal.
bool HasSkinTextColours(const QWidget *control, const TSkin &skin, std::int32_t systemColour) {
    const TTextColours colours = TextColoursFor(skin, systemColour);
    const QPalette &palette = control->palette();
    for (int i = 0; i < 3; ++i)
        if (palette.color(QPalette::Active, TextRoles[i]) != colours.Enabled[i] ||
            palette.color(QPalette::Inactive, TextRoles[i]) != colours.Enabled[i] ||
            palette.color(QPalette::Disabled, TextRoles[i]) != colours.Disabled[i])
            return false;
    return true;
}

QColor ToQColor(TSkinColour colour) {
    return QColor(colour.R, colour.G, colour.B);
}

// The three button kinds share one name because ButtonSheet writes its rules for xcButton's. The
// cases must stay in step with ControlStyleSheet: a widget marked with a name its sheet does not
// select would show none of the look.
QString SkinLookName(TSkinControl kind) {
    switch (kind) {
    case xcEdit:
        return QStringLiteral("edit");
    case xcButton:
    case xcBitBtn:
    case xcSpeedButton:
        return QStringLiteral("button");
    case xcGroupBox:
        return QStringLiteral("group");
    case xcPanel:
        return QStringLiteral("panel");
    default:
        return {};
    }
}

QString ControlStyleSheet(const TSkin &skin, TSkinControl kind) {
    switch (kind) {
    case xcEdit:
        return EditSheet(skin);
    case xcButton:
    case xcBitBtn:
    case xcSpeedButton:
        return ButtonSheet(skin);
    case xcGroupBox:
        return GroupSheet(skin);
    case xcPanel:
        return PanelSheet(skin);
    // ApplyControlLook takes the empty sheet as "no look for this kind".
    default:
        return {};
    }
}

// The client area is not a TSkinControl, so its look name is spelled out here and again in
// ApplyBackground; the two must match.
QString BackgroundStyleSheet(const TSkin &skin) {
    return Rules(QStringLiteral("window"),
                 {{"", QStringLiteral("background: %1;")
                           .arg(Gradient(skin.BackgroundTop, skin.BackgroundBottom))}});
}

QString MenuStyleSheet(const TSkin &s) {
    // A disabled item that is also selected matches both rules: it takes the background from
    // :selected and the text colour from :disabled, which comes later.
    return QStringLiteral(
               "QMenu { background: %1; color: %2; border: 1px solid %3; padding: 3px 0px; }\n"
               "QMenu::item { background: transparent; padding: 4px 24px 4px 20px; }\n"
               "QMenu::item:selected { background: %4; color: %5; }\n"
               "QMenu::item:disabled { color: %6; }\n"
               "QMenu::separator { height: 1px; background: %7; margin: 3px 8px; }\n")
        .arg(Hex(s.MenuBackground), Hex(s.MenuText), Hex(s.MenuBorder), Hex(s.MenuSelected),
             Hex(s.MenuSelectedText), Hex(s.MenuDisabledText), Hex(s.MenuSeparator));
}

bool ApplyControlLook(QWidget *widget, const TSkin &skin, TSkinControl kind) {
    // Built before the widget is touched, so a kind without a look leaves no mark behind.
    const QString sheet = ControlStyleSheet(skin, kind);
    if (sheet.isEmpty()) return false;
    // The mark goes on before the sheet: the rules test this property when the sheet is applied,
    // and changing it later does not by itself restyle the widget.
    widget->setProperty(SkinKindProperty, SkinLookName(kind));
    // A panel is a plain widget: without this its style-sheet background is not drawn.
    if (kind == xcPanel) widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(sheet);
    return true;
}

void ApplyBackground(QWidget *client, const TSkin &skin) {
    client->setProperty(SkinKindProperty, QStringLiteral("window"));
    client->setAttribute(Qt::WA_StyledBackground, true);
    // Replaces whatever sheet the client area had before; the mark and the attribute are already
    // in place when the rules are matched.
    client->setStyleSheet(BackgroundStyleSheet(skin));
}

void ApplyMenuLook(QMenu *menu, const TSkin &skin) {
    // The menu's rules select by the class QMenu, so unlike the other looks this one does not
    // depend on the property.
    menu->setProperty(SkinKindProperty, QStringLiteral("menu"));
    menu->setStyleSheet(MenuStyleSheet(skin));
}
