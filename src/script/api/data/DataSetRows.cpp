/*
 * Stores a data set's cells row after row in fixed blocks of kBlockCells. Each cell holds its type
 * and either a number or a pointer to text copied into shared char16_t pieces. Values of other
 * types are kept whole in others_ and referenced by index. cell() recomputes the flat index from
 * row and column and rebuilds the Variant.
 */
#include "script/api/data/DataSetRows.h"

#include <cstring>

namespace kestro::api {

const char16_t* DataSetRows::keepText(const QString& s)
{
    const std::size_t n = std::size_t(s.size());
    char16_t* at;
    // Texts over a quarter of a piece get their own buffer. Shorter ones are carved from the open
    // piece; when one does not fit, a new piece starts and the old piece's remainder stays unused.
    if (n > kPieceChars / 4) {
        // a long text has a piece of its own; the open piece stays open
        pieces_.emplace_back(new char16_t[n]);
        at = pieces_.back().get();
    } else {
        if (n > room_) {
            pieces_.emplace_back(new char16_t[kPieceChars]);
            free_ = pieces_.back().get();
            room_ = kPieceChars;
        }
        at = free_;
        free_ += n;
        room_ -= n;
    }
    std::memcpy(at, s.utf16(), n * sizeof(char16_t));
    return at;
}

void DataSetRows::append(const Variant& v)
{
    // A new block starts each time count_ reaches a multiple of kBlockCells, so earlier cells
    // never move.
    if (count_ % kBlockCells == 0) blocks_.emplace_back(new Cell[kBlockCells]);
    Cell& c = blocks_.back()[count_ % kBlockCells];
    c.type = v.type();
    c.size = 0;
    switch (v.type()) {
    case Variant::Type::Empty: case Variant::Type::Null:
        c.i = 0;
        break;
    case Variant::Type::Int32: case Variant::Type::Int64: case Variant::Type::Bool: case Variant::Type::Currency:
        c.i = v.rawInt();
        break;
    case Variant::Type::Double: case Variant::Type::DateTime:
        c.d = v.rawDouble();
        break;
    case Variant::Type::String:
        if (v.rawString().size() <= qsizetype(UINT32_MAX)) {
            c.size = std::uint32_t(v.rawString().size());
            // an empty text stays apart from a null one
            c.text = c.size ? keepText(v.rawString()) : v.rawString().isNull() ? nullptr : u"";
            break;
        }
        [[fallthrough]];
    default:
        // Array serves only as a marker for cells kept in others_, including texts longer than a
        // 32-bit size can hold.
        c.type = Variant::Type::Array;   // marks a kept Variant
        c.index = others_.size();
        others_.push_back(v);
        break;
    }
    ++count_;
}

Variant DataSetRows::cell(int row, int column) const
{
    // Cells are row-major: with 3 columns, row 2 column 1 is cell 7.
    const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
    const Cell& c = blocks_[i / kBlockCells][i % kBlockCells];
    switch (c.type) {
    case Variant::Type::Empty: return Variant();
    case Variant::Type::Null: return Variant::null();
    case Variant::Type::Int32: return Variant(int(c.i));
    case Variant::Type::Int64: return Variant(c.i);
    case Variant::Type::Bool: return Variant(c.i != 0);
    case Variant::Type::Currency: return Variant::currencyFromScaled(c.i);
    case Variant::Type::Double: return Variant(c.d);
    case Variant::Type::DateTime: return Variant::dateTime(c.d);
    case Variant::Type::String: return Variant(QString(reinterpret_cast<const QChar*>(c.text), qsizetype(c.size)));
    default: return others_[c.index];
    }
}

} // namespace kestro::api
