// Style sheets for the skinned controls, the client background and context menus. Only colours,
// borders and backgrounds: the controls keep their fonts, so 12-pixel text stays as crisp as the
// class library draws it.
#include "platform/skin/SkinStyle.h"

#include "platform/classlib/Graphics.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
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

constexpr QPalette::ColorRole TextRoles[] = {QPalette::WindowText, QPalette::Text,
                                             QPalette::ButtonText};

// The skin's colours of the three text roles for a font of a system colour, enabled and disabled.
struct TTextColours {
    QColor Enabled[3], Disabled[3];
};

TTextColours TextColoursFor(const TSkin &skin, TColor systemColour) {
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
    case clBtnShadow:
        colour = palette.color(QPalette::Dark);
        break;
    case clBtnHighlight:
        colour = palette.color(QPalette::Light);
        break;
    default:
        colour = palette.color(QPalette::Window);
        break;
    }
    return {{colour, colour, colour}, {colour, colour, colour}};
}

// Whether another shown child of `widget`'s parent overlaps it: then what lies beneath it is more
// than the parent's own background.
bool OverlapsASibling(const QWidget *widget) {
    for (const QObject *object : widget->parentWidget()->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(object);
        if (sibling && sibling != widget && !sibling->isWindow() && !sibling->isHidden() &&
            sibling->geometry().intersects(widget->geometry()))
            return true;
    }
    return false;
}

// A repaint of a skinned group box that lies wholly inside the box's flat interior (a label in it
// set anew) is that interior's fill alone: filled here, the style sheet does not draw the whole
// box, border and title, for it. A label wholly inside that interior, over no other child, fills
// its own rectangle with it and is marked opaque, so that setting its text repaints the label
// alone, not the window, its frame and the box beneath. The pixels are the same either way.
class TGroupInteriorPaint : public QObject {
public:
    TGroupInteriorPaint(QGroupBox *box, const TSkin &skin)
        : QObject(box), FBox(box), FBackground(ToQColor(skin.GroupBackground)),
          FInset(1 + skin.GroupRadius) {
        box->installEventFilter(this);
        for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
        UpdateLabels();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == FBox) return BoxEvent(event);
        auto *child = static_cast<QWidget *>(watched);
        if (child->parentWidget() != FBox) {
            // Moved out of the box: it draws over whatever its new parent shows again.
            if (event->type() == QEvent::ParentChange) {
                child->removeEventFilter(this);
                if (FBacked.removeAll(child)) child->setAttribute(Qt::WA_OpaquePaintEvent, false);
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            UpdateLabels();
            return false;
        case QEvent::Paint:
            if (FBacked.contains(child)) {
                QPainter painter(child);
                for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                    painter.fillRect(r, FBackground);
            }
            return false; // the label draws its text over it
        default:
            return false;
        }
    }

private:
    bool BoxEvent(QEvent *event) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            FInterior.reset();
            UpdateLabels();
            return false;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved: {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (event->type() == QEvent::ChildAdded && child->isWidgetType())
                child->installEventFilter(this);
            else
                FBacked.removeAll(child); // it may be half destroyed: never touched again
            UpdateLabels();
            return false;
        }
        case QEvent::Paint: {
            const QRegion &region = static_cast<QPaintEvent *>(event)->region();
            if (!Interior().contains(region.boundingRect())) return false;
            QPainter painter(FBox);
            for (const QRect &r : region)
                painter.fillRect(r, FBackground);
            return true;
        }
        default:
            return false;
        }
    }

    // Which labels stand on the flat interior alone; only those draw it themselves.
    void UpdateLabels() {
        for (QWidget *child : FBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QLabel *>(child) || child->isWindow()) continue;
            const bool alone = !child->isHidden() && Interior().contains(child->geometry()) &&
                               !OverlapsASibling(child);
            if (alone == FBacked.contains(child)) continue;
            if (alone)
                FBacked.append(child);
            else
                FBacked.removeAll(child);
            child->setAttribute(Qt::WA_OpaquePaintEvent, alone);
        }
    }

    // Inside the frame's border and its rounded corners, below the title.
    QRect Interior() {
        if (!FInterior) {
            QStyleOptionGroupBox option;
            option.initFrom(FBox);
            option.text = FBox->title();
            option.textAlignment = FBox->alignment();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect frame = FBox->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxFrame, FBox);
            const QRect title = FBox->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxLabel, FBox);
            QRect inside = frame.adjusted(FInset, FInset, -FInset, -FInset);
            inside.setTop(std::max(inside.top(), title.bottom() + 2));
            FInterior = inside;
        }
        return *FInterior;
    }

    QGroupBox *FBox;
    QColor FBackground;
    int FInset;
    std::optional<QRect> FInterior;
    QList<QObject *> FBacked;
};

// A skinned push button's look, drawn once for each state it shows (a button shows only a few):
// the style sheet's rounded, shaded frame costs most of a click's repaint. Each look is drawn
// over what its skinned parent shows beneath it, so that painting it back is a copy of the very
// pixels a full repaint draws. Only a button over no sibling is painted so.
class TButtonLooks : public QObject {
public:
    explicit TButtonLooks(QPushButton *button) : QObject(button), FButton(button) {
        setObjectName(QStringLiteral("skinButtonLooks"));
        button->installEventFilter(this);
        WatchParent();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == FButton) {
            switch (event->type()) {
            case QEvent::Paint:
                return Paint();
            case QEvent::ParentChange:
                WatchParent();
                FLooks.clear();
                return false;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::StyleChange:
                FLooks.clear();
                return false;
            default:
                return false;
            }
        }
        if (watched == FParent &&
            (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange ||
             event->type() == QEvent::PaletteChange))
            FLooks.clear();
        return false;
    }

private:
    struct TLook {
        QStyleOptionButton Option;
        QString Font;
        QPixmap Pixels;
    };

    // Exposes the button's own description of its state to this class.
    struct TOptionOf : QPushButton {
        static void Fill(const QPushButton *button, QStyleOptionButton *option) {
            (button->*&TOptionOf::initStyleOption)(option);
        }
    };

    static bool Same(const QStyleOptionButton &a, const QStyleOptionButton &b) {
        return a.state == b.state && a.features == b.features && a.text == b.text &&
               a.icon.cacheKey() == b.icon.cacheKey() && a.iconSize == b.iconSize &&
               a.rect == b.rect && a.palette.cacheKey() == b.palette.cacheKey() &&
               a.direction == b.direction;
    }

    void WatchParent() {
        if (FParent) FParent->removeEventFilter(this);
        FParent = FButton->parentWidget();
        if (FParent) FParent->installEventFilter(this);
    }

    // Whether what lies beneath the button is its parent's skinned background alone.
    bool OverItsParentAlone() const {
        return FParent && !FParent->property(SkinKindProperty).isNull() &&
               !OverlapsASibling(FButton);
    }

    bool Paint() {
        // Only where the button's pixels line up with the device's: at a fractional place a copy
        // would land half a pixel off what the style draws.
        const QPoint at = FButton->mapTo(FButton->window(), QPoint());
        const qreal ratio = FButton->devicePixelRatioF();
        if (!OverItsParentAlone() || at.x() * ratio != std::round(at.x() * ratio) ||
            at.y() * ratio != std::round(at.y() * ratio))
            return false;
        QStyleOptionButton option;
        TOptionOf::Fill(FButton, &option);
        const QString font = FButton->font().key();
        auto look = std::find_if(FLooks.begin(), FLooks.end(), [&](const TLook &l) {
            return Same(l.Option, option) && l.Font == font && l.Pixels.devicePixelRatio() == ratio;
        });
        if (look == FLooks.end()) {
            // Drawn where the window has the button: shaded fills round to the same pixels only
            // at the same place on the device.
            QPixmap canvas((QSize(at.x(), at.y()) + FButton->size()) * ratio);
            canvas.setDevicePixelRatio(ratio);
            FParent->render(&canvas, at, QRegion(FButton->geometry()),
                            QWidget::DrawWindowBackground);
            {
                // What the button's own paint does, on the parent's pixels.
                QPainter painter(&canvas);
                painter.translate(at);
                painter.setFont(FButton->font());
                painter.setPen(FButton->palette().color(FButton->foregroundRole()));
                FButton->style()->drawControl(QStyle::CE_PushButton, &option, &painter, FButton);
            }
            QPixmap pixels = canvas.copy(QRect(at * ratio, FButton->size() * ratio));
            pixels.setDevicePixelRatio(ratio);
            if (FLooks.size() >= MaxLooks) FLooks.erase(FLooks.begin());
            FLooks.push_back({option, font, pixels});
            look = FLooks.end() - 1;
        }
        QPainter painter(FButton);
        painter.drawPixmap(0, 0, look->Pixels);
        return true;
    }

    static constexpr std::size_t MaxLooks = 16; // every mix of hover, press, focus and default

    QPushButton *FButton;
    QPointer<QWidget> FParent;
    std::vector<TLook> FLooks;
};

} // namespace

QPalette SkinPalette(const TSkin &s) {
    // Bevels and shades from the button and the window's colours, as Qt derives them.
    QPalette p(ToQColor(s.ButtonTop), ToQColor(s.BackgroundTop));
    auto both = [&](QPalette::ColorRole role, TSkinColour enabled, TSkinColour disabled) {
        p.setColor(QPalette::Active, role, ToQColor(enabled));
        p.setColor(QPalette::Inactive, role, ToQColor(enabled));
        p.setColor(QPalette::Disabled, role, ToQColor(disabled));
    };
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
    QPalette palette = control->palette();
    for (int i = 0; i < 3; ++i) {
        palette.setColor(QPalette::Active, TextRoles[i], colours.Enabled[i]);
        palette.setColor(QPalette::Inactive, TextRoles[i], colours.Enabled[i]);
        palette.setColor(QPalette::Disabled, TextRoles[i], colours.Disabled[i]);
    }
    control->setPalette(palette);
}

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
    if (auto *box = qobject_cast<QGroupBox *>(widget); box && kind == xcGroupBox)
        new TGroupInteriorPaint(box, skin);
    if (auto *button = qobject_cast<QPushButton *>(widget);
        button && !button->findChild<TButtonLooks *>(QString(), Qt::FindDirectChildrenOnly))
        new TButtonLooks(button);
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
