// Cuts UTF-8 input into candidate numbers, as people write lists of them.
#pragma once

#include "tools/rank/AsciiDigits.h"
#include "tools/rank/GroupsAtOnce.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

/// One candidate: its text with hyphens, and the spaces inside a written number, dropped.
struct TCandidate {
    std::string_view Text; ///< well-formed UTF-8, at most TCandidateReader::KeptBytes bytes
    std::uint64_t Line;    ///< line of its first character, from 1
    bool Ascii;            ///< every byte of Text is below 0x80
    bool Cut;              ///< longer than KeptBytes: Text is its start, cut at a character
    bool Digits;           ///< every byte of Text is an ASCII digit
};

/// A piece of input that is not UTF-8.
struct TNotUtf8 {
    std::string_view Bytes; ///< the piece as read (up to KeptBytes), the offending bytes included
    std::uint64_t Line;
};

/// Receives what the reader finds, in input order.
class ICandidateSink {
public:
    virtual ~ICandidateSink() = default;
    virtual void Candidate(const TCandidate &candidate) = 0;
    virtual void NotUtf8(const TNotUtf8 &piece) = 0;
};

/// The reader's byte classes and scans, in the header for the template.
namespace CandidateBytes {

// Other and Digit come first: "a byte of a token" is one comparison.
enum TAsciiClass : unsigned char { Other, Digit, Hyphen, Space, Separator, LineEnd };

inline constexpr std::array<TAsciiClass, 128> AsciiClasses = [] {
    std::array<TAsciiClass, 128> classes{};
    for (char c = '0'; c <= '9'; ++c)
        classes[static_cast<unsigned char>(c)] = Digit;
    classes['-'] = Hyphen;
    for (char c : {' ', '\t', '\v', '\f'})
        classes[static_cast<unsigned char>(c)] = Space;
    classes[','] = Separator;
    classes[';'] = Separator;
    // CR alone ends a line as LF does; the LF of a CRLF then ends none.
    classes['\n'] = LineEnd;
    classes['\r'] = LineEnd;
    return classes;
}();

#if defined(__GNUC__)
#define HAOMA_INLINE inline __attribute__((always_inline))
#else
#define HAOMA_INLINE inline
#endif

/// Where the run of ASCII digits that starts at p ends (at most at end), eight bytes at a time.
/// Inline: it runs for nearly every candidate. (Sixteen at a time by SSE2 was no faster.)
HAOMA_INLINE const unsigned char *DigitsEnd(const unsigned char *p, const unsigned char *end) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        const std::uint64_t other = NonDigitBytes(x);
        if (other != 0) return p + __builtin_ctzll(other) / 8;
        p += 8;
    }
#endif
    while (p < end && static_cast<unsigned>(*p - '0') < 10)
        ++p;
    return p;
}

bool IsSpace(char32_t c);
bool IsSeparator(char32_t c);
bool IsFullWidthDigit(char32_t c);

} // namespace CandidateBytes

/// Reads one input, fed in pieces of any size (a character may be split between two pieces).
///
/// Candidates are separated by white space, commas and semicolons (also the full-width comma,
/// semicolon and the enumeration comma 、) and line ends. A hyphen is dropped. Groups of digits
/// separated only by white space on one line ("138 1234 5678") join into one candidate while
/// the joined number has at most 11 digits; full-width digits count as digits. A piece that
/// holds bytes that are not UTF-8 is never a candidate: it goes to NotUtf8.
///
/// TSink has Candidate(const TCandidate &) and NotUtf8(const TNotUtf8 &): a template, so that a
/// sink of a final class is called directly, once per candidate, with no virtual call.
template <typename TSink> class TBasicCandidateReader {
public:
    /// Longer candidates keep only their start: they can never be 11 characters anyway.
    static constexpr std::size_t KeptBytes = 64;
    /// The most digits that groups join into: the length of a mobile number.
    static constexpr unsigned JoinedDigits = 11;

    explicit TBasicCandidateReader(TSink &sink) : FSink(sink) {
        FTokens[0].Reset();
        FTokens[1].Reset();
    }

    void Feed(std::string_view bytes);
    /// The line being read, from 1: after a line end, the number of line ends so far plus one.
    std::uint64_t Line() const noexcept { return FLine; }
    /// The input has ended: gives the last candidate and reports a character cut off at the end.
    void Finish();

private:
    struct TToken {
        char Bytes[KeptBytes];
        std::size_t Size;
        std::uint64_t Line;
        unsigned Digits;
        bool Started, AllDigits, Ascii, Invalid, Cut;

        void Reset() {
            Size = 0;
            Digits = 0;
            Started = false;
            AllDigits = Ascii = true;
            Invalid = Cut = false;
        }
    };

    void Start();
    void AddAscii(const unsigned char *bytes, std::size_t size, unsigned digits);
    void Add(const char *bytes, std::size_t size, bool digit);
    void AddInvalid(const char *bytes, std::size_t size);
    void CodePoint(char32_t c);
    void EndToken();
    void FlushPending();

    TSink &FSink;
    std::uint64_t FLine = 1;
    bool FAfterCr = false; // the last byte fed was a CR
    // The token being read, and the last one, kept while the next one might join it.
    TToken FTokens[2];
    TToken *FToken = &FTokens[0];
    TToken *FPending = &FTokens[1];
    bool FHasPending = false;
    // A multi-byte character in progress: its bytes so far, its length and the bounds of its
    // second byte (which rule out overlong forms, surrogates and values past U+10FFFF).
    char FSeq[4];
    std::size_t FSeqSize = 0, FSeqLength = 0;
    unsigned char FSeqLow = 0, FSeqHigh = 0;
};

template <typename TSink> void TBasicCandidateReader<TSink>::Feed(std::string_view bytes) {
    using namespace CandidateBytes;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const begin = p, *const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (FSeqLength != 0) {
            const bool fits = FSeqSize == 1 ? b >= FSeqLow && b <= FSeqHigh : (b & 0xC0) == 0x80;
            if (!fits) {
                // The sequence so far is one bad piece; this byte starts afresh.
                FSeqLength = 0;
                AddInvalid(FSeq, FSeqSize);
                continue;
            }
            ++p;
            FSeq[FSeqSize++] = static_cast<char>(b);
            if (FSeqSize < FSeqLength) continue;
            char32_t c = static_cast<unsigned char>(FSeq[0]) & (0x7F >> FSeqLength);
            for (std::size_t k = 1; k < FSeqLength; ++k)
                c = (c << 6) | (static_cast<unsigned char>(FSeq[k]) & 0x3F);
            FSeqLength = 0;
            CodePoint(c);
            continue;
        }
        if (b >= 0x80) {
            ++p;
            FSeqLow = 0x80;
            FSeqHigh = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                FSeqLength = 2;
            } else if (b >= 0xE0 && b <= 0xEF) {
                FSeqLength = 3;
                if (b == 0xE0) FSeqLow = 0xA0;
                if (b == 0xED) FSeqHigh = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                FSeqLength = 4;
                if (b == 0xF0) FSeqLow = 0x90;
                if (b == 0xF4) FSeqHigh = 0x8F;
            } else {
                AddInvalid(reinterpret_cast<const char *>(&b), 1);
                continue;
            }
            FSeq[0] = static_cast<char>(b);
            FSeqSize = 1;
            continue;
        }
        if (!FToken->Started && !FHasPending && AsciiClasses[b] <= Digit) {
            // The common case: a run of plain ASCII standing alone between hard separators
            // ("13812345678\n") goes out as it lies in the input, without a copy.
            const unsigned char *q = DigitsEnd(p, end);
            if (q != p && q < end && *q < 0x80) {
                const TAsciiClass after = AsciiClasses[*q];
                if (after >= Separator && static_cast<std::size_t>(q - p) <= KeptBytes) {
                    // Digits alone, the most common line of all.
                    FSink.Candidate(TCandidate{std::string_view(reinterpret_cast<const char *>(p),
                                                                static_cast<std::size_t>(q - p)),
                                               FLine, true, false, true});
                    FLine += after == LineEnd;
                    p = q + 1;
                    continue;
                }
                if (after == Hyphen || after == Space) {
                    // Digit groups alone, with no token or join held: see GroupsAtOnce.h.
                    char number[16];
                    std::size_t size;
                    if (const unsigned used = GroupsAtOnce(p, end, JoinedDigits, number, size)) {
                        FSink.Candidate(
                            TCandidate{std::string_view(number, size), FLine, true, false, true});
                        FLine += AsciiClasses[p[used - 1]] == LineEnd;
                        p += used;
                        continue;
                    }
                }
            }
            unsigned digits = static_cast<unsigned>(q - p);
            for (; q < end && *q < 0x80 && AsciiClasses[*q] <= Digit; ++q)
                digits += AsciiClasses[*q] == Digit;
            const auto size = static_cast<std::size_t>(q - p);
            if (q < end && *q < 0x80 && AsciiClasses[*q] >= Separator && size <= KeptBytes) {
                FSink.Candidate(
                    TCandidate{std::string_view(reinterpret_cast<const char *>(p), size), FLine,
                               true, false, digits == size});
                FLine += AsciiClasses[*q] == LineEnd;
                p = q + 1;
                continue;
            }
            AddAscii(p, size, digits);
            p = q;
            continue;
        }
        switch (AsciiClasses[b]) {
        case Other:
        case Digit: {
            const unsigned char *q = DigitsEnd(p, end);
            unsigned digits = static_cast<unsigned>(q - p);
            for (; q < end && *q < 0x80 && AsciiClasses[*q] <= Digit; ++q)
                digits += AsciiClasses[*q] == Digit;
            AddAscii(p, static_cast<std::size_t>(q - p), digits);
            p = q;
            break;
        }
        case Hyphen:
            ++p;
            break;
        case Space:
            ++p;
            EndToken();
            break;
        case Separator:
            ++p;
            EndToken();
            FlushPending();
            break;
        case LineEnd:
            // A CR is always a line end of its own, so the LF of a CRLF is the only line end
            // that comes straight after one.
            FLine += !(b == '\n' && (p > begin ? p[-1] == '\r' : FAfterCr));
            ++p;
            EndToken();
            FlushPending();
            break;
        }
    }
    if (!bytes.empty()) FAfterCr = bytes.back() == '\r';
}

template <typename TSink> void TBasicCandidateReader<TSink>::Finish() {
    if (FSeqLength != 0) {
        FSeqLength = 0;
        AddInvalid(FSeq, FSeqSize);
    }
    EndToken();
    FlushPending();
}

template <typename TSink> void TBasicCandidateReader<TSink>::CodePoint(char32_t c) {
    using namespace CandidateBytes;
    if (IsSpace(c)) {
        EndToken();
    } else if (IsSeparator(c)) {
        EndToken();
        FlushPending();
    } else {
        Add(FSeq, FSeqSize, IsFullWidthDigit(c));
    }
}

template <typename TSink> void TBasicCandidateReader<TSink>::Start() {
    if (FToken->Started) return;
    FToken->Started = true;
    FToken->Line = FLine;
}

template <typename TSink>
void TBasicCandidateReader<TSink>::AddAscii(const unsigned char *bytes, std::size_t size,
                                            unsigned digits) {
    Start();
    TToken &token = *FToken;
    const std::size_t kept = std::min(size, KeptBytes - token.Size);
    std::memcpy(token.Bytes + token.Size, bytes, kept);
    token.Size += kept;
    token.Cut = token.Cut || kept < size;
    token.Digits += digits;
    token.AllDigits = token.AllDigits && digits == size;
}

template <typename TSink>
void TBasicCandidateReader<TSink>::Add(const char *bytes, std::size_t size, bool digit) {
    Start();
    TToken &token = *FToken;
    // Whole characters only, so that what is kept is still UTF-8.
    if (token.Size + size <= KeptBytes) {
        std::memcpy(token.Bytes + token.Size, bytes, size);
        token.Size += size;
    } else {
        token.Cut = true;
    }
    token.Digits += digit;
    token.AllDigits = token.AllDigits && digit;
    token.Ascii = false;
}

template <typename TSink>
void TBasicCandidateReader<TSink>::AddInvalid(const char *bytes, std::size_t size) {
    Add(bytes, size, false);
    FToken->Invalid = true;
}

template <typename TSink> void TBasicCandidateReader<TSink>::EndToken() {
    TToken &token = *FToken;
    if (!token.Started) return; // nothing, or only hyphens
    if (FHasPending && FPending->AllDigits && token.AllDigits &&
        FPending->Digits + token.Digits <= JoinedDigits) {
        // Both are digits only, so both are short and well-formed: the join fits.
        std::memcpy(FPending->Bytes + FPending->Size, token.Bytes, token.Size);
        FPending->Size += token.Size;
        FPending->Digits += token.Digits;
        FPending->Ascii = FPending->Ascii && token.Ascii;
        token.Reset();
        return;
    }
    FlushPending();
    std::swap(FToken, FPending);
    FHasPending = true;
    FToken->Reset();
}

template <typename TSink> void TBasicCandidateReader<TSink>::FlushPending() {
    if (!FHasPending) return;
    FHasPending = false;
    const TToken &token = *FPending;
    const std::string_view text(token.Bytes, token.Size);
    if (token.Invalid)
        FSink.NotUtf8(TNotUtf8{text, token.Line});
    else
        FSink.Candidate(
            TCandidate{text, token.Line, token.Ascii, token.Cut, token.AllDigits && token.Ascii});
}

extern template class TBasicCandidateReader<ICandidateSink>;
/// The reader for any sink, by its virtual calls.
using TCandidateReader = TBasicCandidateReader<ICandidateSink>;
