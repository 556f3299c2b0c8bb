// The two rankings: every distinct candidate found by partitioning, and a bounded set of the
// best ones.
#include "tools/rank/Ranking.h"

#include "tools/rank/Decimal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

constexpr unsigned CountBits = TFullRanking::CountBits;
constexpr std::uint64_t CountMask = TFullRanking::MaxPlaces - 1;
// A number's key is below this; a text's key is TextKeys + its index among the texts.
constexpr std::uint64_t TextKeys = 10'000'000'000;
constexpr std::uint64_t KeyLimit = std::uint64_t{1} << (64 - CountBits);
constexpr std::uint32_t LongLine = 0xFFFFFFFF;
// A partition of about 2^PartitionWordBits words, with its table, stays in the second-level
// cache. A group is split into at most 2^MostPartitionBits partitions: more would be written to
// in too many places at once.
constexpr unsigned PartitionWordBits = 12;
constexpr unsigned MostPartitionBits = 12;
// A text's slot holds its index + 1 in these bits and more bits of its hash above them.
constexpr std::uint64_t TextSlotIndex = (std::uint64_t{1} << 40) - 1;

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    return x;
}

/// Room for bytes, freed by std::free. (On large pages the whole list was no faster, by turns 14 %
/// faster and 24 % slower on a shared machine where the kernel compacts memory to find them.)
void *Allocate(std::size_t bytes) {
    void *p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

/// A key's partition in the top bits and its slot in a partition's table in the bits after.
std::uint64_t KeyHash(std::uint64_t key) {
    return key * 0x9E3779B97F4A7C15u;
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// The ten digits of a number's key: the first two from a table, the other eight at once.
void KeyDigits(std::uint64_t key, char *to) {
    std::memcpy(to, DigitPairs + 2 * (key / 100000000), 2);
    const std::uint64_t eight = EightDigits(static_cast<std::uint32_t>(key % 100000000));
    std::memcpy(to + 2, &eight, 8);
}

} // namespace

TRowsSummary IRanking::Summary(const std::function<void(std::string_view)> &number) const {
    TRowsSummary summary;
    ForEach([&](const TRankedRow &row) {
        ++summary.Rows;
        summary.MostCount = std::max(summary.MostCount, row.Count);
        summary.Ids[row.ReadingId] = true;
        if (row.ByLastFour)
            summary.AnyByLastFour = true;
        else
            number(row.Number);
    });
    return summary;
}

template <typename T> void TFullRanking::TChunks<T>::TFree::operator()(T *p) const noexcept {
    std::free(p);
}

template <typename T> void TFullRanking::TChunks<T>::Grow() {
    FChunks.emplace_back(static_cast<T *>(Allocate(sizeof(T) << Bits)));
    FTail = FChunks.back().get();
    FTailEnd = FTail + Mask + 1;
}

/// Room for collapsing a group: its words by partition, and one partition's table.
struct TFullRanking::TScratch {
    std::unique_ptr<std::uint64_t, void (*)(void *)> Words{nullptr, std::free};
    std::uint64_t Room = 0;
    /// The most words a collapse should take: it passes over the words once for each stretch of
    /// partitions that fits (a partition larger than this still takes its own room).
    std::uint64_t Most = ~std::uint64_t{0};
    std::vector<std::uint32_t> Table, Runs;

    std::uint64_t *Reserve(std::uint64_t size) {
        if (size > Room) {
            Words.reset();
            const std::size_t bytes = size * sizeof(std::uint64_t);
            Words.reset(static_cast<std::uint64_t *>(Allocate(bytes)));
            Room = size;
        }
        return Words.get();
    }
};

TFullRanking::TFullRanking(std::uint64_t collapseAt, std::uint64_t countAside)
    : FCountAside(countAside) {
    if (collapseAt == 0 || collapseAt > MaxPlaces)
        throw std::invalid_argument("TFullRanking: collapseAt");
    if (countAside < 2 || countAside > CountMask)
        throw std::invalid_argument("TFullRanking: countAside");
    for (TGroup &group : FGroups) {
        group.CollapseAt = collapseAt;
        group.Parts.assign(std::size_t{1} << MostPartitionBits, 0);
    }
    GrowTextSlots();
}

TFullRanking::~TFullRanking() = default;

std::uint64_t TFullRanking::TextIndex(std::string_view text, std::uint16_t readingId, bool &added) {
    const std::uint64_t hash = Mix(std::hash<std::string_view>{}(text));
    std::uint64_t *const slots = FTextSlots.get();
    std::uint64_t slot = hash & FTextMask;
    for (;; slot = (slot + 1) & FTextMask) {
        const std::uint64_t held = slots[slot];
        if (held == 0) break;
        if ((held & ~TextSlotIndex) == (hash & ~TextSlotIndex)) {
            const std::uint64_t index = (held & TextSlotIndex) - 1;
            const TText &known = FTexts[index];
            if (std::string_view(FTextBytes).substr(known.Start, known.Size) == text) {
                added = false;
                return index;
            }
        }
    }
    const std::uint64_t index = FTexts.size();
    if (TextKeys + index >= KeyLimit) throw std::length_error("too many distinct candidates");
    FTexts.push_back(
        TText{FTextBytes.size(), 1, static_cast<std::uint32_t>(text.size()), readingId});
    FTextBytes += text;
    slots[slot] = (hash & ~TextSlotIndex) | (index + 1);
    // At three quarters full the table doubles.
    if (FTexts.size() * 4 > (FTextMask + 1) * 3) GrowTextSlots();
    added = true;
    return index;
}

void TFullRanking::GrowTextSlots() {
    const std::uint64_t count = FTextSlots ? 2 * (FTextMask + 1) : 1 << 10;
    const std::size_t bytes = count * sizeof(std::uint64_t);
    FTextSlots.reset();
    FTextSlots = {static_cast<std::uint64_t *>(Allocate(bytes)), std::free};
    std::memset(FTextSlots.get(), 0, bytes);
    FTextMask = count - 1;
    std::uint64_t *const slots = FTextSlots.get();
    for (std::uint64_t index = 0; index < FTexts.size(); ++index) {
        const TText &text = FTexts[index];
        const std::uint64_t hash = Mix(std::hash<std::string_view>{}(
            std::string_view(FTextBytes).substr(text.Start, text.Size)));
        std::uint64_t slot = hash & FTextMask;
        while (slots[slot] != 0)
            slot = (slot + 1) & FTextMask;
        slots[slot] = (hash & ~TextSlotIndex) | (index + 1);
    }
}

std::uint64_t TFullRanking::Size() const noexcept {
    std::uint64_t size = 0;
    for (const TGroup &group : FGroups)
        size += group.Distinct;
    return size;
}

void TFullRanking::Add(std::string_view number, std::uint16_t readingId, TRankGroup group,
                       std::uint64_t line, std::size_t file) {
    std::uint64_t key;
    if (ElevenDigitKey(number, key) && key % 10000 == readingId)
        AddNumber(number, key, group, line, file);
    else
        AddText(number, readingId, group, line, file);
}

void TFullRanking::AddNumber(std::string_view, std::uint64_t key, TRankGroup group,
                             std::uint64_t line, std::size_t file) {
    FAnyNumber = true;
    FIds[key % 10000] = true;
    AddKey(FGroups[static_cast<std::size_t>(group)], key, line, file);
}

[[gnu::noinline]] void TFullRanking::AddText(std::string_view number, std::uint16_t readingId,
                                             TRankGroup group, std::uint64_t line,
                                             std::size_t file) {
    bool added;
    const std::uint64_t index = TextIndex(number, readingId, added);
    if (!added) {
        ++FTexts[index].Count;
        return;
    }
    FIds[readingId] = true;
    AddKey(FGroups[static_cast<std::size_t>(group)], TextKeys + index, line, file);
}

inline void TFullRanking::AddKey(TGroup &group, std::uint64_t key, std::uint64_t line,
                                 std::size_t file) {
    if (group.Words.Size() == group.CollapseAt) CollapseEarly(group);
    if (group.File != file) {
        group.FileStarts.emplace_back(group.Words.Size(), file);
        group.File = file;
    }
    group.Words.Push(key << CountBits | 1);
    if (line < LongLine) {
        group.Lines.Push(static_cast<std::uint32_t>(line));
    } else {
        group.LongLines.push_back(line);
        group.Lines.Push(LongLine);
    }
    ++group.Parts[KeyHash(key) >> (64 - MostPartitionBits)];
}

[[gnu::noinline]] void TFullRanking::CollapseEarly(TGroup &group) {
    TScratch scratch;
    Collapse(group, scratch);
    Compact(group);
    if (group.Words.Size() == MaxPlaces) throw std::length_error("too many distinct candidates");
    // Until the group has doubled: however few repeats there are, collapsing stays linear.
    group.CollapseAt = std::min(MaxPlaces, std::max(group.CollapseAt, 2 * group.Words.Size()));
}

void TFullRanking::Count(TGroup &group, std::uint64_t place, std::uint64_t more) {
    std::uint64_t &word = group.Words[place];
    const std::uint64_t count = word & CountMask;
    std::uint64_t now = count + more;
    if (count == FCountAside) {
        now = group.LargeCounts[place] += more;
    } else if (now < FCountAside) {
        word += more;
    } else {
        group.LargeCounts[place] = now;
        word = (word & ~CountMask) | FCountAside;
    }
    group.MostCount = std::max(group.MostCount, now);
}

void TFullRanking::Collapse(TGroup &group, TScratch &scratch) {
    const std::uint64_t size = group.Words.Size();
    unsigned bits = 0;
    while (bits < MostPartitionBits && (size >> bits) > (std::uint64_t{1} << PartitionWordBits))
        ++bits;

    // Where each partition starts, from how many words (that are not repeats) fall in each: the
    // finest partitions taken together.
    std::vector<std::uint64_t> next((std::size_t{1} << bits) + 1, 0);
    for (std::size_t fine = 0; fine < group.Parts.size(); ++fine)
        next[(fine >> (MostPartitionBits - bits)) + 1] += group.Parts[fine];
    for (std::size_t p = 1; p < next.size(); ++p)
        next[p] += next[p - 1];
    const std::uint64_t moved = next.back();

    // The partitions a few at a time when they would not all fit in the room the scratch may
    // take: each stretch of them is one more pass over the words.
    const std::uint64_t room = std::max<std::uint64_t>(scratch.Most, 1);
    std::uint64_t repeats = 0;
    std::vector<std::uint64_t> cursor(next.size());
    for (std::size_t from = 0, parts = next.size() - 1; from < parts;) {
        std::size_t to = from + 1;
        while (to < parts && next[to + 1] - next[from] <= room)
            ++to;
        repeats += CollapseParts(group, scratch, bits, next, from, to, cursor);
        from = to;
    }
    group.Collapsed = size;
    group.Distinct = moved - repeats;
}

std::uint64_t TFullRanking::CollapseParts(TGroup &group, TScratch &scratch, unsigned bits,
                                          const std::vector<std::uint64_t> &next, std::size_t from,
                                          std::size_t to, std::vector<std::uint64_t> &cursor) {
    const std::uint64_t size = group.Words.Size();
    const auto partOf = [bits](std::uint64_t key) {
        return bits == 0 ? 0 : KeyHash(key) >> (64 - bits);
    };
    // Each key of these partitions with its place, by partition and in place order within one.
    // A key of another partition goes to the one word past them, without a branch: which
    // partition a key falls in is a coin toss.
    const std::uint64_t base = next[from], moved = next[to] - base;
    std::uint64_t *const words = scratch.Reserve(moved + 1);
    const std::uint64_t trash = moved;
    for (std::size_t p = 0; p + 1 < next.size(); ++p)
        cursor[p] = next[p] - base;
    const std::size_t first = from, count = to - from;
    for (std::uint64_t i = 0; i < size;) {
        const auto [run, length] = group.Words.Run(i, size);
        for (std::uint64_t k = 0; k < length; ++k)
            if (run[k] & CountMask) {
                const std::uint64_t key = run[k] >> CountBits;
                const std::size_t part = partOf(key);
                const std::uint64_t at = cursor[part];
                words[part - first < count ? at : trash] = key << CountBits | (i + k);
                cursor[part] = at + 1;
            }
        i += length;
    }

    // Repeats within each partition, by a table of the partition's first occurrences. A repeat
    // leaves a count of 0 at its place; a repeat came after its key's first word, so it is still
    // as it was added, with a count of 1. Those are added up per first word, and only after the
    // pass over the partition are they added to the words themselves: each is an access to
    // anywhere in the group, and independent of the others, memory can fetch many at once.
    std::uint64_t repeats = 0;
    for (std::size_t p = from; p < to; ++p) {
        const std::uint64_t first = next[p] - base, last = next[p + 1] - base,
                            length = last - first;
        if (length < 2) continue;
        unsigned tableBits = 4;
        while ((std::uint64_t{1} << tableBits) < 2 * length)
            ++tableBits;
        const std::uint64_t mask = (std::uint64_t{1} << tableBits) - 1;
        scratch.Table.assign(mask + 1, 0);
        scratch.Runs.assign(length, 0);
        std::uint32_t *const table = scratch.Table.data();
        std::uint32_t *const runs = scratch.Runs.data();
        bool any = false;
        for (std::uint64_t j = first; j < last; ++j) {
            const std::uint64_t key = words[j] >> CountBits;
            // The bits after those that chose the partition.
            for (std::uint64_t slot = (KeyHash(key) << bits) >> (64 - tableBits);;
                 slot = (slot + 1) & mask) {
                const std::uint32_t held = table[slot];
                if (held == 0) {
                    table[slot] = static_cast<std::uint32_t>(j - first + 1);
                    break;
                }
                if (words[first + held - 1] >> CountBits == key) {
                    ++runs[held - 1];
                    group.Words[words[j] & CountMask] = key << CountBits;
                    any = true;
                    break;
                }
            }
        }
        if (!any) continue;
        for (std::uint64_t k = 0; k < length; ++k) {
            if (runs[k] == 0) continue;
            const std::uint64_t word = words[first + k];
            Count(group, word & CountMask, runs[k]);
            group.Parts[KeyHash(word >> CountBits) >> (64 - MostPartitionBits)] -= runs[k];
            repeats += runs[k];
        }
    }
    return repeats;
}

void TFullRanking::Compact(TGroup &group) {
    const std::uint64_t size = group.Words.Size();
    std::unordered_map<std::uint64_t, std::uint64_t> largeCounts;
    std::size_t start = 0;
    std::uint64_t kept = 0, longFrom = 0, longTo = 0;
    for (std::uint64_t place = 0; place < size; ++place) {
        for (; start < group.FileStarts.size() && group.FileStarts[start].first == place; ++start)
            group.FileStarts[start].first = kept;
        const std::uint64_t word = group.Words[place];
        const std::uint32_t line = group.Lines[place];
        if ((word & CountMask) == 0) {
            longFrom += line == LongLine;
            continue;
        }
        if ((word & CountMask) == FCountAside)
            largeCounts.emplace(kept, group.LargeCounts.at(place));
        if (line == LongLine) group.LongLines[longTo++] = group.LongLines[longFrom++];
        group.Words[kept] = word;
        group.Lines[kept] = line;
        ++kept;
    }
    group.Words.Truncate(kept);
    group.Lines.Truncate(kept);
    group.LongLines.resize(longTo);
    group.LargeCounts = std::move(largeCounts);
    group.Collapsed = group.Distinct = kept;
}

void TFullRanking::Finish() {
    // The groups are collapsed apart from each other, so on threads of their own, the largest
    // first. Together the threads' scratch takes no more room than twice one thread's would (the
    // largest group's): each thread keeps one scratch of its share, whose pages are faulted in
    // once, and passes over a larger group's words more than once.
    std::vector<std::pair<std::uint64_t, TGroup *>> todo;
    for (TGroup &group : FGroups) {
        if (group.Collapsed == group.Words.Size()) continue;
        std::uint64_t words = 0;
        for (const std::uint32_t count : group.Parts)
            words += count;
        todo.emplace_back(words, &group);
    }
    std::sort(todo.begin(), todo.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    const std::size_t threads = std::min<std::size_t>(FFinishThreads, todo.size());
    // Twice the largest group's room, shared: each pass over a group's words costs time too.
    const std::uint64_t share =
        todo.empty() ? 0 : 2 * todo.front().first / std::max<std::size_t>(threads, 1) + 1;
    std::atomic<std::size_t> next{0};
    const auto collapse = [&] {
        TScratch scratch;
        scratch.Most = share;
        for (std::size_t i; (i = next.fetch_add(1)) < todo.size();) {
            scratch.Reserve(std::min(todo[i].first, share) + 1);
            Collapse(*todo[i].second, scratch);
        }
    };
    std::vector<std::thread> helpers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([&] {
            try {
                collapse();
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                failure = std::current_exception();
            }
        });
    try {
        collapse();
    } catch (...) {
        const std::lock_guard lock(failureMutex);
        failure = std::current_exception();
    }
    for (std::thread &helper : helpers)
        helper.join();
    if (failure) std::rethrow_exception(failure);
}

std::vector<TRowSpan> TFullRanking::Spans(std::uint64_t rows) const {
    for (const TGroup &group : FGroups)
        if (group.Collapsed < group.Words.Size())
            throw std::logic_error("TFullRanking::Spans before Finish");
    std::vector<TRowSpan> spans;
    std::uint64_t rank = 1;
    for (std::size_t g = 0; g < FGroups.size(); ++g) {
        const TGroup &group = FGroups[g];
        const std::uint64_t size = group.Words.Size();
        if (size == 0) continue;
        if (rows == AllRows) { // a group at a time, without a pass over it
            spans.push_back(TRowSpan{rank, g, 0, size, 0, 0});
            rank += group.Distinct;
            continue;
        }
        std::uint64_t inSpan = 0, longLines = 0;
        std::size_t start = 0;
        for (std::uint64_t place = 0; place < size; ++place) {
            if (place == 0 || inSpan == rows) {
                if (!spans.empty() && spans.back().Group == g) spans.back().End = place;
                while (start + 1 < group.FileStarts.size() &&
                       group.FileStarts[start + 1].first <= place)
                    ++start;
                spans.push_back(TRowSpan{rank, g, place, size, start, longLines});
                inSpan = 0;
            }
            longLines += group.Lines[place] == LongLine;
            if ((group.Words[place] & CountMask) != 0) {
                ++inSpan;
                ++rank;
            }
        }
    }
    return spans;
}

void TFullRanking::ForEachIn(const TRowSpan &span,
                             const std::function<void(const TRankedRow &)> &row) const {
    char digits[11] = {'1'};
    TRankedRow out{span.FirstRank - 1, {}, 0, 0, 0, 0, false};
    const TGroup &group = FGroups[span.Group];
    const std::uint64_t size = group.Words.Size();
    std::size_t start = span.Start;
    std::uint64_t longLine = span.LongLine;
    const auto nextStart = [&] {
        return start + 1 < group.FileStarts.size() ? group.FileStarts[start + 1].first : size;
    };
    std::uint64_t fileEnd = nextStart();
    // The words and the lines a chunk at a time: their chunks end at different places.
    const std::uint64_t *words = nullptr, *wordsEnd = nullptr;
    const std::uint32_t *lines = nullptr, *linesEnd = nullptr;
    for (std::uint64_t place = span.Begin; place < span.End; ++place, ++words, ++lines) {
        if (words == wordsEnd) {
            const auto [run, count] = group.Words.Run(place, size);
            words = run;
            wordsEnd = run + count;
        }
        if (lines == linesEnd) {
            const auto [run, count] = group.Lines.Run(place, size);
            lines = run;
            linesEnd = run + count;
        }
        const std::uint64_t word = *words;
        if (*lines == LongLine) ++longLine;
        if ((word & CountMask) == 0) continue;
        for (; place >= fileEnd; fileEnd = nextStart())
            ++start;
        out.File = group.FileStarts[start].second;
        out.Line = *lines == LongLine ? group.LongLines[longLine - 1] : *lines;
        ++out.Rank;
        const std::uint64_t key = word >> CountBits;
        if (key < TextKeys) {
            KeyDigits(key, digits + 1);
            out.Number = std::string_view(digits, 11);
            out.Count =
                (word & CountMask) == FCountAside ? group.LargeCounts.at(place) : word & CountMask;
            out.ReadingId = static_cast<std::uint16_t>(key % 10000);
            out.ByLastFour = true;
        } else {
            const TText &text = FTexts[key - TextKeys];
            out.Number = std::string_view(FTextBytes).substr(text.Start, text.Size);
            out.Count = text.Count;
            out.ReadingId = text.ReadingId;
            out.ByLastFour = false;
        }
        row(out);
    }
}

TRowsSummary TFullRanking::Summary(const std::function<void(std::string_view)> &number) const {
    TRowsSummary summary;
    summary.Rows = Size();
    summary.Ids.assign(FIds.begin(), FIds.end());
    summary.AnyByLastFour = FAnyNumber;
    if (summary.Rows > 0) summary.MostCount = 1;
    for (const TGroup &group : FGroups)
        summary.MostCount = std::max(summary.MostCount, group.MostCount);
    for (const TText &text : FTexts) {
        summary.MostCount = std::max(summary.MostCount, text.Count);
        number(std::string_view(FTextBytes).substr(text.Start, text.Size));
    }
    return summary;
}

void TTopRanking::Add(std::string_view number, std::uint16_t readingId, TRankGroup group,
                      std::uint64_t line, std::size_t file) {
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

void TTopRanking::ForEachIn(const TRowSpan &,
                            const std::function<void(const TRankedRow &)> &row) const {
    std::uint64_t rank = 0;
    for (const std::deque<TEntry> &group : FGroups)
        for (const TEntry &entry : group)
            row(TRankedRow{++rank, entry.Number, entry.Count, entry.ReadingId, entry.File,
                           entry.Line});
}
