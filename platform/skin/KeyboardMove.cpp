// The keyboard move and size: an EWMH client message on X11, the toolkit's system move elsewhere.
#include "platform/skin/KeyboardMove.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>

#ifdef HAOMA_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

// EWMH's directions of _NET_WM_MOVERESIZE for the keyboard.
constexpr uint32_t SizeKeyboard = 9;  // _NET_WM_MOVERESIZE_SIZE_KEYBOARD
constexpr uint32_t MoveKeyboard = 10; // _NET_WM_MOVERESIZE_MOVE_KEYBOARD

#ifdef HAOMA_X11
bool SendMoveResizeKeyboard(QWidget *window, uint32_t direction) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr char Name[] = "_NET_WM_MOVERESIZE";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, sizeof Name - 1, Name),
                              nullptr),
        &std::free);
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), &std::free);
    if (!atom || !tree) return false;
    // The window's middle, in the screen's pixels: where the window manager puts the pointer.
    const qreal ratio = window->devicePixelRatioF();
    const QPoint middle = window->mapToGlobal(window->rect().center()) * ratio;
    constexpr uint32_t FromApplication = 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom->atom;
    event.data.data32[0] = static_cast<uint32_t>(middle.x());
    event.data.data32[1] = static_cast<uint32_t>(middle.y());
    event.data.data32[2] = direction;
    event.data.data32[3] = 0; // no button: the keys move it
    event.data.data32[4] = FromApplication;
    xcb_send_event(connection, false, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    return true;
}
#endif

// `direction` is one of the two above; off X11 `system` asks the toolkit instead.
bool StartByKeyboard(QWidget *window, [[maybe_unused]] uint32_t direction,
                     bool (*system)(QWindow *)) {
    if (!window) return false;
#ifdef HAOMA_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return SendMoveResizeKeyboard(window, direction);
#endif
    QWindow *handle = window->windowHandle();
    return handle && system(handle);
}

} // namespace

bool StartKeyboardMove(QWidget *window) {
    return StartByKeyboard(window, MoveKeyboard,
                           [](QWindow *handle) { return handle->startSystemMove(); });
}

bool StartKeyboardSize(QWidget *window) {
    return StartByKeyboard(window, SizeKeyboard, [](QWindow *handle) {
        return handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    });
}
