// UTF-8 text for the ranking tool: conversions to and from UTF-16, and the width a terminal gives
// it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Well-formed UTF-8 to UTF-16. Bytes that are not UTF-8 each become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

/// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// Appends the UTF-8 form of one code point (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string &out, char32_t c);

/// Columns a terminal gives one code point: 2 for East Asian wide and full-width characters,
/// 0 for combining marks and format characters, 1 otherwise. Characters of ambiguous width
/// (such as "★" and "÷") count as 1, as terminals show them unless told otherwise.
int DisplayWidth(char32_t c) noexcept;

/// Columns of a well-formed UTF-8 text.
std::size_t DisplayWidth(std::string_view text) noexcept;
