#include "platform/memory/StartupHeap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define KESTRO_STARTUP_HEAP 1
#endif

namespace kestro {

StartupHeap::StartupHeap(std::size_t bytes)
{
#if defined(KESTRO_STARTUP_HEAP) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t piece = 64 * 1024; // below the size malloc maps on its own
    // Every growth of the heap from here on takes `bytes` more than it needs,
    // and a free keeps that much at the top instead of returning it.
    if (mallopt(M_TOP_PAD, int(bytes)) != 1)
        return;
    active_ = true;
    // Make the first such growth happen now, so that it can be advised
    // before anything touches it.
    char* const start = static_cast<char*>(sbrk(0));
    std::vector<void*> held;
    held.reserve(mallinfo2().keepcost / piece + 2); // what is left at the top, and one more
    while (held.size() < held.capacity() && static_cast<char*>(sbrk(0)) == start)
        held.push_back(std::malloc(piece));
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        std::free(*it);
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // only advice: failing changes nothing
#else
    (void)bytes;
#endif
}

void StartupHeap::end()
{
#if defined(KESTRO_STARTUP_HEAP)
    if (active_) {
        mallopt(M_TOP_PAD, 128 * 1024); // the usual margin
        // Setting the pad ended the heap's own raising of its thresholds,
        // which leaves them at 128 KiB for good: every block of that size or
        // more would be mapped and unmapped on its own, and every free that
        // leaves more than that at the top would give it back, each a system
        // call and on a busy machine a flush of every core's page tables. A
        // PDF page's two 10 MB buffers cost more than drawing the page so.
        // The thresholds are set where the heap's own raising stops.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
    active_ = false;
}

} // namespace kestro
