#include "platform/memory/StartupHeap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <vector>
#include <unistd.h>

namespace {

// The kernel's flags of the mapping holding `address` ("hg": advised for huge pages).
QByteArray mappingFlags(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
            const auto from = line.left(dash).toULongLong(nullptr, 16);
            const auto to = line.mid(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
            inside = a >= from && a < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

} // namespace

// How far the heap's break moves when the blocks at its top run out.
std::ptrdiff_t nextGrowth()
{
    char* const from = static_cast<char*>(sbrk(0));
    std::vector<void*> held;
    while (static_cast<char*>(sbrk(0)) == from && held.size() < 4096)
        held.push_back(std::malloc(64 * 1024));
    const std::ptrdiff_t grown = static_cast<char*>(sbrk(0)) - from;
    for (void* p : held)
        std::free(p);
    return grown;
}

TEST(StartupHeap, TakesItsReserveAtOnceInHugePagesUntilItsEnd)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is not glibc's own here";
#else
    constexpr std::ptrdiff_t reserve = std::ptrdiff_t(32) << 20;
    char* const before = static_cast<char*>(sbrk(0));
    kestro::StartupHeap heap(reserve);
    char* const top = static_cast<char*>(sbrk(0));
    EXPECT_GE(top - before, reserve - (std::ptrdiff_t(1) << 20)); // less what was free at the top
    EXPECT_TRUE(mappingFlags(top - 1).split(' ').contains("hg")) << mappingFlags(top - 1).constData();

    // Small blocks come from the reserve and work as any other.
    QList<char*> blocks;
    for (int i = 0; i < 4000; ++i) {
        blocks.append(static_cast<char*>(std::malloc(1000)));
        blocks.last()[999] = char(i);
    }
    for (int i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i][999], char(i));
    for (char* b : blocks)
        std::free(b);
    EXPECT_GE(nextGrowth(), reserve);

    // Once start-up is over the heap grows by what it needs.
    heap.end();
    EXPECT_LT(nextGrowth(), std::ptrdiff_t(1) << 20);
#endif
}
