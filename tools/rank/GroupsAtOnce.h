// The reader's fast path for a number written in digit groups, worked out on sixteen bytes at once.
//
// Most numbers that are not plain digits are written "138-1234-5678" or "138 1234 5678": such a
// stretch, with what ends it, fits in sixteen bytes, and SSE2 finds its digits, spaces, hyphens
// and end in a few instructions, where the general path takes each group as a token of its own
// and joins them. Measured by bench/rank/run --fast-paths (2027-01-03, 10 million lines of which
// a fifth are grouped, medians of 11 rounds, load 5): --top 100 on one thread 0.118 s with it and
// 0.145 s without (1.23x), 1.30x and 1.60x the parse floor; the target is 1.5x.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// For a stretch from p of ASCII digit groups parted by hyphens and white space and ended by a
/// line end, comma or semicolon, all within the sixteen bytes from p, that gives one candidate
/// (white space joins groups only while they hold at most joinedDigits digits): its digits go to
/// number and size, and the result is the bytes it takes with its end. 0 (and nothing done) for
/// anything else, which the general path reads.
inline unsigned GroupsAtOnce(const unsigned char *p, const unsigned char *end,
                             unsigned joinedDigits, char (&number)[16], std::size_t &size) {
#if defined(__SSE2__) && !defined(HAOMA_RANK_PLAIN_GROUPS_AT_ONCE)
    if (end - p < 16) return 0;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto mask = [](__m128i set) { return static_cast<unsigned>(_mm_movemask_epi8(set)); };
    const auto in = [&](char low, char count) {
        // low up to low + count, as an unsigned difference
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(low));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(count)), d);
    };
    const __m128i lineEnd = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')),
                                         _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    const unsigned digits = mask(in('0', 9));
    // White space is ' ' and '\t' to '\r', less the line ends.
    const unsigned spaces = mask(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                              _mm_andnot_si128(lineEnd, in('\t', 4))));
    const unsigned hyphens = mask(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
    const unsigned ends =
        mask(_mm_or_si128(lineEnd, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')),
                                                _mm_cmpeq_epi8(x, _mm_set1_epi8(';'))))) |
        0x10000u;
    const auto at = static_cast<unsigned>(__builtin_ctz(ends));
    const unsigned before = (1u << at) - 1;
    if (at == 16 || ((digits | spaces | hyphens) & before) != before) return 0;
    // White space parts tokens, which join into one only while the digits are few enough;
    // hyphens alone part nothing.
    if ((spaces & before) != 0 &&
        static_cast<unsigned>(__builtin_popcount(digits & before)) > joinedDigits)
        return 0;
    size = 0;
    for (unsigned i = 0; i < at; ++i) {
        number[size] = static_cast<char>(p[i]);
        size += (digits >> i) & 1;
    }
    return at + 1;
#else
    static_cast<void>(p);
    static_cast<void>(end);
    static_cast<void>(joinedDigits);
    static_cast<void>(number);
    static_cast<void>(size);
    return 0;
#endif
}
