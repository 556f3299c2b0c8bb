// Large pages: an aligned block that the kernel is asked to back with them.
#include "tools/rank/LargePages.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

void *Allocate(std::size_t bytes, bool large) {
    void *p = nullptr;
#if defined(_WIN32) || defined(HAOMA_RANK_PLAIN_PAGES)
    // Windows' C library has no aligned_alloc (its aligned blocks need a free of their own).
    static_cast<void>(large);
    p = std::malloc(bytes);
#else
    if (large) {
        bytes = (bytes + LargePage - 1) / LargePage * LargePage;
        p = std::aligned_alloc(LargePage, bytes);
#ifdef MADV_HUGEPAGE
        if (p) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes);
    }
#endif
    if (!p) throw std::bad_alloc();
    return p;
}
