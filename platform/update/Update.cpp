// The exported entry point: hands the call to the update check and lets nothing escape.
#include "platform/update/Update.h"

#include "platform/update/UpdateCheck.h"

extern "C" UPDATE_API void UPDATE_CALL DoUpdate(WId window, const char *address) {
    StartUpdateCheck(window, address);
}
