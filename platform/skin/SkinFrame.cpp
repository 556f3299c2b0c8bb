// The skinned frame: painting, the title-bar buttons, dragging and the window menu.
#include "platform/skin/SkinFrame.h"

#include "platform/skin/KeyboardMove.h"
#include "platform/skin/SkinStyle.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int IconSize = 16;
constexpr int TextGap = 5;

// QRect's bottomLeft() is the last row inside the rectangle, so the first and last rows get the
// two colours exactly: 25 rows starting at 0 blend from row 0 to row 24.
QLinearGradient Vertical(QRect r, TSkinColour top, TSkinColour bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, ToQColor(top));
    g.setColorAt(1, ToQColor(bottom));
    return g;
}

} // namespace

// Keeps a reference to the skin, not a copy, so the skin must outlive the button; here it is the
// TSkinFrame's own copy, handed down through the caption.
TSkinCaptionButton::TSkinCaptionButton(TKind kind, const TSkin &skin, QWidget *parent)
    : QAbstractButton(parent), FKind(kind), FSkin(skin) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover); // repaint on entering and leaving
}

// A caption height of 26 gives 30 by 20 pixels. The smallest height the format allows, 16, gives
// 20 by 10, just tall enough for the 10-pixel glyph.
QSize TSkinCaptionButton::sizeHint() const {
    return QSize(FSkin.CaptionHeight + 4, FSkin.CaptionHeight - 6);
}

void TSkinCaptionButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool close = FKind == Close;
    // Pressed is tested before hovered, because a pressed button is normally under the mouse too.
    // With neither, nothing is filled and the caption's gradient shows behind the glyph.
    if (isDown())
        p.fillRect(rect(),
                   ToQColor(close ? FSkin.CaptionClosePressed : FSkin.CaptionButtonPressed));
    else if (underMouse())
        p.fillRect(rect(), ToQColor(close ? FSkin.CaptionCloseHover : FSkin.CaptionButtonHover));

    // Glyphs on a 10-pixel square in the middle, drawn on whole pixels so they stay sharp.
    const int s = 10;
    // In a 30 by 20 button this is columns 10 to 19 and rows 5 to 14; right() and bottom() are the
    // last pixels inside, 19 and 14.
    const QRect g((width() - s) / 2, (height() - s) / 2, s, s);
    QPen pen(ToQColor(FSkin.CaptionButtonGlyph));
    pen.setWidthF(FKind == Close ? 1.5 : 1.0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    switch (FKind) {
    case Minimize:
        p.fillRect(g.left(), g.bottom() - 1, s, 2, pen.color());
        break;
    case Maximize:
        // A one-pixel outline covers one column and one row more than its rectangle's size, so the
        // rectangle shrinks by one to keep the outline within the square. The fill below then
        // thickens the top edge to two pixels.
        p.drawRect(g.adjusted(0, 0, -1, -1));
        p.fillRect(g.left(), g.top(), s, 2, pen.color());
        break;
    case Close:
        // Only the cross is smoothed, since its lines are diagonal; the half-pixel offsets run
        // them between the centres of the corner pixels.
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(QPointF(g.left() + 0.5, g.top() + 0.5),
                   QPointF(g.right() + 0.5, g.bottom() + 0.5));
        p.drawLine(QPointF(g.right() + 0.5, g.top() + 0.5),
                   QPointF(g.left() + 0.5, g.bottom() + 0.5));
        break;
    }
}

// Creates only the buttons the window allows; the other pointers stay null, which Button(), the
// layout and the painting all rely on. The buttons get their places later, from the resize event.
TSkinCaption::TSkinCaption(QWidget *window, const TSkin &skin, TFrameButtons buttons,
                           bool buttonHints, QWidget *parent)
    : QWidget(parent), FWindow(window), FSkin(skin), FButtons(buttons) {
    setFocusPolicy(Qt::NoFocus);
    auto make = [&](TSkinCaptionButton::TKind kind, const QString &hint) {
        auto *button = new TSkinCaptionButton(kind, FSkin, this);
        button->setAccessibleName(hint); // what a screen reader says, tooltips on or off
        if (buttonHints) button->setToolTip(hint);
        return button;
    };
    if (buttons.Minimize) {
        FMinimize = make(TSkinCaptionButton::Minimize, QStringLiteral("最小化"));
        connect(FMinimize, &QAbstractButton::clicked, FWindow, &QWidget::showMinimized);
    }
    if (buttons.Maximize) {
        FMaximize = make(TSkinCaptionButton::Maximize, QStringLiteral("最大化"));
        // The state is read at each click, so the same button maximizes and restores.
        connect(FMaximize, &QAbstractButton::clicked, FWindow, [this] {
            FWindow->isMaximized() ? FWindow->showNormal() : FWindow->showMaximized();
        });
    }
    if (buttons.Close) {
        FClose = make(TSkinCaptionButton::Close, QStringLiteral("关闭"));
        connect(FClose, &QAbstractButton::clicked, FWindow, &QWidget::close);
    }
}

TSkinCaptionButton *TSkinCaption::Button(TSkinCaptionButton::TKind kind) const {
    switch (kind) {
    case TSkinCaptionButton::Minimize:
        return FMinimize;
    case TSkinCaptionButton::Maximize:
        return FMaximize;
    case TSkinCaptionButton::Close:
        return FClose;
    }
    return nullptr;
}

// Places the buttons from the right edge inwards, skipping absent ones without leaving a gap. In a
// caption 200 wide with 30-pixel buttons, the first covers columns 170 to 199 and the next ends at
// 169.
void TSkinCaption::LayOutButtons() {
    int right = width() - 1;
    for (TSkinCaptionButton *b : {FClose, FMaximize, FMinimize}) {
        if (!b) continue;
        const QSize size = b->sizeHint();
        b->setGeometry(right - size.width() + 1, (height() - size.height()) / 2, size.width(),
                       size.height());
        right -= size.width();
    }
}

void TSkinCaption::resizeEvent(QResizeEvent *) {
    LayOutButtons();
}

void TSkinCaption::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool active = FWindow->isActiveWindow();
    p.fillRect(rect(), Vertical(rect(), active ? FSkin.CaptionTop : FSkin.CaptionInactiveTop,
                                active ? FSkin.CaptionBottom : FSkin.CaptionInactiveBottom));

    int x = 6;
    const QIcon icon = FWindow->windowIcon();
    if (!icon.isNull()) {
        icon.paint(&p, QRect(x, (height() - IconSize) / 2, IconSize, IconSize));
        x += IconSize + TextGap;
    }
    // The title ends before the leftmost button, or at the caption's edge if there is none. With
    // an icon and the leftmost button at 110, it starts at 27 (6 + 16 + 5) and is 78 wide, leaving
    // a gap of 5.
    int right = width();
    for (const TSkinCaptionButton *b : {FClose, FMaximize, FMinimize})
        if (b) right = std::min(right, b->x());
    const QRect textRect(x, 0, right - x - TextGap, height());
    p.setFont(FWindow->font());
    p.setPen(ToQColor(active ? FSkin.CaptionText : FSkin.CaptionInactiveText));
    p.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter,
        p.fontMetrics().elidedText(FWindow->windowTitle(), Qt::ElideRight, textRect.width()));
}

void TSkinCaption::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        ShowWindowMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The system moves the window where it can; without a window manager we move it ourselves.
    QWindow *handle = FWindow->windowHandle();
    // Once the system has taken over the move, FDragging stays false and mouseMoveEvent does
    // nothing. A missing window handle or a refused request falls through to our own dragging.
    if (FSystemMove && handle && handle->startSystemMove()) return;
    FDragging = true;
    // Pressing at (130, 110) on a window at (100, 100) stores (30, 10); moving the pointer to
    // (150, 120) then puts the window at (120, 110).
    FDragOffset = event->globalPosition().toPoint() - FWindow->frameGeometry().topLeft();
}

void TSkinCaption::mouseMoveEvent(QMouseEvent *event) {
    // The held button is checked as well, so a drag whose release never arrived does not keep
    // pulling the window along.
    if (FDragging && (event->buttons() & Qt::LeftButton))
        FWindow->move(event->globalPosition().toPoint() - FDragOffset);
}

void TSkinCaption::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) FDragging = false;
}

// The entries are enabled from the window's state at opening and are not updated while the menu is
// up. popup() returns at once, so the caller gets a menu that is still open; the pointer is good
// only until it closes.
QMenu *TSkinCaption::ShowWindowMenu(QPoint globalPos) {
    // No parent: the window menu keeps the system's look, untouched by the window's style sheets.
    auto *menu = new QMenu;
    if (FWindowMenuSkinned) ApplyMenuLook(menu, FSkin);
    menu->setObjectName(QStringLiteral("skin_window_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool minimized = FWindow->isMinimized(), maximized = FWindow->isMaximized();
    const bool fixedSize = FWindow->minimumSize() == FWindow->maximumSize();
    QAction *restore = menu->addAction(QStringLiteral("还原(&R)"), FWindow, &QWidget::showNormal);
    restore->setEnabled(minimized || maximized);
    // Queued: the menu lets go of the pointer and keyboard first, which the window manager's
    // move or sizing then takes.
    const auto byKeyboard = [this](bool (*start)(QWidget *)) {
        // FWindow is the timer's context, so the call is dropped if the window is destroyed before
        // it runs.
        return [this, start] { QTimer::singleShot(0, FWindow, [this, start] { start(FWindow); }); };
    };
    QAction *move =
        menu->addAction(QStringLiteral("移动(&M)"), FWindow, byKeyboard(&StartKeyboardMove));
    move->setEnabled(!minimized && !maximized);
    // The window's size is the system's to change only where the window has none fixed.
    QAction *size =
        menu->addAction(QStringLiteral("大小(&S)"), FWindow, byKeyboard(&StartKeyboardSize));
    size->setEnabled(!fixedSize && !minimized && !maximized);
    QAction *minimize =
        menu->addAction(QStringLiteral("最小化(&N)"), FWindow, &QWidget::showMinimized);
    minimize->setEnabled(FButtons.Minimize && !minimized);
    QAction *maximize =
        menu->addAction(QStringLiteral("最大化(&X)"), FWindow, &QWidget::showMaximized);
    maximize->setEnabled(FButtons.Maximize && !fixedSize && !maximized);
    menu->addSeparator();
    QAction *close = menu->addAction(QStringLiteral("关闭(&C)"), FWindow, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    close->setEnabled(FButtons.Close);
    menu->popup(globalPos);
    return menu;
}

TSkinFrame::TSkinFrame(QWidget *window, const TSkin &skin, TFrameButtons buttons, bool buttonHints)
    : QWidget(window), FWindow(window), FSkin(skin) {
    setObjectName(QStringLiteral("skin_frame"));
    setFocusPolicy(Qt::NoFocus);
    // The caption gets the member FSkin, not the parameter: it and its buttons keep references,
    // which must stay valid as long as they live.
    FCaption = new TSkinCaption(window, FSkin, buttons, buttonHints, this);
    FCaption->setObjectName(QStringLiteral("skin_caption"));
    window->installEventFilter(this);
    FollowWindow();
    // Goes beneath the children the window already has; those added later are stacked above it
    // anyway.
    lower();
    show();
}

// A border of 4 and a caption height of 26 give 30 at the top and 4 on the other sides.
QMargins TSkinFrame::MarginsFor(const TSkin &skin) {
    return QMargins(skin.BorderWidth, skin.BorderWidth + skin.CaptionHeight, skin.BorderWidth,
                    skin.BorderWidth);
}

// With those values, a 400 by 300 window has its caption on rows 4 to 28, the inner line on row 29
// and a client area of 392 by 266 starting at row 30.
void TSkinFrame::FollowWindow() {
    setGeometry(FWindow->rect());
    const int b = FSkin.BorderWidth;
    // The caption's last row is the inner line above the client area.
    FCaption->setGeometry(b, b, width() - 2 * b, FSkin.CaptionHeight - 1);
    if (FClientBackground) FClientBackground->setGeometry(rect().marginsRemoved(Margins()));
}

QWidget *TSkinFrame::AddClientBackground() {
    // Made once; later calls return the same widget.
    if (!FClientBackground) {
        // A child of the frame: above the border's fill, below all of the window's controls.
        FClientBackground = new QWidget(this);
        FClientBackground->setObjectName(QStringLiteral("skin_client_background"));
        FClientBackground->setFocusPolicy(Qt::NoFocus);
        ApplyBackground(FClientBackground, FSkin);
        // FClientBackground is already set here, so this call gives the new widget its geometry
        // without waiting for a resize.
        FollowWindow();
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        FClientBackground->show();
    }
    return FClientBackground;
}

// Watches the window without consuming anything: the base class returns false, so the window still
// handles each event itself.
bool TSkinFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FWindow) {
        switch (event->type()) {
        case QEvent::Resize:
            FollowWindow();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::FontChange:
        case QEvent::WindowActivate: // the caption's colours follow the window's activation
        case QEvent::WindowDeactivate:
            FCaption->update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSkinFrame::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FSkin.BorderOuter));
    const QRect client = rect().marginsRemoved(Margins());
    p.setPen(ToQColor(FSkin.BorderInner));
    // The outline runs just outside the client area. For a client at (4, 30) of 392 by 266 it
    // covers columns 3 and 396 and rows 29 and 296, so the client's own pixels stay free.
    p.drawRect(client.adjusted(-1, -1, 0, 0));
}
