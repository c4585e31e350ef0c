#include "platform/map/MarkerValues.h"

#include <bit>

namespace kestro::map {

void MarkerValueTable::reset(int columns)
{
    columns_ = columns;
    cells_.clear();     // keeps its memory
    chars_.resize(0);   // so does this, where clear() would free it
    others_.clear();
}

void MarkerValueTable::add(const Variant& v) { addCell(v); }

void MarkerValueTable::addCell(const Variant& v)
{
    using T = Variant::Type;
    Cell c;
    c.type = v.type();
    switch (c.type) {
    case T::Empty:
    case T::Null: break;
    case T::Int32:
    case T::Int64:
    case T::Currency:
    case T::Bool:
    case T::Object: c.bits = std::uint64_t(v.rawInt()); break;
    case T::Double:
    case T::DateTime: c.bits = std::bit_cast<std::uint64_t>(v.rawDouble()); break;
    case T::String: {
        const QString& s = v.rawString();
        c.bits = std::uint64_t(chars_.size());
        c.length = std::uint32_t(s.size());
        chars_.append(s);
        break;
    }
    case T::Bytes:
    case T::Array:
        c.bits = others_.size();
        others_.push_back(v);
        break;
    }
    cells_.append(c);
}

Variant MarkerValueTable::value(qsizetype row, int column) const
{
    using T = Variant::Type;
    const Cell& c = cells_.at(row * columns_ + column);
    switch (c.type) {
    case T::Empty: return Variant();
    case T::Null: return Variant::null();
    case T::Int32: return Variant(int(std::int64_t(c.bits)));
    case T::Int64: return Variant(std::int64_t(c.bits));
    case T::Currency: return Variant::currencyFromScaled(std::int64_t(c.bits));
    case T::Bool: return Variant(c.bits != 0);
    case T::Object: return Variant::object(std::uint32_t(c.bits));
    case T::Double: return Variant(std::bit_cast<double>(c.bits));
    case T::DateTime: return Variant::dateTime(std::bit_cast<double>(c.bits));
    case T::String: return Variant(chars_.mid(qsizetype(c.bits), qsizetype(c.length)));
    case T::Bytes:
    case T::Array: return others_[std::size_t(c.bits)];
    }
    return Variant();
}

std::shared_ptr<MarkerValueTable> MarkerValueTable::forLoad(std::shared_ptr<MarkerValueTable>& kept, int columns)
{
    // reused, its memory is already the process's: a reload touches no fresh pages
    if (!kept || kept.use_count() > 1) kept = std::make_shared<MarkerValueTable>();
    kept->reset(columns);
    return kept;
}

std::shared_ptr<MarkerValueTable> MarkerValueTable::rowCopy(const MarkerValueTable& from, qsizetype row)
{
    auto t = std::make_shared<MarkerValueTable>(from.columns_);
    for (int i = 0; i < from.columns_; ++i) t->addCell(from.value(row, i));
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
        table_ = std::make_shared<MarkerValueTable>();
    } else if (table_.use_count() > 1 || table_->rows() > 1) {
        table_ = MarkerValueTable::rowCopy(*table_, row_);
    }
    row_ = 0;
    ++table_->columns_;
    table_->addCell(v);
}

bool operator==(const MarkerValues& a, const VariantArray& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < b.size(); ++i)
        if (!(a.value(i) == b[i])) return false;
    return true;
}

} // namespace kestro::map
