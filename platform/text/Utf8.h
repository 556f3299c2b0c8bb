// The one UTF-8 codec: UTF-8 to and from UTF-16 and code points, by hand so that no locale matters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Decodes the code point at text[i] and advances i past it. A byte that does not start a
/// well-formed sequence (overlong, a surrogate, past U+10FFFF, cut off) gives U+FFFD and advances
/// one byte. i must be below text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t &i) noexcept;

/// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text) noexcept;

/// Appends the UTF-8 form of one code point (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string &out, char32_t c);

/// UTF-8 to UTF-16. Bytes that are not UTF-8 each become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

/// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
