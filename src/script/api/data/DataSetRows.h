#pragma once
// The rows a data set keeps, compactly: 16 bytes a cell (its kind and a
// number, or where its text is), in blocks, and the texts side by side in
// large pieces; neither ever moves. A cell becomes a Variant again when it is read. Kept
// this way because a script's query may hold a whole table: a Variant a
// cell, each text in its own block, took five times the room and as many
// fresh pages to fill.

#include "platform/core/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestro::api {

class DataSetRows {
public:
    explicit DataSetRows(int columns = 0) : columns_(columns) {}

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // Adds one cell of the row being filled; endRow() after its last one.
    void append(const Variant& v);
    void endRow() { ++rows_; }
    Variant cell(int row, int column) const;

private:
    struct Cell {
        Variant::Type type;
        std::uint32_t size;   // of a text
        union {
            std::int64_t i;
            double d;
            const char16_t* text;
            std::uint64_t index;   // into others_
        };
    };
    static_assert(sizeof(Cell) == 16);
    const char16_t* keepText(const QString& s);

    static constexpr std::size_t kBlockCells = 4096;
    static constexpr std::size_t kPieceChars = 32 * 1024;

    int columns_;
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    std::size_t count_ = 0;   // cells
    int rows_ = 0;
    std::vector<std::unique_ptr<char16_t[]>> pieces_;
    char16_t* free_ = nullptr;
    std::size_t room_ = 0;          // characters left at free_
    std::vector<Variant> others_;   // bytes and the kinds no database gives
};

} // namespace kestro::api
