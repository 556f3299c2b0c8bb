// Events: where an exception that escaped a handler goes.
#include "platform/classlib/Events.h"

#include <cstdio>

namespace {

TEventExceptionHandler InstalledHandler = nullptr;

} // namespace

void SetEventExceptionHandler(TEventExceptionHandler handler) noexcept {
    InstalledHandler = handler;
}

void HandleEventException(std::exception_ptr error) noexcept {
    try {
        if (InstalledHandler) {
            InstalledHandler(error);
            return;
        }
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return;
        } catch (...) {
        }
        std::fputs("Unknown exception\n", stderr);
    } catch (...) {
        // The error box itself failed; nothing may leave towards Qt.
        std::fputs("error while reporting an exception\n", stderr);
    }
}
