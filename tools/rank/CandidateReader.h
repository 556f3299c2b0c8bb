// Cuts UTF-8 input into candidate numbers, as people write lists of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// One candidate: its text with hyphens, and the spaces inside a written number, dropped.
struct TCandidate {
    std::string_view Text; ///< well-formed UTF-8, at most TCandidateReader::KeptBytes bytes
    std::uint64_t Line;    ///< line of its first character, from 1
    bool Ascii;            ///< every byte of Text is below 0x80
    bool Cut;              ///< longer than KeptBytes: Text is its start, cut at a character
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

/// Reads one input, fed in pieces of any size (a character may be split between two pieces).
///
/// Candidates are separated by white space, commas and semicolons (also the full-width comma,
/// semicolon and the enumeration comma 、) and line ends. A hyphen is dropped. Groups of digits
/// separated only by white space on one line ("138 1234 5678") join into one candidate while
/// the joined number has at most 11 digits; full-width digits count as digits. A piece that
/// holds bytes that are not UTF-8 is never a candidate: it goes to NotUtf8.
class TCandidateReader {
public:
    /// Longer candidates keep only their start: they can never be 11 characters anyway.
    static constexpr std::size_t KeptBytes = 64;
    /// The most digits that groups join into: the length of a mobile number.
    static constexpr unsigned JoinedDigits = 11;

    explicit TCandidateReader(ICandidateSink &sink) : FSink(sink) {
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

    /// The fast path for a stretch of digit groups from p, with no token or join held: where
    /// reading goes on, or nullptr (and nothing done) when the stretch is of another form.
    const unsigned char *DigitGroups(const unsigned char *p, const unsigned char *end);
    void Start();
    void AddAscii(const unsigned char *bytes, std::size_t size, unsigned digits);
    void Add(const char *bytes, std::size_t size, bool digit);
    void AddInvalid(const char *bytes, std::size_t size);
    void CodePoint(char32_t c);
    void EndToken();
    void FlushPending();

    ICandidateSink &FSink;
    std::uint64_t FLine = 1;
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
