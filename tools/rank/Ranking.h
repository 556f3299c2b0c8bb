// The ranked list of candidates: every distinct candidate, or only the best K, best first.
#pragma once

#include "ReadingCache.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// One row of the ranked list.
struct TRankedRow {
    std::uint64_t Rank;      ///< place in the list, from 1
    std::string_view Number; ///< the candidate as read (UTF-8)
    std::uint64_t Count;     ///< how often it was given
    std::uint16_t ReadingId; ///< see TReadingCache
    std::size_t File;        ///< input of its first occurrence, from 0
    std::uint64_t Line;      ///< line of its first occurrence
};

/// Candidates in input order go in; rows come out by group, and in input order within a group.
/// The same text given again only counts: it keeps the place of its first occurrence.
class IRanking {
public:
    virtual ~IRanking() = default;
    virtual void Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                     std::size_t file) = 0;
    /// No more candidates: call before ForEach.
    virtual void Finish() = 0;
    virtual void ForEach(const std::function<void(const TRankedRow &)> &row) const = 0;
};

/// Every distinct candidate. A number of ASCII digits takes 24 bytes and a hash slot of 8.
class TFullRanking final : public IRanking {
public:
    TFullRanking();
    ~TFullRanking() override;
    TFullRanking(const TFullRanking &) = delete;
    TFullRanking &operator=(const TFullRanking &) = delete;

    /// Makes room for about this many distinct numbers at once, rather than growing to them.
    void Reserve(std::uint64_t numbers);

    void Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
             std::size_t file) override;
    void Finish() override;
    void ForEach(const std::function<void(const TRankedRow &)> &row) const override;

    std::uint64_t Size() const noexcept;

private:
    struct TEntry {
        std::uint64_t Key;       // digits packed (see PackDigits) or StringKey | text index
        std::uint64_t Placement; // line << 14 | reading id
        std::uint64_t Count;
    };
    // 2^18 entries make 6 MiB, three large pages.
    static constexpr std::size_t ChunkBits = 18;
    static constexpr std::uint64_t ChunkMask = (1u << ChunkBits) - 1;
    struct TFree {
        void operator()(TEntry *p) const noexcept;
    };
    // Each group keeps its own entries in input order, so that writing a group out is one
    // sequential read. An entry is named by its group and its place there.
    struct TGroup {
        std::vector<std::unique_ptr<TEntry[], TFree>> Chunks;
        std::uint64_t Size = 0;
        // Where each input's entries start: they follow those of the input before.
        std::vector<std::pair<std::uint64_t, std::size_t>> FileStarts;
        TEntry &operator[](std::uint64_t i) const { return Chunks[i >> ChunkBits][i & ChunkMask]; }
    };
    static constexpr std::uint64_t StringKey = std::uint64_t{1} << 63;
    // A new number is held back this many candidates while its hash slot is fetched from memory.
    static constexpr std::size_t Ahead = 16;

    struct TWaiting {
        std::uint64_t Key, Hash, Line;
        std::size_t File;
        std::uint16_t ReadingId;
        TRankGroup Group;
    };

    TEntry &Entry(std::uint64_t name) const;
    void AddPacked(const TWaiting &w);
    void AddText(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                 std::size_t file);
    std::uint64_t NewEntry(std::uint64_t key, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                           std::size_t file);
    void Drain();
    void AllocateSlots(std::uint64_t count);
    void Rehash(std::uint64_t count);
    void Insert(std::uint64_t hash, std::uint64_t name);

    std::array<TGroup, RankGroupCount> FGroups;
    // Open addressing on the packed keys: each slot holds the entry's name + 1 in its low 40 bits
    // and 24 more bits of the hash, so a probe seldom has to look at the entry itself.
    std::uint64_t *FSlots = nullptr;
    std::uint64_t FSlotCount = 0, FMask = 0, FPacked = 0;
    TWaiting FWaiting[Ahead];
    std::size_t FWaitingFirst = 0, FWaitingCount = 0;
    // Everything that is not a short run of ASCII digits: rare, so a plain map.
    std::unordered_map<std::string, std::uint64_t> FTextIndex;
    std::vector<const std::string *> FTexts;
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
    void Finish() override {}
    void ForEach(const std::function<void(const TRankedRow &)> &row) const override;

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
