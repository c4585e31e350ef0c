/*
 * Fills and reads the value tables that markers share, one marker's values being one row. A load
 * takes a table from forLoad and adds cells row after row; appending to one marker's values first
 * gives it a table of its own, holding only its row, when the table is shared or has other rows.
 */
#include "platform/map/MarkerValues.h"

namespace kestro::map {

void MarkerValueTable::reset(int columns)
{
    columns_ = columns;
    cells_.clear(); // keeps its memory
}

void MarkerValueTable::add(const Variant& v) { cells_.append(v); }

// Cells lie row after row: with 3 columns, row 2 column 1 is cell 7.
Variant MarkerValueTable::value(qsizetype row, int column) const { return cells_.at(row * columns_ + column); }

MarkerTableRef MarkerTableRef::make(int columns) { return MarkerTableRef(new MarkerValueTable(columns)); }

long MarkerTableRef::use_count() const { return table_ ? table_->holders_ : 0; }

MarkerTableRef MarkerValueTable::forLoad(MarkerTableRef& kept, int columns)
{
    // reused, its memory is already the process's: a reload touches no fresh pages
    if (!kept || kept.use_count() > 1) kept = MarkerTableRef::make();
    kept->reset(columns);
    return kept;
}

MarkerTableRef MarkerValueTable::rowCopy(const MarkerValueTable& from, qsizetype row)
{
    MarkerTableRef t = MarkerTableRef::make(from.columns_);
    for (int i = 0; i < from.columns_; ++i) t->cells_.append(from.value(row, i));
    return t;
}

MarkerValues::MarkerValues(std::initializer_list<Variant> values)
{
    for (const Variant& v : values) append(v);
}

MarkerValues::MarkerValues(const VariantArray& values)
{
    for (const Variant& v : values) append(v);
}

VariantArray MarkerValues::toArray() const
{
    VariantArray out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out << value(i);
    return out;
}

void MarkerValues::append(const Variant& v)
{
    // a table shared with other markers, or one of several rows, is not
    // this marker's to change
    if (!table_) {
        table_ = MarkerTableRef::make();
    } else if (table_.use_count() > 1 || table_->rows() > 1) {
        table_ = MarkerValueTable::rowCopy(*table_, row_);
    }
    // The new or copied table holds this marker's values as its only row.
    row_ = 0;
    // Each appended value widens that single row by one column.
    ++table_->columns_;
    table_->cells_.append(v);
}

// Compares value by value, so equal values in different tables compare equal.
bool operator==(const MarkerValues& a, const VariantArray& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < b.size(); ++i)
        if (!(a.value(i) == b[i])) return false;
    return true;
}

} // namespace kestro::map
