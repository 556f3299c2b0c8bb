// The key-state tracker: an application-wide filter that records which keys are down.
#include "platform/classlib/KeyState.h"

#include "platform/classlib/Messages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <bitset>

namespace {

// X11 keysyms of the modifier keys, as xcb reports them in nativeVirtualKey().
constexpr quint32 XK_Shift_L = 0xffe1, XK_Shift_R = 0xffe2, XK_Control_L = 0xffe3,
                  XK_Control_R = 0xffe4, XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea,
                  XK_ISO_Level3_Shift = 0xfe03;

std::function<short(int)> &TestSource() {
    static std::function<short(int)> source;
    return source;
}

std::bitset<256> &Down() {
    static std::bitset<256> down;
    return down;
}

// The side-specific code of a modifier key, from its native code where the platform gives one.
int SidedKey(const QKeyEvent &event) {
    const quint32 native = event.nativeVirtualKey();
    switch (native) {
    case XK_Shift_L:
        return VK_LSHIFT;
    case XK_Shift_R:
        return VK_RSHIFT;
    case XK_Control_L:
        return VK_LCONTROL;
    case XK_Control_R:
        return VK_RCONTROL;
    case XK_Alt_L:
        return VK_LMENU;
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:
        return VK_RMENU;
    default:
        break;
    }
#ifdef _WIN32
    if (native >= VK_LSHIFT && native <= VK_RMENU) return static_cast<int>(native);
#endif
    switch (event.key()) {
    case Qt::Key_Shift:
        return VK_LSHIFT;
    case Qt::Key_Control:
        return VK_LCONTROL;
    case Qt::Key_Alt:
        return VK_LMENU;
    case Qt::Key_AltGr:
        return VK_RMENU;
    default:
        return 0;
    }
}

Qt::KeyboardModifiers &LastModifiers() {
    static Qt::KeyboardModifiers modifiers;
    return modifiers;
}

class TKeyStateTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            TrackKeyEvent(*static_cast<QKeyEvent *>(event));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            LastModifiers() = static_cast<QInputEvent *>(event)->modifiers();
            break;
        case QEvent::ApplicationDeactivate:
            // Keys released while another program has the keyboard are never seen.
            Down().reset();
            LastModifiers() = {};
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

short Bit(bool down) {
    return down ? static_cast<short>(0x8000) : 0;
}

} // namespace

void TrackKeyEvent(const QKeyEvent &event) {
    // Seen once per widget the event propagates to; recording it again changes nothing.
    const bool down = event.type() == QEvent::KeyPress;
    if (const int vk = VirtualKeyFromQt(event); vk > 0 && vk < 256) Down()[vk] = down;
    if (const int sided = SidedKey(event)) Down()[sided] = down;
    Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!down) {
        // Some platforms still report a modifier in its own release event.
        switch (event.key()) {
        case Qt::Key_Shift:
            modifiers &= ~Qt::ShiftModifier;
            break;
        case Qt::Key_Control:
            modifiers &= ~Qt::ControlModifier;
            break;
        case Qt::Key_Alt:
            modifiers &= ~Qt::AltModifier;
            break;
        default:
            break;
        }
    }
    LastModifiers() = modifiers;
}

void InstallKeyStateTracker() {
    static QPointer<TKeyStateTracker> tracker;
    if (tracker || !QCoreApplication::instance()) return;
    tracker = new TKeyStateTracker(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(tracker);
}

void SetKeyStateSourceForTesting(std::function<short(int)> source) {
    TestSource() = std::move(source);
}

short GetKeyState(int vk) {
    if (TestSource()) return TestSource()(vk);
    if (vk <= 0 || vk >= 256) return 0;
    const auto &down = Down();
    // The modifiers of the last input event count too: they are right even when the key itself
    // went down before the program had the keyboard.
    const Qt::KeyboardModifiers modifiers = LastModifiers();
    switch (vk) {
    case VK_SHIFT:
        return Bit(down[VK_LSHIFT] || down[VK_RSHIFT] || (modifiers & Qt::ShiftModifier));
    case VK_CONTROL:
        return Bit(down[VK_LCONTROL] || down[VK_RCONTROL] || (modifiers & Qt::ControlModifier));
    case VK_MENU:
        return Bit(down[VK_LMENU] || down[VK_RMENU] || (modifiers & Qt::AltModifier));
    default:
        return Bit(down[vk]);
    }
}
