// Decimal digits of numbers below 10^8, eight at a time, for the rows of a list of millions.
#pragma once

#include <cstdint>
#include <cstring>

/// The eight decimal digits of n (below 10^8), leading zeros kept, in ASCII, in the bytes of a
/// word in the order they are written.
inline std::uint64_t EightDigits(std::uint32_t n) noexcept {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Two lanes of 32 bits hold four digits each, split into lanes of 16 bits of two digits, then
    // of 8 bits of one. Each split divides every lane at once by a multiplication that is exact
    // for the lane's range (x * 10486 >> 20 is x / 100 below 10^4, x * 103 >> 10 is x / 10 below
    // 100), and the products stay within their lanes.
    const std::uint64_t fours = n / 10000 | std::uint64_t{n % 10000} << 32;
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007Fu;
    const std::uint64_t twos = (fours - 100 * hundreds) << 16 | hundreds;
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000Fu;
    return ((twos - 10 * tens) << 8 | tens) + 0x3030303030303030u;
#else
    char text[8];
    for (int i = 7; i >= 0; --i, n /= 10)
        text[i] = static_cast<char>('0' + n % 10);
    std::uint64_t digits;
    std::memcpy(&digits, text, 8);
    return digits;
#endif
}
