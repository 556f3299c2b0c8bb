// The update library's entry point, the one symbol the shared library `Update` exports.
#pragma once

#include <QtGui/qwindowdefs.h>

#if defined(_WIN32)
#if defined(UPDATE_BUILDING)
#define UPDATE_API __declspec(dllexport)
#else
#define UPDATE_API __declspec(dllimport)
#endif
#else
#define UPDATE_API __attribute__((visibility("default")))
#endif

// The program imports DoUpdate with the Windows API calling convention; only 32-bit Windows has a
// separate one.
#if defined(_WIN32) && !defined(_WIN64)
#define UPDATE_CALL __stdcall
#else
#define UPDATE_CALL
#endif

/// Checks `address` (a zero-terminated ANSI string, http or https) for a newer version of the
/// program and, when there is one, shows a small notice owned by `window`. Returns at once: the
/// check runs on the calling (UI) thread's event loop. Never throws; a bad address does nothing.
extern "C" UPDATE_API void UPDATE_CALL DoUpdate(WId window, const char *address);
