/*
 * Allocates memory that largeFree releases. A request of 2 MiB or more gets 2 MiB-aligned memory
 * and, on Linux, is advised for huge pages; a smaller one comes from malloc; a failure throws
 * bad_alloc.
 */
#include "platform/core/LargeBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestro {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
}

void* largeAlloc(std::size_t bytes)
{
    // A zero-byte request becomes one byte, so a null that malloc(0) may return is not mistaken
    // for running out of memory.
    if (bytes == 0)
        bytes = 1;
    void* p = nullptr;
    if (bytes >= HugePage) {
        // Rounds up to whole huge pages, which aligned_alloc needs as a multiple of the alignment:
        // 3 MiB becomes 4 MiB.
        const std::size_t rounded = (bytes + HugePage - 1) & ~(HugePage - 1);
        p = std::aligned_alloc(HugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE); // only advice: failing changes nothing
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void largeFree(void* p) noexcept
{
    std::free(p);
}

} // namespace kestro
