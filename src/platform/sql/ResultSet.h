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
    // The cell's bytes, UTF-8, when it holds text; valid until next().
    virtual bool utf8(int, QByteArrayView&) const { return false; }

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
    // True with the cell's UTF-8 bytes, valid until next(), when it holds
    // text the database gives as is; false for anything else: read that
    // with text(). Fills that keep texts in a buffer of their own read them
    // without a QString each.
    bool utf8(int i, QByteArrayView& out) const { check(i); return src_->utf8(i, out); }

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
