// The application-wide key pre-processing: an event filter on the application that offers each
// key to our windowed control with the focus as a window message, before Qt delivers it.
#include "platform/classlib/KeyPreprocessing.h"

#include "platform/classlib/Controls.h"
#include "platform/classlib/KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// A key bound for one of our windowed controls is first offered to it as CN_KEYDOWN; a non-zero
// answer consumes the Qt key event.
class TKeyPreprocessor : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        // The filter sees the event once for each widget it propagates to; act on the first.
        QWidget *focus = QApplication::focusWidget();
        if (widget != focus && !(focus == nullptr && widget == QApplication::activeWindow()))
            return false;
        const auto &key = *static_cast<QKeyEvent *>(event);
        TrackKeyEvent(key);
        TWinControl *control = nullptr;
        for (QWidget *w = widget; w && !control; w = w->parentWidget()) {
            // A control without a window of its own that has the focus (a link) takes its keys
            // itself: Enter on it is its own, not the default button's.
            auto *any = dynamic_cast<TControl *>(w);
            control = dynamic_cast<TWinControl *>(any);
            if (any && !control) return false;
        }
        if (!control) return false;
        const int vk = VirtualKeyFromQt(key);
        if (vk == 0) return false;
        TMessage message;
        message.Msg = (key.modifiers() & Qt::AltModifier) ? CN_SYSKEYDOWN : CN_KEYDOWN;
        message.WParam = static_cast<std::uintptr_t>(vk);
        message.LParam = KeyDataFromQt(key);
        // A handler that failed has had the key: it goes no further than the error box.
        bool consumed = true;
        RaiseSafely([&] {
            control->WndProc(message);
            consumed = message.Result != 0;
        });
        return consumed;
    }
};

} // namespace

void InstallKeyPreprocessing() {
    static QPointer<TKeyPreprocessor> filter;
    if (filter || !QCoreApplication::instance()) return;
    // The tracker goes in last so that it sees each key event first (filters run newest first).
    filter = new TKeyPreprocessor(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    InstallKeyStateTracker();
}
