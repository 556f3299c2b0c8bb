// Block passes: a pool of threads, sharing one reading of each last-four value, over blocks that
// the calling thread reads, cuts and hands on in order. At most a few blocks per thread are in
// flight, so memory stays bounded whatever the input's size.
#include "tools/rank/BlockPasses.h"

#include "platform/text/AnsiString.h"
#include "tools/rank/Utf8Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

TReadCandidate ReadOtherCandidate(const TCandidate &candidate, TReadingCache &cache,
                                  std::string &scratch) {
    if (candidate.Cut) {
        // Shown as cut; still far too long for a number, so it reads as the whole would.
        scratch.assign(candidate.Text);
        scratch += "…";
        const std::uint16_t id = cache.Read(ToAnsi(Utf8ToUtf16(scratch)));
        return {scratch, TReadingCache::NoKey, id, cache.Group(id)};
    }
    const std::uint16_t id = cache.Read(ToAnsi(Utf8ToUtf16(candidate.Text)));
    return {candidate.Text, TReadingCache::NoKey, id, cache.Group(id)};
}

namespace {

/// The readings by last four digits, one for all the passes: a reading is a function of the value
/// alone, so a pass takes the group another pass has read, and the texts are held once whatever
/// the number of threads. Only the first reading of a value waits for a lock.
class TSharedReadings {
public:
    TSharedReadings() {
        for (auto &group : FGroups)
            group.store(Unread, std::memory_order_relaxed);
    }

    /// The group of typed, which own reads by its last four digits as id.
    TRankGroup Group(std::uint16_t id, std::string_view typed) {
        std::uint8_t group = FGroups[id].load(std::memory_order_acquire);
        if (group == Unread) {
            std::lock_guard lock(FMutex);
            group = static_cast<std::uint8_t>(FStore.Group(FStore.Read(typed)));
            FGroups[id].store(group, std::memory_order_release);
        }
        return static_cast<TRankGroup>(group);
    }

    /// Once no pass runs: the readings, with their texts.
    const TReadingCache &Store() const noexcept { return FStore; }

private:
    static constexpr std::uint8_t Unread = 0xFF;
    std::array<std::atomic<std::uint8_t>, 10000> FGroups;
    std::mutex FMutex;
    TReadingCache FStore;
};

/// Reads a candidate in a pass: by the shared readings when its last four digits read it, else by
/// the pass's own cache (which then only ever holds the few outcomes of other texts).
TReadCandidate ReadInPass(const TCandidate &candidate, TReadingCache &own, TSharedReadings &shared,
                          std::string &scratch) {
    std::uint64_t key;
    if (!candidate.Cut && candidate.Ascii && own.ByLastFour(candidate.Text, key)) {
        const auto id = static_cast<std::uint16_t>(key % 10000);
        return {candidate.Text, key, id, shared.Group(id, candidate.Text)};
    }
    return ReadCandidate(candidate, own, scratch);
}

/// What a pass found in one block, kept until it is handed on.
struct TBlock {
    enum TKind : std::uint8_t { Candidate, NotUtf8 };
    struct TFound {
        std::uint64_t Key;
        std::uint64_t Line;        // in the block, from 1
        std::uint32_t Start, Size; // of the text in Texts
        std::uint16_t Id;
        TRankGroup Group;
        TKind Kind;
    };

    std::vector<char> Bytes;
    std::size_t Size = 0;
    std::vector<TFound> Found;
    std::string Texts;
    std::uint64_t LineEnds = 0;
    std::exception_ptr Failure; // what the pass threw, to be thrown again where it is handed on
    bool Done = false;
};

/// One pass over a block: keeps what the rows may need, in the order the reader gives it.
class TBlockPass final {
public:
    TBlockPass(TBlock &block, TReadingCache &cache, TSharedReadings &shared, TRankGroup takes)
        : FBlock(block), FCache(cache), FShared(shared), FTakes(takes) {}

    void Candidate(const TCandidate &candidate) {
        const TReadCandidate read = ReadInPass(candidate, FCache, FShared, FScratch);
        if (read.Group > FTakes) return;
        Keep(read.Text, candidate.Line, TBlock::Candidate, read.Key, read.Id, read.Group);
    }
    void NotUtf8(const TNotUtf8 &piece) {
        Keep(piece.Bytes, piece.Line, TBlock::NotUtf8, 0, 0, TRankGroup::InputMessage);
    }

private:
    void Keep(std::string_view text, std::uint64_t line, TBlock::TKind kind, std::uint64_t key,
              std::uint16_t id, TRankGroup group) {
        FBlock.Found.push_back(
            TBlock::TFound{key, line, static_cast<std::uint32_t>(FBlock.Texts.size()),
                           static_cast<std::uint32_t>(text.size()), id, group, kind});
        FBlock.Texts += text;
    }

    TBlock &FBlock;
    TReadingCache &FCache;
    TSharedReadings &FShared;
    TRankGroup FTakes;
    std::string FScratch;
};

/// Where a block may end: just after the last line end, comma or semicolon, or 0 if none. Not
/// between the CR and LF of a CRLF: they end one line.
std::size_t CutAfter(const char *bytes, std::size_t size) {
    for (std::size_t i = size; i > 0; --i) {
        const char c = bytes[i - 1];
        if (c == '\n' || c == ',' || c == ';') return i;
        if (c == '\r' && i < size && bytes[i] != '\n') return i;
    }
    return 0;
}

/// Lines handed on with an offset: the rest of an input that the calling thread reads alone.
class TShiftedLines final {
public:
    TShiftedLines(IBlockSink &sink, TReadingCache &cache, std::uint64_t shift)
        : FSink(sink), FCache(cache), FShift(shift) {}
    void Candidate(const TCandidate &candidate) {
        FSink.Candidate(ReadCandidate(candidate, FCache, FScratch), candidate.Line + FShift);
    }
    void NotUtf8(const TNotUtf8 &piece) {
        FSink.NotUtf8(TNotUtf8{piece.Bytes, piece.Line + FShift});
    }

private:
    IBlockSink &FSink;
    TReadingCache &FCache;
    std::uint64_t FShift;
    std::string FScratch;
};

} // namespace

struct TBlockPasses::TState {
    std::size_t BlockBytes;
    std::mutex Mutex;
    std::condition_variable Work, Done;
    std::deque<TBlock *> Queue; // blocks waiting for a pass
    std::atomic<TRankGroup> Takes{TRankGroup::InputMessage};
    bool Stop = false;
    unsigned MostThreads = 1;
    TSharedReadings Shared;
    std::vector<std::unique_ptr<TReadingCache>> Caches; // one a thread, for texts read otherwise
    std::vector<std::thread> Threads;

    void StartThread() {
        Caches.push_back(std::make_unique<TReadingCache>());
        TReadingCache *const cache = Caches.back().get();
        Threads.emplace_back([this, cache] { Pass(*cache); });
    }

    void Pass(TReadingCache &cache) {
        for (;;) {
            TBlock *block;
            {
                std::unique_lock lock(Mutex);
                Work.wait(lock, [&] { return Stop || !Queue.empty(); });
                if (Queue.empty()) return;
                block = Queue.front();
                Queue.pop_front();
            }
            try {
                TBlockPass pass(*block, cache, Shared, Takes.load(std::memory_order_relaxed));
                TBasicCandidateReader<TBlockPass> reader(pass);
                reader.Feed(std::string_view(block->Bytes.data(), block->Size));
                reader.Finish();
                block->LineEnds = reader.Line() - 1;
            } catch (...) {
                block->Failure = std::current_exception();
            }
            {
                std::lock_guard lock(Mutex);
                block->Done = true;
            }
            Done.notify_all();
        }
    }
};

TBlockPasses::TBlockPasses(unsigned threads, std::size_t blockBytes)
    : F(std::make_unique<TState>()) {
    F->BlockBytes = std::max<std::size_t>(blockBytes, 1);
    threads = std::max(threads, 1u);
    F->MostThreads = threads;
}

TBlockPasses::~TBlockPasses() {
    {
        std::lock_guard lock(F->Mutex);
        F->Stop = true;
    }
    F->Work.notify_all();
    for (std::thread &thread : F->Threads)
        thread.join();
}

void TBlockPasses::AbsorbInto(TReadingCache &cache) const {
    cache.Absorb(F->Shared.Store());
    for (const auto &own : F->Caches)
        cache.Absorb(*own);
}

void TBlockPasses::Read(std::FILE *in, IBlockSink &sink, TReadingCache &cache) {
    // A block a thread in flight and two more: a thread finds the next waiting when it is done.
    // Their bytes are only taken when a block is first read into.
    const std::size_t inFlight = F->MostThreads + 2;
    std::vector<std::unique_ptr<TBlock>> blocks(inFlight);
    for (auto &block : blocks)
        block = std::make_unique<TBlock>();
    std::uint64_t given = 0; // bytes handed to the passes
    std::deque<TBlock *> flying, idle;
    for (auto &block : blocks)
        idle.push_back(block.get());

    F->Takes.store(sink.Takes(), std::memory_order_relaxed);
    std::vector<char> carry; // the bytes after the last cut
    std::uint64_t line = 1;  // the first line of the next block to hand on
    bool ended = false, alone = false;
    std::vector<char> rest; // what the calling thread reads alone, when it comes to that

    // Whatever is thrown, no pass is left with a block that is gone: those still waiting are
    // taken back, the others waited for.
    struct TDrain {
        TState &State;
        std::deque<TBlock *> &Flying;
        ~TDrain() {
            std::unique_lock lock(State.Mutex);
            for (TBlock *block : Flying) {
                const auto waiting = std::find(State.Queue.begin(), State.Queue.end(), block);
                if (waiting != State.Queue.end())
                    State.Queue.erase(waiting);
                else
                    State.Done.wait(lock, [&] { return block->Done; });
            }
        }
    } drain{*F, flying};
    const auto handOn = [&](TBlock &block) {
        if (block.Failure) std::rethrow_exception(block.Failure);
        for (const TBlock::TFound &found : block.Found) {
            const std::string_view text(block.Texts.data() + found.Start, found.Size);
            const std::uint64_t at = found.Line + line - 1;
            if (found.Kind == TBlock::NotUtf8)
                sink.NotUtf8(TNotUtf8{text, at});
            else
                sink.Candidate(TReadCandidate{text, found.Key, found.Id, found.Group}, at);
        }
        line += block.LineEnds;
        F->Takes.store(sink.Takes(), std::memory_order_relaxed);
        // Once the ranking takes few candidates, what the first blocks kept is let go.
        if (block.Found.capacity() > 4 * block.Found.size() + 1024) {
            std::vector<TBlock::TFound>().swap(block.Found);
            std::string().swap(block.Texts);
        }
    };

    while (!ended || !flying.empty()) {
        while (!ended && !idle.empty()) {
            TBlock &block = *idle.front();
            block.Bytes.resize(F->BlockBytes);
            std::copy(carry.begin(), carry.end(), block.Bytes.begin());
            const std::size_t want = F->BlockBytes - carry.size();
            const std::size_t got = std::fread(block.Bytes.data() + carry.size(), 1, want, in);
            std::size_t size = carry.size() + got;
            carry.clear();
            if (got < want) {
                ended = true; // the end, or an error the caller reports
            } else {
                const std::size_t cut = CutAfter(block.Bytes.data(), size);
                if (cut == 0) {
                    // Not one place to cut in a whole block: the rest goes through one reader.
                    rest.assign(block.Bytes.begin(),
                                block.Bytes.begin() + static_cast<std::ptrdiff_t>(size));
                    ended = alone = true;
                    break;
                }
                carry.assign(block.Bytes.begin() + static_cast<std::ptrdiff_t>(cut),
                             block.Bytes.begin() + static_cast<std::ptrdiff_t>(size));
                size = cut;
            }
            if (size == 0) break;
            // A thread for every two blocks of input, up to the most: a short input would not
            // repay starting many.
            if (F->Threads.size() < F->MostThreads &&
                given >= 2 * F->BlockBytes * F->Threads.size())
                F->StartThread();
            given += size;
            idle.pop_front();
            block.Size = size;
            block.Found.clear();
            block.Texts.clear();
            block.Done = false;
            block.Failure = nullptr;
            {
                std::lock_guard lock(F->Mutex);
                F->Queue.push_back(&block);
            }
            F->Work.notify_one();
            flying.push_back(&block);
        }
        if (flying.empty()) break;
        TBlock &first = *flying.front();
        {
            std::unique_lock lock(F->Mutex);
            F->Done.wait(lock, [&] { return first.Done; });
        }
        handOn(first);
        flying.pop_front();
        idle.push_back(&first);
    }

    if (!alone) return;
    TShiftedLines shifted(sink, cache, line - 1);
    TBasicCandidateReader<TShiftedLines> reader(shifted);
    reader.Feed(std::string_view(rest.data(), rest.size()));
    std::vector<char> piece(F->BlockBytes);
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), in)) > 0;)
        reader.Feed(std::string_view(piece.data(), n));
    reader.Finish();
}
