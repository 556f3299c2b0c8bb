// The two rankings: a hash of every distinct candidate, and a bounded set of the best ones.
#include "Ranking.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// An entry's name: its group in 4 bits above its place in the group; with 1 added, it fills the
// low 40 bits of a hash slot.
constexpr unsigned GroupShift = 36;
constexpr std::uint64_t PlaceMask = (std::uint64_t{1} << GroupShift) - 1;
constexpr std::uint64_t NameMask = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t MaxLine = (std::uint64_t{1} << 50) - 1;

/// A run of 1 to 14 ASCII digits as packed decimal, a digit a nibble, above its length in the
/// low nibble (so "0042" and "42" differ); 0 for anything else.
std::uint64_t PackDigits(std::string_view text)
{
    if (text.empty() || text.size() > 14) return 0;
    std::uint64_t packed = 0;
    for (char c : text) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9) return 0;
        packed = packed << 4 | digit;
    }
    return packed << 4 | text.size();
}

std::string_view UnpackDigits(std::uint64_t key, char (&buffer)[14])
{
    const std::size_t length = key & 0xF;
    for (std::size_t i = length; i-- > 0;) {
        key >>= 4;
        buffer[i] = static_cast<char>('0' + (key & 0xF));
    }
    return {buffer, length};
}

std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    return x;
}

} // namespace

TFullRanking::TFullRanking()
{
    AllocateSlots(1u << 12);
}

TFullRanking::~TFullRanking()
{
    std::free(FSlots);
}

void TFullRanking::TFree::operator()(TEntry *p) const noexcept
{
    std::free(p);
}

void TFullRanking::AllocateSlots(std::uint64_t count)
{
    std::free(FSlots);
    FSlots = nullptr;
    const std::size_t bytes = count * sizeof(std::uint64_t);
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (bytes >= HugePage) {
        FSlots = static_cast<std::uint64_t *>(std::aligned_alloc(HugePage, bytes));
#ifdef MADV_HUGEPAGE
        // Probes land anywhere in the table: with large pages they seldom miss the TLB, and a
        // prefetch that misses the TLB is as slow as no prefetch.
        if (FSlots) madvise(FSlots, bytes, MADV_HUGEPAGE);
#endif
    } else {
        FSlots = static_cast<std::uint64_t *>(std::malloc(bytes));
    }
    if (!FSlots) throw std::bad_alloc();
    // Written now, in order: pages first touched by a random probe cost far more.
    std::memset(FSlots, 0, bytes);
    FSlotCount = count;
    FMask = count - 1;
}

TFullRanking::TEntry &TFullRanking::Entry(std::uint64_t name) const
{
    return FGroups[name >> GroupShift][name & PlaceMask];
}

std::uint64_t TFullRanking::Size() const noexcept
{
    std::uint64_t size = 0;
    for (const TGroup &group : FGroups)
        size += group.Size;
    return size;
}

std::uint64_t TFullRanking::NewEntry(std::uint64_t key, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                                     std::size_t file)
{
    const auto g = static_cast<std::size_t>(group);
    TGroup &store = FGroups[g];
    if (store.Size > PlaceMask) throw std::length_error("too many distinct candidates");
    if ((store.Size >> ChunkBits) == store.Chunks.size()) {
        // A group's first chunk takes small pages, so that a short list costs little; the rest
        // take large pages, as a repeated number sends a look-up to any of them.
        constexpr std::size_t bytes = sizeof(TEntry) << ChunkBits, HugePage = std::size_t{2} << 20;
        static_assert(bytes % HugePage == 0);
        const bool first = store.Chunks.empty();
        auto *chunk = static_cast<TEntry *>(first ? std::malloc(bytes) : std::aligned_alloc(HugePage, bytes));
        if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (!first) madvise(chunk, bytes, MADV_HUGEPAGE);
#endif
        store.Chunks.emplace_back(chunk);
    }
    if (store.FileStarts.empty() || store.FileStarts.back().second != file)
        store.FileStarts.emplace_back(store.Size, file);
    TEntry &entry = store[store.Size];
    entry.Key = key;
    entry.Placement = std::min(line, MaxLine) << 14 | readingId;
    entry.Count = 1;
    return std::uint64_t{g} << GroupShift | store.Size++;
}

void TFullRanking::Insert(std::uint64_t hash, std::uint64_t name)
{
    for (std::uint64_t slot = hash & FMask;; slot = (slot + 1) & FMask) {
        if (FSlots[slot] == 0) {
            FSlots[slot] = (hash & ~NameMask) | (name + 1);
            return;
        }
    }
}

void TFullRanking::Reserve(std::uint64_t numbers)
{
    std::uint64_t count = FSlotCount;
    while (count < (std::uint64_t{1} << 40) && count / 4 * 3 < numbers)
        count *= 2;
    if (count > FSlotCount) Rehash(count);
}

void TFullRanking::Rehash(std::uint64_t count)
{
    // Rebuilt from the entries in order rather than from the old slots: reads go in sequence,
    // and the old table is gone before the new one is made.
    AllocateSlots(count);
    constexpr std::uint64_t Lead = 8;
    for (std::size_t g = 0; g < RankGroupCount; ++g) {
        const TGroup &store = FGroups[g];
        for (std::uint64_t i = 0; i < store.Size; ++i) {
            if (i + Lead < store.Size) {
                const std::uint64_t ahead = store[i + Lead].Key;
                if (!(ahead & StringKey)) __builtin_prefetch(&FSlots[Mix(ahead) & FMask], 1);
            }
            const std::uint64_t key = store[i].Key;
            if (!(key & StringKey)) Insert(Mix(key), std::uint64_t{g} << GroupShift | i);
        }
    }
}

void TFullRanking::AddPacked(const TWaiting &w)
{
    for (std::uint64_t slot = w.Hash & FMask;; slot = (slot + 1) & FMask) {
        const std::uint64_t held = FSlots[slot];
        if (held == 0) break;
        if ((held & ~NameMask) == (w.Hash & ~NameMask)) {
            TEntry &entry = Entry((held & NameMask) - 1);
            if (entry.Key == w.Key) {
                ++entry.Count;
                return;
            }
        }
    }
    const std::uint64_t name = NewEntry(w.Key, w.ReadingId, w.Group, w.Line, w.File);
    // At three quarters full the table doubles.
    if (++FPacked * 4 > FSlotCount * 3)
        Rehash(FSlotCount * 2);
    else
        Insert(w.Hash, name);
}

void TFullRanking::AddText(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                           std::size_t file)
{
    const auto found = FTextIndex.find(std::string(number));
    if (found != FTextIndex.end()) {
        ++Entry(found->second).Count;
        return;
    }
    const std::uint64_t name = NewEntry(StringKey | FTexts.size(), readingId, group, line, file);
    FTexts.push_back(&FTextIndex.emplace(std::string(number), name).first->first);
}

void TFullRanking::Drain()
{
    for (; FWaitingCount > 0; --FWaitingCount, FWaitingFirst = (FWaitingFirst + 1) % Ahead)
        AddPacked(FWaiting[FWaitingFirst]);
}

void TFullRanking::Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                       std::size_t file)
{
    const std::uint64_t key = PackDigits(number);
    if (key == 0) {
        // Entries are made in input order: those still waiting come first.
        Drain();
        AddText(number, readingId, group, line, file);
        return;
    }
    if (FWaitingCount == Ahead) {
        AddPacked(FWaiting[FWaitingFirst]);
        FWaitingFirst = (FWaitingFirst + 1) % Ahead;
        --FWaitingCount;
    }
    const std::uint64_t hash = Mix(key);
    __builtin_prefetch(&FSlots[hash & FMask]);
    FWaiting[(FWaitingFirst + FWaitingCount++) % Ahead] = TWaiting{key, hash, line, file, readingId, group};
}

void TFullRanking::Finish()
{
    Drain();
}

void TFullRanking::ForEach(const std::function<void(const TRankedRow &)> &row) const
{
    if (FWaitingCount != 0) throw std::logic_error("TFullRanking::ForEach before Finish");
    std::uint64_t rank = 0;
    char digits[14];
    for (const TGroup &store : FGroups) {
        auto fileStart = store.FileStarts.begin();
        for (std::uint64_t i = 0; i < store.Size; ++i) {
            const TEntry &entry = store[i];
            while (std::next(fileStart) != store.FileStarts.end() && std::next(fileStart)->first <= i)
                ++fileStart;
            const std::string_view number = entry.Key & StringKey ? std::string_view(*FTexts[entry.Key & ~StringKey])
                                                                  : UnpackDigits(entry.Key, digits);
            row(TRankedRow{++rank, number, entry.Count, static_cast<std::uint16_t>(entry.Placement & 0x3FFF),
                           fileStart->second, entry.Placement >> 14});
        }
    }
}

void TTopRanking::Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
                      std::size_t file)
{
    const auto g = static_cast<std::size_t>(group);
    if (FSize == FLimit) {
        // An entry's group is the group of its text, so a worse group cannot be held.
        if (g > FWorst) return;
        if (const auto it = FIndex.find(number); it != FIndex.end()) {
            ++it->second->Count;
            return;
        }
        // Later in the input than every entry of its own group: it ranks below them all.
        if (g == FWorst) return;
        std::deque<TEntry> &worst = FGroups[FWorst];
        FIndex.erase(worst.back().Number);
        worst.pop_back();
        --FSize;
        while (FWorst > 0 && FGroups[FWorst].empty())
            --FWorst;
    } else if (const auto it = FIndex.find(number); it != FIndex.end()) {
        ++it->second->Count;
        return;
    }
    TEntry &entry = FGroups[g].emplace_back(TEntry{std::string(number), line, 1, file, readingId});
    FIndex.emplace(entry.Number, &entry);
    ++FSize;
    FWorst = std::max(FWorst, g);
}

void TTopRanking::ForEach(const std::function<void(const TRankedRow &)> &row) const
{
    std::uint64_t rank = 0;
    for (const std::deque<TEntry> &group : FGroups)
        for (const TEntry &entry : group)
            row(TRankedRow{++rank, entry.Number, entry.Count, entry.ReadingId, entry.File, entry.Line});
}
