// Display width, by hand: the standard library has none without a locale, and the table must line
// up the same on every machine whatever its locale. The UTF-8 codec is the text module's.
#include "tools/rank/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

struct TRange {
    char32_t First, Last;
};

// East Asian Wide (W) and Fullwidth (F) blocks, merged where they touch.
constexpr std::array<TRange, 21> WideRanges{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x16FE0, 0x18AFF}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
}};

// Combining marks and invisible format characters.
constexpr std::array<TRange, 10> ZeroRanges{{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x2028, 0x202E},
    {0x2060, 0x2064},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
}};

template <std::size_t N> bool InRanges(const std::array<TRange, N> &ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const TRange &r) { return c >= r.First && c <= r.Last; });
}

} // namespace

int DisplayWidth(char32_t c) noexcept {
    if (c < 0x300) return 1;
    if (InRanges(ZeroRanges, c)) return 0;
    return InRanges(WideRanges, c) ? 2 : 1;
}

std::size_t DisplayWidth(std::string_view text) noexcept {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++width;
            ++i;
            continue;
        }
        width += static_cast<std::size_t>(DisplayWidth(DecodeUtf8(text, i)));
    }
    return width;
}
