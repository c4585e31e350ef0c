/*
 * Holds a grid's number columns in one block, where column s starts at s times capacity_. Any
 * change of capacity or column count goes through rebuild, which allocates a fresh block, copies
 * the kept columns across and fills new columns with NaN. Row operations work in place within each
 * column, which is why they reserve room first. Pointers from column() go stale after any call
 * that rebuilds or frees the block.
 */
#include "platform/grid/NumberColumns.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace kestro::grid {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t FromHuge = std::size_t(256) << 10;
constexpr double Empty = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Example: needing 100 KiB when 80 KiB is held gives max(100, 120) = 120 KiB, which is below 256
// KiB and so is returned as is. Needing 300 KiB from nothing gives 300 KiB, which is rounded up to
// 2 MiB. The mask works only because HugePage is a power of two.
std::size_t grownBytes(std::size_t needed, std::size_t current)
{
    std::size_t bytes = std::max(needed, current + current / 2);
    if (bytes >= FromHuge)
        bytes = (bytes + HugePage - 1) & ~(HugePage - 1);
    return bytes;
}

void NumberColumns::rebuild(int columns, int rows)
{
    int capacity = rows;
    std::size_t bytes = 0;
    if (columns > 0 && rows > 0) {
        const std::size_t rowBytes = std::size_t(columns) * sizeof(double);
        // The half-again growth applies only when the column count stays the same. Adding a column
        // sizes the block from the rows alone.
        const std::size_t current = columns == columns_ ? std::size_t(capacity_) * rowBytes : 0;
        // The whole block is asked for, so that one of whole huge pages gets them.
        bytes = grownBytes(std::size_t(rows) * rowBytes, current);
        // The room a huge page adds beyond the request becomes spare rows. For example, 3 columns
        // are 24 bytes a row, so 20000 rows need 480000 bytes. That rounds up to 2097152 bytes,
        // which gives a capacity of 87381 rows.
        capacity = int(std::min<std::size_t>(bytes / rowBytes, std::numeric_limits<int>::max()));
    }
    std::unique_ptr<double[], LargeFree> block;
    if (bytes > 0) {
        block.reset(static_cast<double*>(largeAlloc(bytes)));
        const int kept = std::min(columns, columns_);
        // Each column moves to its new start at s times the new capacity. Only rows_ cells are
        // live, so only those are copied.
        for (int s = 0; s < kept; ++s)
            std::memcpy(block.get() + std::size_t(s) * std::size_t(capacity), column(s),
                        std::size_t(rows_) * sizeof(double));
        for (int s = kept; s < columns; ++s)
            std::fill_n(block.get() + std::size_t(s) * std::size_t(capacity), rows_, Empty);
    }
    block_ = std::move(block);
    columns_ = columns;
    capacity_ = capacity;
}

int NumberColumns::addColumn()
{
    // Passing the current capacity keeps the room already reserved for rows.
    rebuild(columns_ + 1, std::max(rows_, capacity_));
    return columns_ - 1;
}

void NumberColumns::removeColumn(int slot)
{
    if (slot < 0 || slot >= columns_)
        return;
    // Later columns shift down within the same block, and the capacity is unchanged.
    for (int s = slot; s + 1 < columns_; ++s)
        std::memcpy(column(s), column(s + 1), std::size_t(rows_) * sizeof(double));
    if (--columns_ == 0) {
        block_.reset();
        capacity_ = 0;
    }
}

void NumberColumns::reserve(int rows)
{
    if (rows > capacity_ && columns_ > 0)
        rebuild(columns_, rows);
}

void NumberColumns::resize(int rows)
{
    rows = std::max(rows, 0);
    if (rows == 0) {
        block_.reset();
        capacity_ = 0;
        rows_ = 0;
        return;
    }
    reserve(rows);
    if (rows > rows_)
        for (int s = 0; s < columns_; ++s)
            std::fill(column(s) + rows_, column(s) + rows, Empty);
    rows_ = rows;
}

void NumberColumns::insertEmpty(int pos)
{
    reserve(rows_ + 1);
    for (int s = 0; s < columns_; ++s) {
        double* c = column(s);
        // pos is expected to lie in [0, rows_]. The reserve above leaves room for the tail to move
        // up by one row.
        std::memmove(c + pos + 1, c + pos, std::size_t(rows_ - pos) * sizeof(double));
        c[pos] = Empty;
    }
    ++rows_;
}

void NumberColumns::removeAt(int r)
{
    for (int s = 0; s < columns_; ++s) {
        double* c = column(s);
        // r is expected to lie in [0, rows_).
        std::memmove(c + r, c + r + 1, std::size_t(rows_ - r - 1) * sizeof(double));
    }
    --rows_;
}

void NumberColumns::permute(const QVector<int>& order)
{
    // Reading and writing the same column would overwrite cells before they are read, so each
    // column goes through a scratch copy. order needs rows_ entries, each a valid row.
    std::vector<double> out(static_cast<std::size_t>(rows_));
    for (int s = 0; s < columns_; ++s) {
        const double* c = column(s);
        for (int i = 0; i < rows_; ++i)
            out[std::size_t(i)] = c[order[i]];
        std::copy(out.begin(), out.end(), column(s));
    }
}

} // namespace kestro::grid
