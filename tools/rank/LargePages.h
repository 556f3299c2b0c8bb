// Memory for the full ranking's large arrays on 2 MiB pages, where the system has them.
//
// The ranking passes through its words in order and scatters them to thousands of partitions at
// once; on 4 KiB pages both wait on the page tables. Measured by bench/rank/run --fast-paths
// (2027-01-03, 10 million lines, one run of 21 rounds, load 5-6): the whole CSV on one thread
// 0.504 s with them and 0.545 s without (1.08x), the table 0.515 s and 0.565 s (1.10x), the CSV
// on all cores 0.340 s and 0.354 s (1.04x, noisy). Windows gives them only with a privilege:
// there, plain blocks.
#pragma once

#include <cstddef>

/// The size of a large page.
inline constexpr std::size_t LargePage = std::size_t{2} << 20;

/// Room for bytes, on large pages when large (rounded up to them), freed by std::free; throws
/// std::bad_alloc when there is none.
void *Allocate(std::size_t bytes, bool large);
