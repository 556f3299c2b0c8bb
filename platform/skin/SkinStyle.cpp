// Style sheets for the skinned controls, the client background and context menus. Only colours,
// borders and backgrounds: the controls keep their fonts, so 12-pixel text stays as crisp as the
// class library draws it.
#include "SkinStyle.h"

#include <QMenu>
#include <QWidget>

namespace {

QString Hex(TSkinColour c) {
    return ToQColor(c).name();
}

QString Gradient(TSkinColour top, TSkinColour bottom) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(Hex(top), Hex(bottom));
}

// Rules for one look, each selecting only the widget that carries the look's name.
QString Rules(const QString &look, std::initializer_list<std::pair<QString, QString>> rules) {
    QString sheet;
    for (const auto &[state, body] : rules)
        sheet += QStringLiteral("*[%1=\"%2\"]%3 { %4 }\n")
                     .arg(QLatin1String(SkinKindProperty), look, state, body);
    return sheet;
}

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

} // namespace

QColor ToQColor(TSkinColour colour) {
    return QColor(colour.R, colour.G, colour.B);
}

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
    default:
        return {};
    }
}

QString BackgroundStyleSheet(const TSkin &skin) {
    return Rules(QStringLiteral("window"),
                 {{"", QStringLiteral("background: %1;")
                           .arg(Gradient(skin.BackgroundTop, skin.BackgroundBottom))}});
}

QString MenuStyleSheet(const TSkin &s) {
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
    const QString sheet = ControlStyleSheet(skin, kind);
    if (sheet.isEmpty()) return false;
    widget->setProperty(SkinKindProperty, SkinLookName(kind));
    // A panel is a plain widget: without this its style-sheet background is not drawn.
    if (kind == xcPanel) widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(sheet);
    return true;
}

void ApplyBackground(QWidget *client, const TSkin &skin) {
    client->setProperty(SkinKindProperty, QStringLiteral("window"));
    client->setAttribute(Qt::WA_StyledBackground, true);
    client->setStyleSheet(BackgroundStyleSheet(skin));
}

void ApplyMenuLook(QMenu *menu, const TSkin &skin) {
    menu->setProperty(SkinKindProperty, QStringLiteral("menu"));
    menu->setStyleSheet(MenuStyleSheet(skin));
}
