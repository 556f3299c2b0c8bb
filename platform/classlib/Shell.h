// The shell's "open" request: hands a web address to the user's default browser.
#pragma once

#include <QWindow>

#include <cstdint>

inline constexpr int SW_SHOWNORMAL = 1;
/// Results below 33 are errors, as the shell's are.
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;

/// Opens `file` with the operation `operation` ("open", or null for the default, which is "open").
/// Only absolute http and https addresses are opened, in the user's default browser; anything
/// else (a local path, another scheme, parameters for a program) is refused and runs nothing.
/// `owner`, `directory` and `showCommand` are accepted for the caller's sake and change nothing
/// here. Text is in the ANSI code page. Returns a value above 32 on success.
std::intptr_t ShellExecuteA(WId owner, const char *operation, const char *file,
                            const char *parameters, const char *directory, int showCommand);
