// An input read in blocks cut after a separator, one pass over each block on a pool of threads,
// and what the passes found handed on in input order.
#pragma once

#include "tools/rank/CandidateReader.h"
#include "tools/rank/ReadingCache.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

/// A candidate as the ranking takes it.
struct TReadCandidate {
    std::string_view Text; ///< as shown: a cut candidate ends in "…"
    std::uint64_t Key;     ///< from ElevenDigitKey when read by its last four digits, else NoKey
    std::uint16_t Id;
    TRankGroup Group;
};

/// Reads a candidate that is not plain ASCII or was cut. scratch holds the text when it is not the
/// candidate's own.
TReadCandidate ReadOtherCandidate(const TCandidate &candidate, TReadingCache &cache,
                                  std::string &scratch);

/// Reads a candidate. Inline for nearly every candidate: plain ASCII, which is the same bytes in
/// code page 936 (ToAnsi's own fast path would copy it as it is).
inline TReadCandidate ReadCandidate(const TCandidate &candidate, TReadingCache &cache,
                                    std::string &scratch) {
    if (candidate.Cut || !candidate.Ascii) return ReadOtherCandidate(candidate, cache, scratch);
    std::uint64_t key;
    const std::uint16_t id = cache.Read(candidate.Text, key);
    return {candidate.Text, key, id, cache.Group(id)};
}

/// Receives what the passes found, in input order, with the lines of the whole input.
class IBlockSink {
public:
    virtual ~IBlockSink() = default;
    virtual void Candidate(const TReadCandidate &candidate, std::uint64_t line) = 0;
    virtual void NotUtf8(const TNotUtf8 &piece) = 0;
    /// The worst group still worth handing on; asked between blocks. See IRanking::Takes.
    virtual TRankGroup Takes() const = 0;
};

/// Passes over blocks on threads of their own, the calling thread reading the input and handing
/// on what they found.
///
/// A block ends just after a line end, comma or semicolon: there the reader holds nothing of the
/// bytes before (no token, no joined digits, no part of a character) but the line, so passes over
/// blocks give what one pass over the whole input gives. A stretch of a whole block without one
/// is read by the calling thread alone from there on.
class TBlockPasses {
public:
    static constexpr std::size_t DefaultBlockBytes = std::size_t{1} << 17;

    /// threads: how many passes run at once (at least 1); blockBytes: the most a block holds.
    explicit TBlockPasses(unsigned threads, std::size_t blockBytes = DefaultBlockBytes);
    ~TBlockPasses();
    TBlockPasses(const TBlockPasses &) = delete;
    TBlockPasses &operator=(const TBlockPasses &) = delete;

    /// Reads in to its end or to an error (std::ferror tells which), handing everything to sink.
    /// cache reads what the calling thread reads itself.
    void Read(std::FILE *in, IBlockSink &sink, TReadingCache &cache);
    /// Gives cache the outcomes that the passes read, so that it has the texts of every id.
    void AbsorbInto(TReadingCache &cache) const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
