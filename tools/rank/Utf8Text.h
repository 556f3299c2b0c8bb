// UTF-8 text for the ranking tool: the width a terminal gives it (the codec is platform/text's).
#pragma once

#include "platform/text/Utf8.h"

#include <cstddef>
#include <string_view>

/// Columns a terminal gives one code point: 2 for East Asian wide and full-width characters,
/// 0 for combining marks and format characters, 1 otherwise. Characters of ambiguous width
/// (such as "★" and "÷") count as 1, as terminals show them unless told otherwise.
int DisplayWidth(char32_t c) noexcept;

/// Columns of a well-formed UTF-8 text.
std::size_t DisplayWidth(std::string_view text) noexcept;
