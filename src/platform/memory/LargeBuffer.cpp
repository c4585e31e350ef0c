#include "platform/memory/LargeBuffer.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#if defined(__linux__)
#include <sys/mman.h>
#if !defined(__SANITIZE_ADDRESS__)
#define KESTRO_LARGE_MAPS 1
#endif
#endif

namespace kestro {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t Page = 4096;
// From this size on a block's pages are backed when it is made.
constexpr std::size_t BackFrom = std::size_t(64) << 10;

// The pages of a block that is about to be filled, backed in one call. Left
// to the first writes, each fresh page is a fault of its own, and in a
// virtual machine a fault can cost tens of microseconds: a fill of some
// hundred kilobytes paid milliseconds. Pages already backed stay as they
// are; where the system cannot do it, the writes back them as before.
void backPages(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Every page the block touches: those it shares with the heap's
    // neighbouring blocks are mapped too, and backing keeps what they hold.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = at & ~std::uintptr_t(Page - 1);
    const std::uintptr_t end = (at + bytes + Page - 1) & ~std::uintptr_t(Page - 1);
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

#if defined(KESTRO_LARGE_MAPS)
// Blocks of whole huge pages get a mapping of their own. Placed in the heap
// they shared 2 MiB ranges with other blocks, and a range that already has
// small pages (or the page table a trim leaves behind) takes every later
// touch as a 4 KiB fault: a grid of many rows then paid hundreds of them.
struct Maps {
    std::mutex lock;
    std::unordered_map<void*, std::size_t> sizes;
};
Maps& maps()
{
    static Maps* m = new Maps; // outlives every static that may free a block
    return *m;
}
std::atomic<std::size_t> mappedBytes{0};
std::atomic<std::size_t> heapTold{0};

// The heap raises the size from which it maps blocks on their own to that
// of each such block freed (and the free memory it keeps to twice that), and
// then serves arrays below it from memory it reuses. A block mapped here is
// told to it as the aligned block it used to take from the heap (its size and
// one huge page), once per new size: without that, every array of a few
// hundred kilobytes a load makes took fresh pages each time.
void tellHeap(std::size_t bytes)
{
    std::size_t told = heapTold.load(std::memory_order_relaxed);
    while (bytes > told)
        if (heapTold.compare_exchange_weak(told, bytes)) {
            void* volatile block = std::malloc(bytes); // volatile: the pair must not be left out
            std::free(block);
            return;
        }
}

void* mapHuge(std::size_t bytes)
{
    // A huge page more than asked for, so that an aligned start lies inside.
    const std::size_t span = bytes + HugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (base + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    if (start > base)
        munmap(raw, start - base);
    if (const std::uintptr_t end = base + span; end > start + bytes)
        munmap(reinterpret_cast<void*>(start + bytes), end - start - bytes);
    void* p = reinterpret_cast<void*>(start);
#if defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE); // only advice: failing changes nothing
#endif
    {
        Maps& m = maps();
        const std::lock_guard<std::mutex> hold(m.lock);
        m.sizes.emplace(p, bytes);
    }
    mappedBytes += bytes;
    return p;
}

bool unmapHuge(void* p)
{
    std::size_t bytes = 0;
    {
        Maps& m = maps();
        const std::lock_guard<std::mutex> hold(m.lock);
        const auto it = m.sizes.find(p);
        if (it == m.sizes.end())
            return false;
        bytes = it->second;
        m.sizes.erase(it);
    }
    munmap(p, bytes);
    mappedBytes -= bytes;
    tellHeap(bytes + HugePage);
    return true;
}
#endif
} // namespace

void* largeAlloc(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    void* p = nullptr;
    if (bytes >= HugePage) {
        const std::size_t rounded = (bytes + HugePage - 1) & ~(HugePage - 1);
#if defined(KESTRO_LARGE_MAPS)
        p = mapHuge(rounded);
#else
        p = std::aligned_alloc(HugePage, rounded);
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    if (bytes >= BackFrom)
        backPages(p, bytes);
    return p;
}

void largeFree(void* p) noexcept
{
    if (!p)
        return;
#if defined(KESTRO_LARGE_MAPS)
    // Small blocks come from malloc; only the mapped ones are in the table.
    if (reinterpret_cast<std::uintptr_t>(p) % HugePage == 0 && unmapHuge(p))
        return;
#endif
    std::free(p);
}

std::size_t largeBytesMapped() noexcept
{
#if defined(KESTRO_LARGE_MAPS)
    return mappedBytes.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

} // namespace kestro
