// Time of one reading, and of each message path, with the heap allocations each makes.
#include "reading/ReadNumber.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts heap allocations across the whole process through the replaced operator new, so Read can
// report them per call beside the time.
std::atomic<long> Allocations{0};
}

void *operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so a request for zero
    // bytes asks for one. Memory comes from malloc, so both deletes below must use free.
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void Read(benchmark::State &state, const char *typed) {
    const long before = Allocations.load();
    for (auto _ : state) {
        TReadingOutcome outcome = ReadNumber(typed);
        benchmark::DoNotOptimize(outcome);
    }
    // The rise in the counter over the loop divided by its iterations: 3000 allocations in 1000
    // readings show as 3.
    state.counters["allocs/read"] = benchmark::Counter(
        static_cast<double>(Allocations.load() - before) / static_cast<double>(state.iterations()));
}

BENCHMARK_CAPTURE(Read, reading, "13800005678");
BENCHMARK_CAPTURE(Read, wrong_format, "1380000567");
BENCHMARK_CAPTURE(Read, not_digits, "139********");
BENCHMARK_CAPTURE(Read, favoured, "13888888888");
BENCHMARK_CAPTURE(Read, index_zero, "13800000080");

} // namespace

BENCHMARK_MAIN();
