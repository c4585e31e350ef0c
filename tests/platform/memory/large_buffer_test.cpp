#include "platform/memory/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#endif

using namespace kestro;

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool OwnMappings = true;
#else
constexpr bool OwnMappings = false;
#endif

// The blocks below a huge page come from the heap and leave its top free:
// given back, so that tests of the heap's growth after these find it as
// they would alone.
void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Blocks keep what is written at both ends; those of a huge page and more
// start on one and are counted as mapped until freed.
TEST(LargeBuffer, BlocksOfEverySizeHoldTheirBytesAndLargeOnesAreCountedUntilFreed)
{
    const std::size_t sizes[] = {0, 1, 4096, HugePage - 1, HugePage, 3 * HugePage + 5};
    for (const std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        const std::size_t before = largeBytesMapped();
        char* p = static_cast<char*>(largeAlloc(bytes));
        ASSERT_NE(p, nullptr);
        const std::size_t n = bytes ? bytes : 1;
        p[0] = 'a';
        p[n - 1] = 'z';
        std::memset(p + n / 2, 'm', n > 2 ? 1 : 0);
        EXPECT_EQ(p[0], n > 1 ? 'a' : 'z');
        EXPECT_EQ(p[n - 1], 'z');
        const bool large = bytes >= HugePage;
        if (large)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % HugePage, 0u);
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        EXPECT_EQ(largeBytesMapped() - before, large && OwnMappings ? rounded : 0u);
        largeFree(p);
        EXPECT_EQ(largeBytesMapped(), before);
    }
    largeFree(nullptr); // nothing to do
    trimHeap();
}

// A container grown through many sizes, across the huge-page bound, keeps
// every element, and gives all its blocks back.
TEST(LargeBuffer, AllocatorGrowsAVectorAcrossTheHugePageBound)
{
    const std::size_t before = largeBytesMapped();
    {
        std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> v;
        for (std::uint32_t i = 0; i < 3 * HugePage / sizeof(std::uint32_t); ++i)
            v.push_back(i * 7u);
        for (std::size_t i = 0; i < v.size(); i += 4099)
            ASSERT_EQ(v[i], std::uint32_t(i) * 7u);
        EXPECT_EQ(v.back(), std::uint32_t(v.size() - 1) * 7u);
        if (OwnMappings)
            EXPECT_GE(largeBytesMapped() - before, v.size() * sizeof(std::uint32_t));
    }
    EXPECT_EQ(largeBytesMapped(), before);
    trimHeap();
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)
long pageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A block of some hundred kilobytes or more is backed when it is made: its
// first fill takes no page fault, even on pages the heap had given back.
TEST(LargeBuffer, FreshBlocksAreFilledWithoutPageFaults)
{
    {
        // Kernels before the call existed back the pages on first write.
        void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const bool supported = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
        munmap(probe, 4096);
        if (!supported)
            GTEST_SKIP() << "the system cannot back pages ahead";
    }
    const std::size_t sizes[] = {std::size_t(64) << 10, std::size_t(700) << 10, HugePage + 12345};
    for (const std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        trimHeap();
        char* p = static_cast<char*>(largeAlloc(bytes));
        const long before = pageFaults();
        for (std::size_t i = 0; i < bytes; i += 4096)
            p[i] = char(i >> 12);
        p[bytes - 1] = 'z';
        // Another thread of the test program may take one meanwhile.
        EXPECT_LE(pageFaults() - before, 2);
        EXPECT_EQ(p[4096], char(1));
        largeFree(p);
    }
    trimHeap();
}
#endif

} // namespace
