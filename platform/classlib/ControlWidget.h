// TControlWidget: the Qt widget class and the class-library class of a concrete control joined,
// with the pointer's entering and leaving and the focus's coming in reported once for all.
#pragma once

#include "platform/classlib/Controls.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <type_traits>

/// The base of a concrete control: a Qt widget of class Q that is also a control of class C
/// (TControl or TWinControl). It raises OnMouseEnter and OnMouseLeave, and a windowed control
/// notes the focus coming in (OnEnter), after Q has handled each event itself.
template <typename Q, typename C> class TControlWidget : public Q, public C {
public:
    explicit TControlWidget(TComponent *owner) : Q(nullptr), C(owner) {}

protected:
    void enterEvent(QEnterEvent *event) override {
        Q::enterEvent(event);
        this->MouseEntered();
    }
    void leaveEvent(QEvent *event) override {
        Q::leaveEvent(event);
        this->MouseLeft();
    }
    void focusInEvent(QFocusEvent *event) override {
        Q::focusInEvent(event);
        if constexpr (std::is_base_of_v<TWinControl, C>) this->FocusEntered(event->reason());
    }
};
