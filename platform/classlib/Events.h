// Events: single-cast bound callbacks, empty while unassigned, raised synchronously with Sender
// first.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

/// The root of every class of the class library; polymorphic so that Sender can be cast.
class TObject {
public:
    virtual ~TObject() = default;
};

/// A single-cast bound callback. Raising an empty event does nothing.
template <typename... Args> class TEvent {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}
    TEvent(std::function<void(Args...)> call) : FCall(std::move(call)) {}
    /// Any callable taking the event's arguments (a lambda, for one).
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, TEvent> && std::is_invocable_v<F &, Args...> &&
             !std::is_same_v<std::decay_t<F>, std::function<void(Args...)>>) TEvent(F call)
        : FCall(std::move(call)) {}
    template <typename T> TEvent(T *target, void (T::*method)(Args...)) { Bind(target, method); }

    TEvent &operator=(std::nullptr_t) {
        FCall = nullptr;
        FTarget = nullptr;
        return *this;
    }

    /// Binds the event to one method of one object, replacing what it held.
    template <typename T> void Bind(T *target, void (T::*method)(Args...)) {
        FTarget = target;
        FCall = [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); };
    }

    bool Assigned() const { return static_cast<bool>(FCall); }
    explicit operator bool() const { return Assigned(); }

    /// The object a bound method belongs to; null for a plain function or an empty event.
    const void *Target() const { return FTarget; }

    void operator()(Args... args) const {
        if (FCall) FCall(std::forward<Args>(args)...);
    }

private:
    std::function<void(Args...)> FCall;
    const void *FTarget = nullptr;
};

/// An event whose handler answers with a value, written TEvent<R(Args...)>. Raising an empty one
/// gives R's default value; callers that need another answer test Assigned() first.
template <typename R, typename... Args> class TEvent<R(Args...)> {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}
    TEvent(std::function<R(Args...)> call) : FCall(std::move(call)) {}
    template <typename T> TEvent(T *target, R (T::*method)(Args...)) { Bind(target, method); }

    TEvent &operator=(std::function<R(Args...)> call) {
        FCall = std::move(call);
        FTarget = nullptr;
        return *this;
    }
    TEvent &operator=(std::nullptr_t) {
        FCall = nullptr;
        FTarget = nullptr;
        return *this;
    }

    template <typename T> void Bind(T *target, R (T::*method)(Args...)) {
        FTarget = target;
        FCall = [target, method](Args... args) -> R {
            return (target->*method)(std::forward<Args>(args)...);
        };
    }

    bool Assigned() const { return static_cast<bool>(FCall); }
    explicit operator bool() const { return Assigned(); }
    const void *Target() const { return FTarget; }

    R operator()(Args... args) const {
        if (FCall) return FCall(std::forward<Args>(args)...);
        return R{};
    }

private:
    std::function<R(Args...)> FCall;
    const void *FTarget = nullptr;
};

using TNotifyEvent = TEvent<TObject *>;

/// What an exception that escaped a handler is given to. The application object installs its own
/// (the error box); none installed, the exception's text goes to stderr.
using TEventExceptionHandler = void (*)(std::exception_ptr error);
void SetEventExceptionHandler(TEventExceptionHandler handler) noexcept;

/// Hands an exception that escaped a handler to the installed handler. Never throws.
void HandleEventException(std::exception_ptr error) noexcept;

/// Runs code that raises events on behalf of Qt. Exceptions never cross Qt's event loop: whatever
/// escapes goes to HandleEventException. Every Qt override that calls into handlers goes through
/// here.
template <typename F> void RaiseSafely(F &&code) noexcept {
    try {
        std::forward<F>(code)();
    } catch (...) {
        HandleEventException(std::current_exception());
    }
}
