#pragma once
// The cells of a grid's number columns (numbers, dates and times, list
// items, check boxes) in one block, each column's rows side by side. A fill
// writes into few arrays and, once the block is large, into huge pages
// (LargeAllocator): a fresh 4 KiB page costs a fault, and a grid of many rows
// would otherwise touch thousands of them. An empty cell is NaN.

#include "platform/memory/LargeBuffer.h"

#include <QVector>

#include <cstddef>
#include <memory>

namespace kestro::grid {

// How the grid's large arrays grow: by half again, and from a quarter of a
// megabyte on to whole huge pages, so that the kernel can back them with few
// faults.
std::size_t grownBytes(std::size_t needed, std::size_t current);

class NumberColumns {
public:
    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // A new column of empty cells; its slot. Removing one moves the slots
    // above it down by one.
    int addColumn();
    void removeColumn(int slot);

    // A column's cells; valid until the rows or columns change.
    double* column(int slot) { return block_.get() + std::size_t(slot) * std::size_t(capacity_); }
    const double* column(int slot) const { return block_.get() + std::size_t(slot) * std::size_t(capacity_); }

    // New rows are empty; no rows frees the block.
    void resize(int rows);
    void reserve(int rows);
    void insertEmpty(int pos);
    void removeAt(int r);
    // Row i takes the cells of row order[i].
    void permute(const QVector<int>& order);

private:
    std::unique_ptr<double[], LargeFree> block_;
    int columns_ = 0;
    int rows_ = 0;
    int capacity_ = 0; // rows each column has room for
    // A block of `columns` columns with room for at least `rows` rows, the
    // cells kept.
    void rebuild(int columns, int rows);
};

} // namespace kestro::grid
