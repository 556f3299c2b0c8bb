// HTML Help as the program calls it: the help file's viewer for a window.
#pragma once

#include <cstdint>

/// HtmlHelpA: opens the help file (ANSI path; a "::/topic" or ">window" suffix is dropped) with
/// the desktop's viewer. Does nothing when there is no such file or no viewer. Returns 0 (no help
/// window of ours), as a failed call would; callers do not examine it.
std::uintptr_t HtmlHelpA(std::uintptr_t hwndCaller, const char *file, unsigned command,
                         std::uintptr_t data);
