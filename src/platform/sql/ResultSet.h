#pragma once
// Forward-only rows of one query. Values come as Variant:
//   integers  -> Int32 when the value fits, else Int64
//   reals     -> Double (MySQL DECIMAL too)
//   text      -> String
//   binary    -> Bytes (SQLite BLOB; MySQL columns of the binary character set)
//   NULL      -> Null
//   MySQL DATE/DATETIME/TIMESTAMP/TIME -> String as the server writes it
//     ("yyyy-mm-dd hh:nn:ss"), the same form SQLite databases store dates in.
// A result set keeps the native connection handle alive, so it stays
// readable after its Connection reconnects or closes.

#include "platform/core/Variant.h"
#include "platform/sql/Error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>
#include <memory>
#include <utility>

namespace kestro::sql {

// A cell as the database handed it over, for readers of many rows: nothing
// converted or copied. Other: any value read through value() (blobs, MySQL
// bits, unsigned integers past the signed range). A text stays valid until
// the row changes.
struct RawCell {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Other };
    Kind kind = Kind::Other;
    std::int64_t integer = 0;
    double real = 0;
    const char* utf8 = nullptr;
    qsizetype bytes = 0;

    static RawCell null() { return {Kind::Null}; }
    static RawCell of(std::int64_t v) { return {Kind::Integer, v}; }
    static RawCell of(double v) { return {Kind::Real, 0, v}; }
    static RawCell text(const char* p, qsizetype n) { return {Kind::Text, 0, 0, p, n}; }
};

// What each database's result set implements (private to the layer).
class ResultSource {
public:
    virtual ~ResultSource() = default;
    virtual bool next() = 0;
    virtual Variant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // Faster forms of value() for bulk reading; the defaults go through it.
    virtual QString text(int column) const { return value(column).toString(); }
    virtual bool integer(int column, std::int64_t& out) const
    {
        const Variant v = value(column);
        if (v.type() != Variant::Type::Int32 && v.type() != Variant::Type::Int64)
            return false;
        out = v.rawInt();
        return true;
    }
    virtual RawCell raw(int column) const
    {
        const Variant v = value(column);
        switch (v.type()) {
        case Variant::Type::Null: return RawCell::null();
        case Variant::Type::Int32:
        case Variant::Type::Int64: return RawCell::of(v.rawInt());
        case Variant::Type::Double: return RawCell::of(v.rawDouble());
        default: return {};
        }
    }

    QVector<QString> names;
    QVector<QString> declaredTypes;
};

class ResultSet {
public:
    ResultSet() = default; // no columns, no rows
    explicit ResultSet(std::unique_ptr<ResultSource> source)
        : src_(std::move(source)), columns_(src_ ? int(src_->names.size()) : 0) {}
    ResultSet(ResultSet&& o) noexcept
        : src_(std::move(o.src_)), columns_(std::exchange(o.columns_, 0)), onRow_(std::exchange(o.onRow_, false)) {}
    ResultSet& operator=(ResultSet&& o) noexcept
    {
        src_ = std::move(o.src_);
        columns_ = std::exchange(o.columns_, 0);
        onRow_ = std::exchange(o.onRow_, false);
        return *this;
    }
    ~ResultSet() = default;

    // Moves to the next row (the first one on the first call); false at the end.
    bool next() { return src_ && (onRow_ = src_->next()); }
    bool onRow() const noexcept { return onRow_; }

    int columnCount() const noexcept { return columns_; }
    const QString& columnName(int i) const;
    // SQLite: the declared type of the column (empty for expressions);
    // MySQL: the field type name ("INT", "BIGINT", "VARCHAR", "BLOB", ...).
    const QString& declaredType(int i) const;
    // -1 when there is no such column; compared ignoring case.
    int columnIndex(QStringView name) const;

    // Values of the current row; a bad index or no current row raises Error.
    Variant value(int i) const { check(i); return src_->value(i); }
    Variant value(QStringView name) const;
    bool isNull(int i) const { check(i); return src_->isNull(i); }
    // value(i).toString() without the Variant in between.
    QString text(int i) const { check(i); return src_->text(i); }
    // True with the value when the cell holds an integer; false, `out`
    // untouched, for any other value (NULL included): read that with value().
    bool integer(int i, std::int64_t& out) const { check(i); return src_->integer(i, out); }
    RawCell raw(int i) const { check(i); return src_->raw(i); }

private:
    void check(int i) const
    {
        if (!onRow_ || unsigned(i) >= unsigned(columns_))
            badAccess(i);
    }
    [[noreturn]] void badAccess(int i) const;

    std::unique_ptr<ResultSource> src_;
    int columns_ = 0;
    bool onRow_ = false;
};

} // namespace kestro::sql
