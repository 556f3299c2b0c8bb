// The skinned frame of a top-level window: border, title bar with the small icon, the title and
// the title-bar buttons the window allows, dragging by the title bar, and the window menu.
#pragma once

#include "platform/skin/SkinFormat.h"

#include <QAbstractButton>
#include <QMargins>
#include <QPoint>
#include <QWidget>

class QMenu;

/// Which title-bar buttons a window has.
struct TFrameButtons {
    bool Minimize = false;
    bool Maximize = false;
    bool Close = false;
};

/// One title-bar button: draws its glyph, lights up under the mouse, never takes the focus.
class TSkinCaptionButton : public QAbstractButton {
public:
    enum TKind { Minimize, Maximize, Close };
    TSkinCaptionButton(TKind kind, const TSkin &skin, QWidget *parent);
    TKind Kind() const { return FKind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TKind FKind;
    const TSkin &FSkin;
};

/// The title bar: gradient, icon, title, buttons; drags the window and opens the window menu.
class TSkinCaption : public QWidget {
public:
    TSkinCaption(QWidget *window, const TSkin &skin, TFrameButtons buttons, bool buttonHints,
                 QWidget *parent);
    TSkinCaptionButton *Button(TSkinCaptionButton::TKind kind) const;
    /// Opens the window menu at `globalPos`, in the system's look, and returns it (it deletes
    /// itself when closed).
    QMenu *ShowWindowMenu(QPoint globalPos);
    /// The window menu takes the skin's menu look (xcSystemMenu) instead of the system's.
    void SetWindowMenuSkinned(bool skinned) { FWindowMenuSkinned = skinned; }
    /// Tests drive the dragging by mouse deltas, which the system's move takes over elsewhere.
    void SetSystemMoveAllowed(bool allowed) { FSystemMove = allowed; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void LayOutButtons();
    QWidget *FWindow;
    const TSkin &FSkin;
    TFrameButtons FButtons;
    TSkinCaptionButton *FMinimize = nullptr, *FMaximize = nullptr, *FClose = nullptr;
    bool FWindowMenuSkinned = false;
    bool FSystemMove = true;
    bool FDragging = false;
    QPoint FDragOffset; // the press point's distance from the window's top-left corner
};

/// The frame around a window's client area: a child of the window, below all its other children
/// and as large as the window. The client area belongs inside Margins().
class TSkinFrame : public QWidget {
public:
    TSkinFrame(QWidget *window, const TSkin &skin, TFrameButtons buttons, bool buttonHints);
    /// Border and title bar around the client area.
    static QMargins MarginsFor(const TSkin &skin);
    QMargins Margins() const { return MarginsFor(FSkin); }
    TSkinCaption *Caption() const { return FCaption; }
    /// Puts the skin's background under the client area, for a window whose controls sit
    /// directly on it (a plain dialog) rather than on a client widget of its own. Returns it.
    QWidget *AddClientBackground();
    /// The background AddClientBackground made; null before.
    QWidget *ClientBackground() const { return FClientBackground; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowWindow();
    QWidget *FWindow;
    TSkin FSkin; // the frame's own copy: the component's skin may be read anew
    TSkinCaption *FCaption;
    QWidget *FClientBackground = nullptr;
};
