#pragma once
// The rows a data set keeps, compactly (see VariantCells): a script's query
// may hold a whole table.

#include "platform/memory/VariantCells.h"

namespace kestro::api {

class DataSetRows {
public:
    explicit DataSetRows(int columns = 0) : columns_(columns) {}

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // Adds one cell of the row being filled; endRow() after its last one.
    void append(const Variant& v) { cells_.append(v); }
    void appendUtf8(const char* utf8, qsizetype bytes) { cells_.appendUtf8(utf8, bytes); }
    void endRow() { ++rows_; }
    Variant cell(int row, int column) const { return cells_.at(qsizetype(row) * columns_ + column); }

private:
    int columns_;
    int rows_ = 0;
    VariantCells cells_;
};

} // namespace kestro::api
