/*
 * Runs statements against a MySQL or MariaDB server through the MariaDB client library. The
 * library is loaded by the first connect() and reached through a table of function pointers. A
 * Session owns the native handle and is shared by the connection and by every result set made from
 * it, so a result can still be read after close() or reconnect(). Statements without parameters go
 * through the text protocol. Statements with parameters are prepared, bound by BoundParams and
 * executed. Rows are always buffered on the client and read through TextSource or StmtSource,
 * whose cells are typed once per column by cellOf. All failures go through fail(), which records
 * lastError() before throwing.
 */
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqlText.h"
#include "platform/lazy/LazyLibrary.h"

#include <QFile>
#include <mysql.h>
#include <errmsg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <charconv>
#include <string>
#include <limits>
#include <vector>

namespace kestro::sql {

namespace {

// The client library's functions this file calls, opened by the first
// connection: every other call runs on a session that connection made.
#define KESTRO_MARIADB_FUNCTIONS(F) \
    F(mysql_affected_rows) F(mysql_close) F(mysql_errno) F(mysql_error) F(mysql_fetch_fields) \
    F(mysql_fetch_lengths) F(mysql_fetch_row) F(mysql_field_count) F(mysql_free_result) \
    F(mysql_get_ssl_cipher) F(mysql_init) F(mysql_insert_id) F(mysql_more_results) F(mysql_next_result) \
    F(mysql_num_fields) F(mysql_optionsv) F(mysql_ping) F(mysql_real_connect) F(mysql_real_query) \
    F(mysql_select_db) F(mysql_stmt_affected_rows) F(mysql_stmt_attr_set) F(mysql_stmt_bind_param) \
    F(mysql_stmt_bind_result) F(mysql_stmt_close) F(mysql_stmt_errno) F(mysql_stmt_error) \
    F(mysql_stmt_execute) F(mysql_stmt_fetch) F(mysql_stmt_fetch_column) F(mysql_stmt_field_count) \
    F(mysql_stmt_init) F(mysql_stmt_insert_id) F(mysql_stmt_prepare) F(mysql_stmt_result_metadata) \
    F(mysql_stmt_store_result) F(mysql_store_result)

// One pointer per function in the list, filled when clientLibrary() loads. Every call through
// client relies on connect() having loaded it first.
struct ClientFunctions {
    KESTRO_MARIADB_FUNCTIONS(KESTRO_LAZY_FIELD)
} client;

// The library object is made on the first call and kept for the process. Later calls return the
// same object whether or not it loaded.
LazyLibrary& clientLibrary()
{
    ClientFunctions& table = client;
    static LazyLibrary lib("mariadb", KESTRO_MARIADB_SONAME, {KESTRO_MARIADB_FUNCTIONS(KESTRO_LAZY_SYMBOL)});
    return lib;
}

} // namespace

// Shared through shared_ptr by the connection and each TextSource or StmtSource. The handle is
// closed only when the last of them lets go.
struct MariaDbConnection::Session {
    MYSQL* mysql = nullptr;
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { client.mysql_close(mysql); }
};

namespace {

using SessionPtr = std::shared_ptr<MariaDbConnection::Session>;

constexpr unsigned BinaryCharset = 63;

// How a column's cells turn into Variants.
enum class Cell : std::uint8_t { Int, UInt, Real, Decimal, Text, Bytes, Bit, Null };

// Fixes once per column how its cells are decoded. Only an unsigned BIGINT gets UInt, since every
// narrower unsigned integer still fits in int64. Dates and times are read as text. Every type not
// listed (strings, blobs, JSON, ENUM, SET) turns on the binary character set.
Cell cellOf(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_YEAR:
        return Cell::Int;
    case MYSQL_TYPE_LONGLONG:
        return (f.flags & UNSIGNED_FLAG) ? Cell::UInt : Cell::Int;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return Cell::Real;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return Cell::Decimal;
    case MYSQL_TYPE_BIT:
        return Cell::Bit;
    case MYSQL_TYPE_NULL:
        return Cell::Null;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return Cell::Text;
    case MYSQL_TYPE_GEOMETRY:
        return Cell::Bytes;
    default:
        return f.charsetnr == BinaryCharset ? Cell::Bytes : Cell::Text;
    }
}

// Gives the name stored in declaredTypes. Blobs and strings are told apart by the binary character
// set, and a STRING field reports ENUM or SET from its flags. Example: VAR_STRING with the binary
// set gives "VARBINARY".
QString typeNameOf(const MYSQL_FIELD& f)
{
    const bool binary = f.charsetnr == BinaryCharset;
    const char* name = "UNKNOWN";
    switch (f.type) {
    case MYSQL_TYPE_TINY: name = "TINYINT"; break;
    case MYSQL_TYPE_SHORT: name = "SMALLINT"; break;
    case MYSQL_TYPE_INT24: name = "MEDIUMINT"; break;
    case MYSQL_TYPE_LONG: name = "INT"; break;
    case MYSQL_TYPE_LONGLONG: name = "BIGINT"; break;
    case MYSQL_TYPE_YEAR: name = "YEAR"; break;
    case MYSQL_TYPE_FLOAT: name = "FLOAT"; break;
    case MYSQL_TYPE_DOUBLE: name = "DOUBLE"; break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: name = "DECIMAL"; break;
    case MYSQL_TYPE_BIT: name = "BIT"; break;
    case MYSQL_TYPE_NULL: name = "NULL"; break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: name = "DATE"; break;
    case MYSQL_TYPE_TIME: name = "TIME"; break;
    case MYSQL_TYPE_DATETIME: name = "DATETIME"; break;
    case MYSQL_TYPE_TIMESTAMP: name = "TIMESTAMP"; break;
    case MYSQL_TYPE_GEOMETRY: name = "GEOMETRY"; break;
    case MYSQL_TYPE_JSON: name = "JSON"; break;
    case MYSQL_TYPE_ENUM: name = "ENUM"; break;
    case MYSQL_TYPE_SET: name = "SET"; break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: name = binary ? "BLOB" : "TEXT"; break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING: name = binary ? "VARBINARY" : "VARCHAR"; break;
    case MYSQL_TYPE_STRING:
        name = (f.flags & ENUM_FLAG) ? "ENUM" : (f.flags & SET_FLAG) ? "SET" : binary ? "BINARY" : "CHAR";
        break;
    default: break;
    }
    return QString::fromLatin1(name);
}

// Narrows to a 32-bit Variant when the value fits. Example: 3000000000 stays 64-bit.
Variant intValue(std::int64_t v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(v));
    return Variant(v);
}

// Values up to the int64 maximum go through intValue. Example: 18446744073709551615 comes back as
// that string.
Variant unsignedValue(std::uint64_t v, const char* text, std::size_t len)
{
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return intValue(static_cast<std::int64_t>(v));
    // No unsigned 64-bit Variant: keep the digits rather than lose precision.
    return Variant(QString::fromLatin1(text, qsizetype(len)));
}

// Numbers come as text, and the library's parsers, generic over bases and
// forms, were the costliest step of reading a row of numbers. The plain forms
// the server writes are read here; anything else takes the library's way.

// Eight digits at p (the first in the lowest byte) into `out`; false when any
// is not a digit.
bool eightDigits(const char* p, std::uint64_t& out)
{
    // Only little-endian hosts keep the first character in the lowest byte. Elsewhere every call
    // returns false, so parseInteger always falls back to from_chars.
    if constexpr (std::endian::native != std::endian::little)
        return false;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // One test over the whole word fails unless all eight bytes are digit characters.
    if (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) != 0x3333333333333333)
        return false;
    v -= 0x3030303030303030;
    // Folds neighbouring digits into pairs, then the next statement folds pairs into the
    // eight-digit value with multiplies instead of a loop over bytes.
    v = v * 10 + (v >> 8);
    out = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
           (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
    return true;
}

// Up to 18 digits cannot overflow.
std::int64_t parseInteger(const char* p, std::size_t len)
{
    // Example: "-1234567890" has 10 digits. The first loop gives 12345678, the second appends 9
    // and 0, and the result is -1234567890.
    const char* const end = p + len;
    const bool negative = len > 0 && *p == '-';
    const char* c = p + std::size_t(negative);
    const std::size_t digits = std::size_t(end - c);
    std::uint64_t v = 0;
    // A value below 10^18 fits in int64, so the negation is exact. A 19th digit, an empty string
    // or a lone "-" goes to from_chars.
    bool plain = digits > 0 && digits <= 18;
    for (std::uint64_t eight = 0; plain && end - c >= 8; c += 8) {
        plain = eightDigits(c, eight);
        v = v * 100000000 + eight;
    }
    for (; plain && c != end; ++c) {
        // Unsigned wrap-around sends every non-digit above 9, so one comparison checks each
        // character.
        const unsigned d = unsigned(*c) - '0';
        plain = d <= 9;
        v = v * 10 + d;
    }
    // from_chars leaves other at 0 when the text is malformed or out of range, so such text reads
    // as 0.
    if (!plain) {
        std::int64_t other = 0;
        std::from_chars(p, p + len, other);
        return other;
    }
    return negative ? -std::int64_t(v) : std::int64_t(v);
}

// Up to 15 digits with a point and no exponent: the digits as an integer and
// the power of ten are exact doubles, and one division rounds correctly, so
// the value is the one the library would give.
double parseReal(const char* p, std::size_t len)
{
    // Example: "12.50" gives m 1250, 4 digits and 2 decimals, so 1250 / 100 = 12.5.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* const end = p + len;
    const bool negative = len > 0 && *p == '-';
    const char* c = p + std::size_t(negative);
    std::uint64_t m = 0;
    int digits = 0;
    int decimals = -1; // digits after the point; -1 before it
    // The loop stops once 16 digits are read, leaving c short of the end so the fallback takes
    // long mantissas.
    for (; c != end && digits <= 15; ++c) {
        const unsigned d = unsigned(*c) - '0';
        if (d <= 9) {
            m = m * 10 + d;
            ++digits;
            // Counts digits only after the point has been seen.
            decimals += decimals >= 0;
        } else if (*c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    // An exponent, a second point or any other character stops the loop early and also takes the
    // fallback.
    if (c != end || digits == 0 || digits > 15) {
        double other = 0;
        std::from_chars(p, p + len, other);
        return other;
    }
    double v = double(m);
    // Since decimals never exceeds digits, which is at most 15 here, the index stays within
    // kPowers. "12." leaves decimals at 0 and skips the division.
    if (decimals > 0)
        v /= kPowers[decimals];
    return negative ? -v : v;
}

// A cell as the text protocol sends it (also used for the text-like columns
// of prepared statements).
Variant decodeText(Cell cell, const char* p, std::size_t len)
{
    // Int, Real and Decimal use the fast parsers. Decimal becomes a double, so digits beyond
    // double precision are lost.
    switch (cell) {
    case Cell::Int:
        return intValue(parseInteger(p, len));
    case Cell::UInt: {
        std::uint64_t v = 0;
        std::from_chars(p, p + len, v);
        return unsignedValue(v, p, len);
    }
    case Cell::Real:
    case Cell::Decimal:
        return Variant(parseReal(p, len));
    case Cell::Text:
        return Variant(QString::fromUtf8(p, qsizetype(len)));
    case Cell::Bytes:
        return Variant(QByteArray(p, qsizetype(len)));
    case Cell::Bit: {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < len; ++i)
            v = (v << 8) | static_cast<unsigned char>(p[i]);
        return intValue(static_cast<std::int64_t>(v));
    }
    case Cell::Null:
        break;
    }
    return Variant::null();
}

// A cell as the text protocol sends it, unconverted where it is text.
RawCell rawText(Cell cell, const char* p, std::size_t len)
{
    // UInt, Bytes and Bit cells have no raw form here and yield a default-made RawCell.
    switch (cell) {
    case Cell::Int:
        return RawCell::of(parseInteger(p, len));
    case Cell::Real:
    case Cell::Decimal:
        return RawCell::of(parseReal(p, len));
    case Cell::Text:
        return RawCell::text(p, qsizetype(len));
    case Cell::Null:
        return RawCell::null();
    default:
        return {};
    }
}

// Fills names, declaredTypes and cells in column order, so index i means the same column in all
// three.
void describe(ResultSource& src, std::vector<Cell>& cells, const MYSQL_FIELD* fields, unsigned count)
{
    src.names.reserve(count);
    src.declaredTypes.reserve(count);
    cells.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        src.names.append(QString::fromUtf8(fields[i].name, fields[i].name_length));
        src.declaredTypes.append(typeNameOf(fields[i]));
        cells.push_back(cellOf(fields[i]));
    }
}

// Rows of a text-protocol query, buffered on the client (mysql_store_result),
// so the connection is free for other statements while they are read.
class TextSource final : public ResultSource {
public:
    // res comes from mysql_store_result, so all rows are already in client memory when the source
    // is made.
    TextSource(SessionPtr session, MYSQL_RES* res) : session_(std::move(session)), res_(res)
    {
        describe(*this, cells_, client.mysql_fetch_fields(res), client.mysql_num_fields(res));
    }
    ~TextSource() override { client.mysql_free_result(res_); }

    bool next() override
    {
        // A null row means the rows are done. lengths_ gives each cell's exact size, since binary
        // cells can hold zero bytes.
        row_ = client.mysql_fetch_row(res_);
        lengths_ = row_ ? client.mysql_fetch_lengths(res_) : nullptr;
        return row_ != nullptr;
    }
    Variant value(int i) const override
    {
        // Valid only after next() returned true, with i below the column count. A null pointer is
        // SQL NULL.
        const char* p = row_[i];
        return p ? decodeText(cells_[i], p, lengths_[i]) : Variant::null();
    }
    RawCell raw(int i) const override
    {
        const char* p = row_[i];
        return p ? rawText(cells_[i], p, lengths_[i]) : RawCell::null();
    }
    bool isNull(int i) const override { return row_[i] == nullptr; }

private:
    SessionPtr session_; // keeps the handle alive as long as the result
    MYSQL_RES* res_;
    std::vector<Cell> cells_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

// Builds the error from the statement handle rather than the session, because prepared-statement
// failures are reported there.
Error errorOf(MYSQL_STMT* stmt)
{
    return Error(int(client.mysql_stmt_errno(stmt)), QString::fromUtf8(client.mysql_stmt_error(stmt)));
}

// Lets StmtPtr close the statement on every path, including the throws in runPrepared.
struct StmtCloser {
    void operator()(MYSQL_STMT* s) const { client.mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// Rows of a prepared statement, buffered on the client.
class StmtSource final : public ResultSource {
public:
    // Binds one output slot per column. The binds point into the vectors below, so those vectors
    // are sized once here and never resized afterwards; only refetchTruncated grows a single
    // buffer, and it points the bind at it again.
    StmtSource(SessionPtr session, StmtPtr stmt, MYSQL_RES* meta)
        : session_(std::move(session)), stmt_(std::move(stmt))
    {
        const unsigned n = client.mysql_num_fields(meta);
        const MYSQL_FIELD* fields = client.mysql_fetch_fields(meta);
        describe(*this, cells_, fields, n);
        binds_.assign(n, MYSQL_BIND{});
        ints_.assign(n, 0);
        doubles_.assign(n, 0.0);
        buffers_.resize(n);
        lengths_.assign(n, 0);
        nulls_.assign(n, 0);
        errors_.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            MYSQL_BIND& b = binds_[i];
            b.length = &lengths_[i];
            b.is_null = &nulls_[i];
            b.error = &errors_[i];
            switch (cells_[i]) {
            case Cell::Int:
            case Cell::UInt:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints_[i];
                b.is_unsigned = cells_[i] == Cell::UInt;
                break;
            case Cell::Real:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &doubles_[i];
                break;
            default:
                // Text, dates and decimals come converted to text; binary as is.
                b.buffer_type = cells_[i] == Cell::Bytes || cells_[i] == Cell::Bit ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                // max_length is filled because query() sets STMT_ATTR_UPDATE_MAX_LENGTH before
                // storing the result. Example: a longest value of 10 gives a buffer of 64 + 1
                // bytes.
                buffers_[i].resize(qsizetype(std::max<unsigned long>(fields[i].max_length, 64)) + 1);
                b.buffer = buffers_[i].data();
                b.buffer_length = static_cast<unsigned long>(buffers_[i].size());
                break;
            }
        }
        if (client.mysql_stmt_bind_result(stmt_.get(), binds_.data()))
            throw errorOf(stmt_.get());
    }

    bool next() override
    {
        // 0 means a row was read, MYSQL_NO_DATA means the rows are done, 1 means an error, and
        // MYSQL_DATA_TRUNCATED means some column did not fit its buffer.
        const int rc = client.mysql_stmt_fetch(stmt_.get());
        if (rc == MYSQL_NO_DATA)
            return false;
        if (rc == 1)
            throw errorOf(stmt_.get());
        if (rc == MYSQL_DATA_TRUNCATED)
            refetchTruncated();
        return true;
    }
    Variant value(int i) const override
    {
        if (nulls_[i])
            return Variant::null();
        switch (cells_[i]) {
        case Cell::Int:
            return intValue(ints_[i]);
        case Cell::UInt: {
            // The slot holds the unsigned bits in a long long. The digits are needed only above
            // the int64 maximum.
            const auto v = static_cast<std::uint64_t>(ints_[i]);
            const std::string digits = std::to_string(v);
            return unsignedValue(v, digits.c_str(), digits.size());
        }
        case Cell::Real:
            return Variant(doubles_[i]);
        default:
            // Text-like, decimal, date, bytes and bit columns are decoded from the buffer with the
            // length the fetch reported.
            return decodeText(cells_[i], buffers_[i].constData(), lengths_[i]);
        }
    }
    RawCell raw(int i) const override
    {
        if (nulls_[i])
            return RawCell::null();
        switch (cells_[i]) {
        case Cell::Int:
            return RawCell::of(std::int64_t(ints_[i]));
        case Cell::Real:
            return RawCell::of(doubles_[i]);
        case Cell::UInt:
            return {};
        default:
            return rawText(cells_[i], buffers_[i].constData(), lengths_[i]);
        }
    }
    bool isNull(int i) const override { return nulls_[i] != 0; }

private:
    // A cell longer than its buffer: grow the buffer and read the cell again.
    void refetchTruncated()
    {
        // The library sets errors_[i] for a truncated column, and lengths_[i] holds its full
        // length. Integer and real columns have empty buffers and are skipped.
        for (unsigned i = 0; i < binds_.size(); ++i) {
            if (!errors_[i] || buffers_[i].isEmpty())
                continue;
            buffers_[i].resize(qsizetype(lengths_[i]) + 1);
            MYSQL_BIND& b = binds_[i];
            b.buffer = buffers_[i].data();
            b.buffer_length = static_cast<unsigned long>(buffers_[i].size());
            // Reads just this column of the current row again, into the grown buffer, from offset
            // 0.
            if (client.mysql_stmt_fetch_column(stmt_.get(), &b, i, 0))
                throw errorOf(stmt_.get());
        }
        // Binds again so that later fetches write into the grown buffers instead of the old ones.
        if (client.mysql_stmt_bind_result(stmt_.get(), binds_.data()))
            throw errorOf(stmt_.get());
    }

    SessionPtr session_;
    StmtPtr stmt_;
    std::vector<Cell> cells_;
    std::vector<MYSQL_BIND> binds_;
    std::vector<long long> ints_;
    std::vector<double> doubles_;
    std::vector<QByteArray> buffers_;
    std::vector<unsigned long> lengths_;
    std::vector<my_bool> nulls_;
    std::vector<my_bool> errors_;
};

// Parameter values in the form the client library sends them.
class BoundParams {
public:
    // pos.names has one entry per placeholder, in order. An empty name takes the next positional
    // value, and any other name is looked up. Example: names "", "x", "" take positional 0, the
    // value named x, then positional 1. Positional values beyond the placeholders are ignored.
    BoundParams(const PositionalSql& pos, const Params& params)
        : binds_(pos.names.size(), MYSQL_BIND{}), ints_(pos.names.size()), doubles_(pos.names.size()),
          texts_(pos.names.size())
    {
        qsizetype nextPositional = 0;
        for (qsizetype i = 0; i < pos.names.size(); ++i) {
            const QString& name = pos.names[i];
            const Variant* v = nullptr;
            if (name.isEmpty()) {
                if (nextPositional < params.positional().size())
                    v = &params.positional()[nextPositional];
                ++nextPositional;
            } else {
                v = params.find(name);
            }
            if (!v) {
                // nextPositional was already advanced, so the label is 1-based. A missing first ?
                // reports "?1".
                const QString label = name.isEmpty() ? QStringLiteral("?%1").arg(nextPositional) : u':' + name;
                throw Error(Error::LayerError, QStringLiteral("No value for the parameter %1").arg(label));
            }
            bind(size_t(i), *v);
        }
    }
    // The binds point into this object's vectors, so it must outlive mysql_stmt_execute.
    MYSQL_BIND* data() { return binds_.data(); }

private:
    // The bytes are kept in texts_ before the bind points at them, so the buffer lives as long as
    // the object.
    void bindText(size_t i, enum_field_types type, QByteArray text)
    {
        texts_[i] = std::move(text);
        binds_[i].buffer_type = type;
        binds_[i].buffer = texts_[i].data();
        binds_[i].buffer_length = static_cast<unsigned long>(texts_[i].size());
    }

    // Empty and Null both send NULL. Bool goes as a 64-bit integer. Currency, DateTime and String
    // go as text, and Bytes as a blob. Arrays and objects are rejected before anything is sent.
    void bind(size_t i, const Variant& v)
    {
        MYSQL_BIND& b = binds_[i];
        switch (v.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null:
            b.buffer_type = MYSQL_TYPE_NULL;
            break;
        case Variant::Type::Int32:
        case Variant::Type::Int64:
        case Variant::Type::Bool:
            ints_[i] = v.rawInt();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints_[i];
            break;
        case Variant::Type::Double:
            doubles_[i] = v.rawDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &doubles_[i];
            break;
        case Variant::Type::Currency:
            bindText(i, MYSQL_TYPE_NEWDECIMAL, detail::currencyText(v.rawInt()));
            break;
        case Variant::Type::String:
            bindText(i, MYSQL_TYPE_STRING, v.rawString().toUtf8());
            break;
        case Variant::Type::DateTime:
            bindText(i, MYSQL_TYPE_STRING, detail::dateTimeText(v.rawDouble()).toUtf8());
            break;
        case Variant::Type::Bytes:
            bindText(i, MYSQL_TYPE_BLOB, v.rawBytes());
            break;
        case Variant::Type::Array:
        case Variant::Type::Object:
            throw Error(Error::LayerError, QStringLiteral("A %1 value cannot be a statement parameter")
                                               .arg(QLatin1String(Variant::typeName(v.type()))));
        }
    }

    std::vector<MYSQL_BIND> binds_;
    std::vector<long long> ints_;
    std::vector<double> doubles_;
    std::vector<QByteArray> texts_;
};

} // namespace

MariaDbConnection::~MariaDbConnection()
{
    close();
}

// Drops the current session before storing the new parameters, which reconnect() and
// selectDatabase() later rely on.
void MariaDbConnection::open(const MySqlConnectParams& params)
{
    close();
    params_ = params;
    connect();
}

// Releasing session_ closes the handle only when no result set still holds it.
void MariaDbConnection::close()
{
    session_.reset();
    lastInsertId_.reset();
    lost_ = false;
}

void MariaDbConnection::connect()
{
    // Failing to load the library fails the connection with the library's own message.
    if (!clientLibrary().load())
        fail(CR_UNKNOWN_ERROR, QStringLiteral("MySQL needs the MariaDB client library: %1").arg(clientLibrary().errorText()));
    // The new session is kept apart until every check below passes. A throw drops it, which closes
    // its handle.
    auto session = std::make_shared<Session>();
    MYSQL* m = session->mysql = client.mysql_init(nullptr);
    if (!m)
        fail(CR_OUT_OF_MEMORY, QStringLiteral("Out of memory"));
    // utf8mb4 matches the UTF-8 encoding used for statement text and the fromUtf8 decoding of text
    // cells.
    client.mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    unsigned timeout = params_.connectTimeoutSeconds;
    client.mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    my_bool off = 0;
    client.mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off); // the caller decides when to reconnect
    // File names use the local 8-bit encoding for paths. The cipher name is Latin-1.
    const QByteArray ca = QFile::encodeName(params_.sslCa);
    const QByteArray cert = QFile::encodeName(params_.sslCert);
    const QByteArray key = QFile::encodeName(params_.sslKey);
    const QByteArray cipher = params_.sslCipher.toLatin1();
    my_bool on = 1;
    // the library checks the chain whenever it has a CA: the opt-out leaves it out
    if (!ca.isEmpty() && params_.verifyServerCert)
        client.mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
    if (!cert.isEmpty())
        client.mysql_optionsv(m, MYSQL_OPT_SSL_CERT, cert.constData());
    if (!key.isEmpty())
        client.mysql_optionsv(m, MYSQL_OPT_SSL_KEY, key.constData());
    if (!cipher.isEmpty())
        client.mysql_optionsv(m, MYSQL_OPT_SSL_CIPHER, cipher.constData());
    if ((!ca.isEmpty() || params_.requireTls) && params_.verifyServerCert) {
        // without a CA file the system's store decides
        client.mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    } else {
        // Asks for TLS; without verification the library falls back to a
        // plain connection when the server offers none.
        my_bool off = 0;
        client.mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off);
        client.mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    }

    const QByteArray host = params_.host.toUtf8();
    const QByteArray user = params_.user.toUtf8();
    const QByteArray password = params_.password.toUtf8();
    const QByteArray database = params_.database.toUtf8();
    const QByteArray socket = QFile::encodeName(params_.unixSocket);
    // The Unix socket is passed only for a local host. An empty host connects to localhost.
    const bool local = host.isEmpty() || host == "localhost";
    // CLIENT_FOUND_ROWS: changes() counts rows matched, as on SQLite, not only rows altered.
    if (!client.mysql_real_connect(m, host.isEmpty() ? "localhost" : host.constData(), user.constData(),
                            password.constData(), database.isEmpty() ? nullptr : database.constData(),
                            params_.port, local && !socket.isEmpty() ? socket.constData() : nullptr,
                            CLIENT_FOUND_ROWS)) {
        fail(int(client.mysql_errno(m)), QString::fromUtf8(client.mysql_error(m)));
    }
    // The enforce option in the unverified branch can still end in a plain connection, so TLS is
    // checked here on the finished session.
    if (params_.requireTls && !client.mysql_get_ssl_cipher(m))
        fail(CR_SSL_CONNECTION_ERROR, QStringLiteral("TLS is required, but the server does not offer it"));
    // Resets the insert id and change count, so lastInsertId() is empty until an INSERT on this
    // session.
    session_ = std::move(session);
    lastInsertId_.reset();
    changes_ = 0;
    lost_ = false;
    succeeded();
}

// Requires a session. It reads the error of the last call made on that handle.
void MariaDbConnection::failFromSession()
{
    MYSQL* m = session_->mysql;
    fail(int(client.mysql_errno(m)), QString::fromUtf8(client.mysql_error(m)));
}

namespace {

// A procedure call sends more results after the first (at least its status);
// read and drop them so the connection is ready for the next statement.
bool dropMoreResults(MYSQL* m)
{
    // mysql_next_result returns 0 when another result follows, -1 when none is left and a positive
    // value on error. Each further result set is freed unread.
    while (client.mysql_more_results(m)) {
        const int rc = client.mysql_next_result(m);
        if (rc > 0)
            return false;
        if (rc < 0)
            break;
        if (MYSQL_RES* res = client.mysql_store_result(m))
            client.mysql_free_result(res);
        else if (client.mysql_field_count(m) > 0)
            return false;
    }
    return true;
}

} // namespace

std::int64_t MariaDbConnection::executeText(const QByteArray& sql)
{
    MYSQL* m = session_->mysql;
    // Cleared first, so a failed statement leaves changes() at 0.
    changes_ = 0;
    if (client.mysql_real_query(m, sql.constData(), sql.size()))
        failFromSession();
    // A statement that returned rows has them read and discarded, and changes() stays 0.
    if (client.mysql_field_count(m) > 0) {
        MYSQL_RES* res = client.mysql_store_result(m);
        if (!res)
            failFromSession();
        client.mysql_free_result(res);
    } else {
        changes_ = static_cast<std::int64_t>(client.mysql_affected_rows(m));
        // An id of 0 means the statement made no AUTO_INCREMENT id, so the previous id is kept.
        if (const auto id = client.mysql_insert_id(m))
            lastInsertId_ = static_cast<std::int64_t>(id);
    }
    if (!dropMoreResults(m))
        failFromSession();
    succeeded();
    return changes_;
}

namespace {

// Prepares, binds and executes; the statement is then ready for its rows.
StmtPtr runPrepared(MYSQL* m, const QString& sql, const Params& params)
{
    // The statement text is rewritten with positional placeholders, and pos.names records which
    // value each one takes.
    const PositionalSql pos = toPositional(sql);
    StmtPtr stmt(client.mysql_stmt_init(m));
    if (!stmt)
        throw Error(int(client.mysql_errno(m)), QString::fromUtf8(client.mysql_error(m)));
    if (client.mysql_stmt_prepare(stmt.get(), pos.sql.constData(), static_cast<unsigned long>(pos.sql.size())))
        throw errorOf(stmt.get());
    // bound stays alive until the function returns, past mysql_stmt_execute, which reads its
    // buffers.
    BoundParams bound(pos, params);
    // Binding is skipped when the statement has no placeholders, so any values passed are then
    // ignored.
    if (!pos.names.isEmpty() && client.mysql_stmt_bind_param(stmt.get(), bound.data()))
        throw errorOf(stmt.get());
    if (client.mysql_stmt_execute(stmt.get()))
        throw errorOf(stmt.get());
    return stmt;
}

} // namespace

std::int64_t MariaDbConnection::executePrepared(const QString& sql, const Params& params)
{
    StmtPtr stmt;
    changes_ = 0;
    try {
        stmt = runPrepared(session_->mysql, sql, params);
        // Rows a statement returns are stored so the statement can be closed when stmt goes out of
        // scope.
        if (client.mysql_stmt_field_count(stmt.get()) > 0 && client.mysql_stmt_store_result(stmt.get()))
            throw errorOf(stmt.get());
    } catch (const Error& e) {
        // Raises again through fail() so that lastError() records failures thrown inside
        // runPrepared.
        fail(e.code(), e.message());
    }
    if (client.mysql_stmt_field_count(stmt.get()) == 0) {
        changes_ = static_cast<std::int64_t>(client.mysql_stmt_affected_rows(stmt.get()));
        // Same rule as the text protocol: an id of 0 keeps the previous lastInsertId().
        if (const auto id = client.mysql_stmt_insert_id(stmt.get()))
            lastInsertId_ = static_cast<std::int64_t>(id);
    }
    succeeded();
    return changes_;
}

std::int64_t MariaDbConnection::execute(const QString& sql, const Params& params)
{
    if (!session_)
        fail(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the MySQL server"));
    trace(sql);
    // Only an empty Params uses the text protocol. Any value at all sends the statement through a
    // prepared statement.
    if (params.isEmpty())
        return executeText(sql.toUtf8());
    return executePrepared(sql, params);
}

ResultSet MariaDbConnection::query(const QString& sql, const Params& params)
{
    if (!session_)
        fail(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the MySQL server"));
    trace(sql);
    MYSQL* m = session_->mysql;
    if (params.isEmpty()) {
        const QByteArray text = sql.toUtf8();
        if (client.mysql_real_query(m, text.constData(), text.size()))
            failFromSession();
        // A null result is either a statement without rows or a failure, told apart by the field
        // count.
        MYSQL_RES* res = client.mysql_store_result(m);
        if (!res) {
            if (client.mysql_field_count(m) > 0)
                failFromSession();
            if (!dropMoreResults(m))
                failFromSession();
            succeeded();
            return ResultSet(); // the statement returned no rows
        }
        if (!dropMoreResults(m)) {
            // Freed before failFromSession(), which throws and would otherwise leave the result
            // unreleased.
            client.mysql_free_result(res);
            failFromSession();
        }
        succeeded();
        // The source shares session_, so it keeps the handle open even if the connection later
        // closes or reconnects.
        return ResultSet(std::make_unique<TextSource>(session_, res));
    }
    try {
        StmtPtr stmt = runPrepared(m, sql, params);
        MYSQL_RES* meta = client.mysql_stmt_result_metadata(stmt.get());
        // No metadata means the statement returns no columns. The result is an empty ResultSet.
        if (!meta) {
            succeeded();
            return ResultSet();
        }
        // Frees the metadata on every exit, including throws. StmtSource reads it only in its
        // constructor.
        std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> metaGuard(meta, client.mysql_free_result);
        my_bool on = 1;
        // Column buffers are sized from the longest value.
        client.mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &on);
        if (client.mysql_stmt_store_result(stmt.get()))
            throw errorOf(stmt.get());
        auto source = std::make_unique<StmtSource>(session_, std::move(stmt), meta);
        succeeded();
        return ResultSet(std::move(source));
    } catch (const Error& e) {
        fail(e.code(), e.message());
    }
}

void MariaDbConnection::selectDatabase(const QString& name)
{
    if (!session_)
        fail(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the MySQL server"));
    if (client.mysql_select_db(session_->mysql, name.toUtf8().constData()))
        failFromSession();
    // Remembered so that reconnect() opens the same database.
    params_.database = name;
    succeeded();
}

QStringList MariaDbConnection::databaseNames()
{
    QStringList names;
    // Goes through query(), so tracing and error recording apply. Each name is the first column of
    // a row.
    ResultSet rs = query(QStringLiteral("SHOW DATABASES"));
    while (rs.next())
        names.append(rs.value(0).toString());
    return names;
}

bool MariaDbConnection::ping()
{
    // False without a session. Automatic reconnect is switched off in connect(), so a lost server
    // is only reported, not restored.
    return session_ && client.mysql_ping(session_->mysql) == 0;
}

void MariaDbConnection::reconnect()
{
    session_.reset();
    // connect() clears lost_ again when it succeeds, so lost_ stays true only when reconnecting
    // failed.
    lost_ = true;
    connect();
}

bool MariaDbConnection::inTransaction() const noexcept
{
    // Reads the status flags the server sent with its last reply, so no statement is sent.
    return session_ && (session_->mysql->server_status & SERVER_STATUS_IN_TRANS);
}

st_mysql* MariaDbConnection::handle() const noexcept
{
    // Null when not connected. The handle belongs to the session and must not be closed by the
    // caller.
    return session_ ? session_->mysql : nullptr;
}

bool MariaDbConnection::isEncrypted() const
{
    // A cipher name exists only when the session uses TLS.
    return session_ && client.mysql_get_ssl_cipher(session_->mysql) != nullptr;
}

} // namespace kestro::sql
