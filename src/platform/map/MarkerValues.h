#pragma once
// The values a marker keeps with its record, one per field it names. A
// record's markers come by the ten thousand with the same fields, so the
// markers of one load share a table of their values, kept compactly (see
// VariantCells), rather than holding a list of Variants each; a marker whose
// values change gets a table of its own.

#include "platform/core/Variant.h"
#include "platform/memory/VariantCells.h"

#include <initializer_list>
#include <utility>

namespace kestro::map {

class MarkerValueTable;

// A hold on a table of marker values, the table freed with the last hold.
// Counted without atomics: markers belong to their map, on the thread of
// the windows, and a load takes and a clear drops one hold per marker.
class MarkerTableRef {
public:
    MarkerTableRef() = default;
    MarkerTableRef(const MarkerTableRef& o) : table_(o.table_) { hold(); }
    MarkerTableRef(MarkerTableRef&& o) noexcept : table_(std::exchange(o.table_, nullptr)) {}
    MarkerTableRef& operator=(MarkerTableRef o) noexcept
    {
        std::swap(table_, o.table_);
        return *this;
    }
    ~MarkerTableRef() { drop(); }

    // A new empty table for rows of `columns` values.
    static MarkerTableRef make(int columns = 0);

    MarkerValueTable* get() const { return table_; }
    MarkerValueTable* operator->() const { return table_; }
    MarkerValueTable& operator*() const { return *table_; }
    explicit operator bool() const { return table_ != nullptr; }
    // How many hold the table (0 for none).
    long use_count() const;
    void reset() { MarkerTableRef().swap(*this); }
    void swap(MarkerTableRef& o) noexcept { std::swap(table_, o.table_); }

private:
    explicit MarkerTableRef(MarkerValueTable* t) : table_(t) { hold(); }
    inline void hold();
    inline void drop();
    MarkerValueTable* table_ = nullptr;
};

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
    // The same for a number and a yes/no.
    void addDouble(double v) { cells_.appendDouble(v); }
    void addBool(bool v) { cells_.appendBool(v); }
    Variant value(qsizetype row, int column) const;

    // A table for a new load: the one kept from the last load when nothing
    // else holds it any more, else a new one; `kept` holds it afterwards.
    static MarkerTableRef forLoad(MarkerTableRef& kept, int columns);

private:
    friend class MarkerValues;
    friend class MarkerTableRef;
    // The one row left of a table holding only that row, its values copied.
    static MarkerTableRef rowCopy(const MarkerValueTable& from, qsizetype row);

    int columns_ = 0;
    long holders_ = 0;
    VariantCells cells_;
};

void MarkerTableRef::hold()
{
    if (table_) ++table_->holders_;
}

void MarkerTableRef::drop()
{
    if (table_ && --table_->holders_ == 0) delete table_;
    table_ = nullptr;
}

class MarkerValues {
public:
    MarkerValues() = default;
    MarkerValues(std::initializer_list<Variant> values);
    MarkerValues(const VariantArray& values);
    // Row `row` of a table being filled by a load.
    MarkerValues(MarkerTableRef table, qsizetype row) : table_(std::move(table)), row_(row) {}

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
    MarkerTableRef table_;
    qsizetype row_ = 0;
};

} // namespace kestro::map
