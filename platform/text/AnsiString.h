// Byte strings in the system's ANSI code page (936, Simplified Chinese) and the conversions to and
// from UTF-16.
#pragma once

#include <string>
#include <string_view>

/// Bytes in the system's ANSI code page.
using AnsiString = std::string;

/// UTF-16 to the ANSI code page. A character the code page lacks becomes "?"; never fails.
AnsiString ToAnsi(std::u16string_view text);

/// The ANSI code page to UTF-16. A byte sequence the code page does not define becomes "?"; never
/// fails.
std::u16string FromAnsi(std::string_view bytes);
