// The ranked list of candidates: every distinct candidate, or only the best K, best first.
#pragma once

#include "tools/rank/ReadingCache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/// One row of the ranked list.
struct TRankedRow {
    std::uint64_t Rank;      ///< place in the list, from 1
    std::string_view Number; ///< the candidate as read (UTF-8)
    std::uint64_t Count;     ///< how often it was given
    std::uint16_t ReadingId; ///< see TReadingCache
    std::size_t File;        ///< input of its first occurrence, from 0
    std::uint64_t Line;      ///< line of its first occurrence
    /// Number is known to be 11 ASCII digits read by their last four, whose value is ReadingId
    bool ByLastFour = false;
};

/// What laying out a table needs to know of all the rows before it writes the first.
struct TRowsSummary {
    std::uint64_t Rows = 0;
    std::uint64_t MostCount = 0;
    bool AnyByLastFour = false;                                        ///< a row is ByLastFour
    std::vector<bool> Ids = std::vector<bool>(TReadingCache::IdCount); ///< the rows' reading ids
};

/// A stretch of the rows that can be walked apart from the others (see IRanking::Spans). What
/// the places mean is the ranking's own.
struct TRowSpan {
    std::uint64_t FirstRank = 1; ///< the rank of its first row
    std::size_t Group = 0;
    std::uint64_t Begin = 0, End = 0; ///< places in the group
    std::size_t Start = 0;            ///< the input that holds Begin, by index of its start
    std::uint64_t LongLine = 0;       ///< long lines before Begin
};

/// Spans as large as they come: the whole list in as few as the ranking can give.
inline constexpr std::uint64_t AllRows = ~std::uint64_t{0};

/// Candidates in input order go in; rows come out by group, and in input order within a group.
/// The same text given again only counts: it keeps the place of its first occurrence.
class IRanking {
public:
    virtual ~IRanking() = default;
    virtual void Add(std::string_view number, std::uint16_t readingId, TRankGroup group,
                     std::uint64_t line, std::size_t file) = 0;
    /// Adds a number that TReadingCache reads by its last four digits, with key from
    /// ElevenDigitKey: its reading id is key % 10000. Spares reading its digits twice.
    virtual void AddNumber(std::string_view number, std::uint64_t key, TRankGroup group,
                           std::uint64_t line, std::size_t file) {
        Add(number, static_cast<std::uint16_t>(key % 10000), group, line, file);
    }
    /// The worst group a candidate may still be in to change the rows: one in a worse group would
    /// be dropped uncounted now and at any later time, so it need not be added at all. The reader
    /// and the passes drop such candidates before reading them whole (RankCommand.cpp,
    /// BlockPasses.cpp). Measured by bench/rank/run --fast-paths (2027-01-03, 10 million lines,
    /// medians of 11 rounds, load 5-7): --top 100 on one thread 0.115 s with it and 0.166 s
    /// without (1.44x), on all cores 0.052 s and 0.106 s (2.02x).
    virtual TRankGroup Takes() const noexcept { return TRankGroup::InputMessage; }
    /// No more candidates: call before Spans.
    virtual void Finish() = 0;
    /// The rows cut into spans of at most about rows rows each (a ranking that cannot cut them
    /// gives one), in order, that ForEachIn can walk on threads of their own.
    virtual std::vector<TRowSpan> Spans(std::uint64_t rows) const = 0;
    virtual void ForEachIn(const TRowSpan &span,
                           const std::function<void(const TRankedRow &)> &row) const = 0;
    /// Every row, best first.
    void ForEach(const std::function<void(const TRankedRow &)> &row) const {
        for (const TRowSpan &span : Spans(AllRows))
            ForEachIn(span, row);
    }
    /// Sums up the rows. The Number of each row that is not ByLastFour goes to number (and may
    /// that of others). By default from ForEach.
    virtual TRowsSummary Summary(const std::function<void(std::string_view)> &number) const;
};

/// Every distinct candidate, found by partitioning in passes over memory in order rather than by
/// a hash of millions of numbers, whose every look-up would wait for memory.
///
/// Each group keeps its candidates in input order, one 64-bit word each: a key above a count. An
/// 11-digit number that starts with "1" and was read by its last four digits (nearly every
/// candidate) is its own key, so it costs 12 bytes each time it is given and no look-up (its
/// reading id is that value, as TReadingCache gives it). Any other text is looked up in a table of
/// texts and kept once. Collapsing a group moves its keys with their places into partitions by a
/// hash, each small enough to find its repeats in cache; a repeat adds to the count of the first
/// occurrence and leaves a count of 0 at its own place.
class TFullRanking final : public IRanking {
public:
    /// Counts fill the low 30 bits of a word, and places in a group are counted in 30 bits too.
    static constexpr unsigned CountBits = 30;
    static constexpr std::uint64_t MaxPlaces = std::uint64_t{1} << CountBits;

    /// A group whose words reach collapseAt (at most MaxPlaces) is collapsed at once and its
    /// repeats dropped, so that many repeats of few numbers stay small; after that it waits to
    /// reach twice its size. Counts from countAside up are kept aside from the words. Only tests
    /// need other values than the defaults.
    explicit TFullRanking(std::uint64_t collapseAt = std::uint64_t{1} << 26,
                          std::uint64_t countAside = MaxPlaces - 1);
    ~TFullRanking() override;
    TFullRanking(const TFullRanking &) = delete;
    TFullRanking &operator=(const TFullRanking &) = delete;

    void Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
             std::size_t file) override;
    void AddNumber(std::string_view number, std::uint64_t key, TRankGroup group, std::uint64_t line,
                   std::size_t file) override;
    void Finish() override;
    std::vector<TRowSpan> Spans(std::uint64_t rows) const override;
    void ForEachIn(const TRowSpan &span,
                   const std::function<void(const TRankedRow &)> &row) const override;
    TRowsSummary Summary(const std::function<void(std::string_view)> &number) const override;

    /// Finish collapses the groups on up to this many threads (1 unless told).
    void SetFinishThreads(unsigned threads) noexcept { FFinishThreads = std::max(threads, 1u); }

    /// The number of distinct candidates, once Finish has been called.
    std::uint64_t Size() const noexcept;

private:
    /// Storage that grows a chunk at a time: nothing is copied or held twice while it grows.
    template <typename T> class TChunks {
    public:
        // 2 MiB a chunk.
        static constexpr unsigned Bits = sizeof(T) == 8 ? 18 : 19;
        static constexpr std::uint64_t Mask = (std::uint64_t{1} << Bits) - 1;
        std::uint64_t Size() const noexcept { return FSize; }
        T &operator[](std::uint64_t i) noexcept { return FChunks[i >> Bits].get()[i & Mask]; }
        const T &operator[](std::uint64_t i) const noexcept {
            return FChunks[i >> Bits].get()[i & Mask];
        }
        void Push(T value) {
            if (FTail == FTailEnd) Grow();
            *FTail++ = value;
            ++FSize;
        }
        /// Keeps the first size items and lets the chunks past them go.
        void Truncate(std::uint64_t size) {
            FSize = size;
            FChunks.resize((size + Mask) >> Bits);
            FTail = FTailEnd = nullptr;
            if ((size & Mask) != 0) {
                FTail = &(*this)[size];
                FTailEnd = FChunks.back().get() + Mask + 1;
            }
        }
        /// The items from first up to the end of first's chunk, or to last if that comes sooner.
        std::pair<T *, std::uint64_t> Run(std::uint64_t first, std::uint64_t last) noexcept {
            return {&(*this)[first], std::min(last, (first | Mask) + 1) - first};
        }
        std::pair<const T *, std::uint64_t> Run(std::uint64_t first,
                                                std::uint64_t last) const noexcept {
            return {&(*this)[first], std::min(last, (first | Mask) + 1) - first};
        }

    private:
        struct TFree {
            void operator()(T *p) const noexcept;
        };
        void Grow();
        std::vector<std::unique_ptr<T, TFree>> FChunks;
        std::uint64_t FSize = 0;
        T *FTail = nullptr,
          *FTailEnd = nullptr; // where the next item goes, and the end of its chunk
    };

    struct TGroup {
        TChunks<std::uint64_t> Words; // key << CountBits | count; a count of 0 marks a repeat
        TChunks<std::uint32_t> Lines; // the line, or LongLine when it is the next of LongLines
        std::vector<std::uint64_t> LongLines;
        // Where each input's words start: they follow those of the input before.
        std::vector<std::pair<std::uint64_t, std::size_t>> FileStarts;
        // Counts too large for a word, by place; the word holds the count limit.
        std::unordered_map<std::uint64_t, std::uint64_t> LargeCounts;
        std::uint64_t Collapsed = 0; // words before this have their repeats counted
        std::uint64_t Distinct = 0;  // words before Collapsed that are not repeats
        std::uint64_t CollapseAt = 0;
        std::uint64_t MostCount = 0;
        std::size_t File = -1; // the input of the last word
        // How many words that are not repeats fall in each of the finest partitions.
        std::vector<std::uint32_t> Parts;
    };
    /// A text that is not a key of its own; its bytes are in FTextBytes.
    struct TText {
        std::uint64_t Start;
        std::uint64_t Count;
        std::uint32_t Size;
        std::uint16_t ReadingId;
    };
    using TFreeWords = void (*)(void *);

    /// The index of the text, added if it is new.
    std::uint64_t TextIndex(std::string_view text, std::uint16_t readingId, bool &added);
    void GrowTextSlots();
    void AddKey(TGroup &group, std::uint64_t key, std::uint64_t line, std::size_t file);
    void AddText(std::string_view number, std::uint16_t readingId, TRankGroup group,
                 std::uint64_t line, std::size_t file);
    void CollapseEarly(TGroup &group);
    struct TScratch;
    void Collapse(TGroup &group, TScratch &scratch);
    /// Collapses the partitions from up to to of the bits partitions that next gives the starts
    /// of; the repeats found. cursor has room for a place in each partition.
    std::uint64_t CollapseParts(TGroup &group, TScratch &scratch, unsigned bits,
                                const std::vector<std::uint64_t> &next, std::size_t from,
                                std::size_t to, std::vector<std::uint64_t> &cursor);
    void Compact(TGroup &group);
    void Count(TGroup &group, std::uint64_t place, std::uint64_t more);

    std::array<TGroup, RankGroupCount> FGroups;
    // Open addressing on a hash of the text: a slot holds the text's index + 1 in its low 40 bits
    // and 24 more bits of the hash, so that a new text seldom has to look at another.
    std::unique_ptr<std::uint64_t, TFreeWords> FTextSlots{nullptr, nullptr};
    std::uint64_t FTextMask = 0;
    std::string FTextBytes;
    std::vector<TText> FTexts;
    std::array<bool, TReadingCache::IdCount> FIds{}; // the reading ids given
    bool FAnyNumber = false;
    std::uint64_t FCountAside;
    unsigned FFinishThreads = 1;
};

/// Only the best Limit candidates, in memory for Limit candidates whatever the input.
///
/// A candidate that falls out (or never gets in) can never come back: by then Limit others rank
/// above it, and they only get better. So the rows, counts included, are those of a full ranking's
/// first Limit rows.
class TTopRanking final : public IRanking {
public:
    explicit TTopRanking(std::uint64_t limit) : FLimit(limit) {}
    void Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
             std::size_t file) override;
    TRankGroup Takes() const noexcept override {
        return FSize == FLimit ? static_cast<TRankGroup>(FWorst) : TRankGroup::InputMessage;
    }
    void Finish() override {}
    /// One span: the rows are few.
    std::vector<TRowSpan> Spans(std::uint64_t) const override { return {TRowSpan{}}; }
    void ForEachIn(const TRowSpan &span,
                   const std::function<void(const TRankedRow &)> &row) const override;

private:
    struct TEntry {
        std::string Number;
        std::uint64_t Line;
        std::uint64_t Count;
        std::size_t File;
        std::uint16_t ReadingId;
    };

    std::uint64_t FLimit;
    std::uint64_t FSize = 0;
    std::size_t FWorst = 0; // the worst group that holds an entry
    // A deque per group: entries come in at the back in input order, the worst leaves from the
    // back, and nothing else moves, so the index may point into them.
    std::array<std::deque<TEntry>, RankGroupCount> FGroups;
    std::unordered_map<std::string_view, TEntry *> FIndex;
};
