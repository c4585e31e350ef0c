// The number columns' block: cells stay with their row and column through
// row inserts, removals, reordering, column removal and growth past the
// size where the block is taken in huge pages.

#include "platform/grid/NumberColumns.h"

#include <gtest/gtest.h>

#include <cmath>

using kestro::grid::NumberColumns;

namespace {

// Cell (slot, r) as written: slot * 1e6 + r.
double mark(int slot, int r) { return slot * 1e6 + r; }

void fill(NumberColumns& n, int rows)
{
    n.resize(rows);
    for (int s = 0; s < n.columnCount(); ++s)
        for (int r = 0; r < rows; ++r)
            n.column(s)[r] = mark(s, r);
}

} // namespace

TEST(NumberColumns, CellsKeepTheirPlaceThroughRowAndColumnChanges)
{
    NumberColumns n;
    n.addColumn();
    n.addColumn();
    fill(n, 5);
    n.insertEmpty(2);
    EXPECT_EQ(n.rowCount(), 6);
    EXPECT_TRUE(std::isnan(n.column(0)[2]) && std::isnan(n.column(1)[2]));
    EXPECT_EQ(n.column(1)[3], mark(1, 2));
    n.removeAt(0);
    EXPECT_EQ(n.column(0)[0], mark(0, 1));
    n.permute({4, 3, 2, 1, 0});
    EXPECT_EQ(n.column(1)[0], mark(1, 4));
    EXPECT_TRUE(std::isnan(n.column(0)[3]));
    // A column added to rows that exist starts empty; removing the first
    // moves the others down a slot with their cells.
    EXPECT_EQ(n.addColumn(), 2);
    EXPECT_TRUE(std::isnan(n.column(2)[4]));
    n.column(2)[4] = 7;
    n.removeColumn(0);
    EXPECT_EQ(n.columnCount(), 2);
    EXPECT_EQ(n.column(0)[0], mark(1, 4));
    EXPECT_EQ(n.column(1)[4], 7);
    n.resize(0);
    n.resize(3);
    EXPECT_TRUE(std::isnan(n.column(0)[2]) && std::isnan(n.column(1)[0]));
}

// Rows added in blocks, as a fill takes them, past the quarter megabyte where
// the block grows to whole huge pages: every cell written stays.
TEST(NumberColumns, GrowingInBlocksKeepsEveryCell)
{
    NumberColumns n;
    for (int s = 0; s < 3; ++s)
        n.addColumn();
    const int rows = 150000;
    for (int r = 0; r < rows; r += 1024) {
        n.resize(std::min(rows, r + 1024));
        for (int s = 0; s < 3; ++s)
            for (int i = r; i < n.rowCount(); ++i)
                n.column(s)[i] = mark(s, i);
    }
    n.resize(rows - 10);
    for (int s = 0; s < 3; ++s)
        for (int r : {0, 1023, 1024, 77777, rows - 11})
            EXPECT_EQ(n.column(s)[r], mark(s, r)) << s << " " << r;
}
