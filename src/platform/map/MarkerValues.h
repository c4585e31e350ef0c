#pragma once
// The values a marker keeps with its record, one per field it names. A
// record's markers come by the ten thousand with the same fields, so the
// markers of one load share a table of their values, kept compactly (see
// VariantCells), rather than holding a list of Variants each; a marker whose
// values change gets a table of its own.

#include "platform/core/Variant.h"
#include "platform/core/VariantCells.h"

#include <initializer_list>
#include <memory>

namespace kestro::map {

// Rows of values, every row as many as the table has columns.
class MarkerValueTable {
public:
    explicit MarkerValueTable(int columns = 0) : columns_(columns) {}

    int columns() const { return columns_; }
    qsizetype rows() const { return columns_ ? cells_.size() / columns_ : 0; }
    // Empties the table for rows of `columns` values; its memory stays.
    void reset(int columns);
    // Adds the next value of the last row, a new row after a full one.
    void add(const Variant& v);
    // The same for a text given in UTF-8.
    void addUtf8(const char* text, qsizetype bytes) { cells_.appendUtf8(text, bytes); }
    Variant value(qsizetype row, int column) const;

    // A table for a new load: the one kept from the last load when nothing
    // else holds it any more, else a new one; `kept` holds it afterwards.
    static std::shared_ptr<MarkerValueTable> forLoad(std::shared_ptr<MarkerValueTable>& kept, int columns);

private:
    friend class MarkerValues;
    // The one row left of a table holding only that row, its values copied.
    static std::shared_ptr<MarkerValueTable> rowCopy(const MarkerValueTable& from, qsizetype row);

    int columns_ = 0;
    VariantCells cells_;
};

class MarkerValues {
public:
    MarkerValues() = default;
    MarkerValues(std::initializer_list<Variant> values);
    MarkerValues(const VariantArray& values);
    // Row `row` of a table being filled by a load.
    MarkerValues(std::shared_ptr<MarkerValueTable> table, qsizetype row) : table_(std::move(table)), row_(row) {}

    qsizetype size() const { return table_ ? table_->columns() : 0; }
    bool isEmpty() const { return size() == 0; }
    // Empty past the end.
    Variant value(qsizetype i) const { return i >= 0 && i < size() ? table_->value(row_, int(i)) : Variant(); }
    Variant operator[](qsizetype i) const { return value(i); }
    VariantArray toArray() const;

    void append(const Variant& v);
    MarkerValues& operator<<(const Variant& v)
    {
        append(v);
        return *this;
    }
    void clear() { table_.reset(); row_ = 0; }

    friend bool operator==(const MarkerValues& a, const VariantArray& b);
    friend bool operator==(const MarkerValues& a, const MarkerValues& b) { return a == b.toArray(); }

private:
    std::shared_ptr<MarkerValueTable> table_;
    qsizetype row_ = 0;
};

} // namespace kestro::map
