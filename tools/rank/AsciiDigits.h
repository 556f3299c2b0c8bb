// Eight bytes tested as ASCII digits at once, for the candidate reader and the reading cache.
#pragma once

#include <cstdint>

/// Of eight bytes taken as one little-endian word: zero when every byte is an ASCII digit, else
/// non-zero from the first byte (the lowest) that is not one.
constexpr std::uint64_t NonDigitBytes(std::uint64_t x) {
    // A byte is a digit when its high nibble is 3 before and after adding 6. A carry out of a byte
    // at or above 0xFA only spoils the bytes after it, and that byte is not a digit anyway.
    constexpr std::uint64_t High = 0xF0F0F0F0F0F0F0F0u, Threes = 0x3030303030303030u,
                            Sixes = 0x0606060606060606u;
    return ((x & High) ^ Threes) | (((x + Sixes) & High) ^ Threes);
}
