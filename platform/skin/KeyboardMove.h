// Moving or sizing a window with the arrow keys, as the window menu's 移动 and 大小 ask the
// window manager to.
#pragma once

class QWidget;

/// Asks the window manager to let the user move `window` with the keyboard: on X11 the EWMH
/// request _NET_WM_MOVERESIZE with the keyboard direction, elsewhere the toolkit's system move.
/// False when the request could not be made.
bool StartKeyboardMove(QWidget *window);
/// The same for changing the window's size (its bottom right corner, elsewhere than on X11).
bool StartKeyboardSize(QWidget *window);
