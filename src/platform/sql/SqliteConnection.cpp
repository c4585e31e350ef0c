#include "platform/sql/SqliteConnection.h"
#include "platform/sql/SqlText.h"

#include <QFile>
#include <QStringEncoder>
#include <sqlite3.h>
#include <limits>
#include <utility>
#include <vector>

namespace kestro::sql {

namespace {

Variant intValue(sqlite3_int64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(v));
    return Variant(static_cast<std::int64_t>(v));
}

Error errorOf(sqlite3* db)
{
    return Error(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

class SqliteSource final : public ResultSource {
public:
    // `pending` is the result of the step query() already took.
    SqliteSource(sqlite3_stmt* stmt, int pending) : stmt_(stmt), pending_(pending)
    {
        const int n = sqlite3_column_count(stmt);
        names.reserve(n);
        declaredTypes.reserve(n);
        for (int i = 0; i < n; ++i) {
            names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            declaredTypes.append(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        }
    }
    ~SqliteSource() override { sqlite3_finalize(stmt_); }

    bool next() override
    {
        int rc;
        if (pending_ != 0) {
            rc = pending_;
            pending_ = 0;
        } else if (done_) {
            return false;
        } else {
            rc = sqlite3_step(stmt_);
        }
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        if (rc != SQLITE_DONE)
            throw errorOf(sqlite3_db_handle(stmt_));
        return false;
    }

    Variant value(int i) const override
    {
        // One column lookup instead of one per call below; the connection is
        // used by one thread only, so the unlocked value is safe to read.
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return intValue(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return Variant(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return Variant(QString::fromUtf8(p, sqlite3_value_bytes(v)));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            return Variant(QByteArray(p, sqlite3_value_bytes(v)));
        }
        default:
            return Variant::null();
        }
    }

    bool isNull(int i) const override { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

    QString text(int i) const override
    {
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        if (sqlite3_value_type(v) != SQLITE_TEXT)
            return value(i).toString();
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(p, sqlite3_value_bytes(v));
    }

    bool integer(int i, std::int64_t& out) const override
    {
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        if (sqlite3_value_type(v) != SQLITE_INTEGER)
            return false;
        out = sqlite3_value_int64(v);
        return true;
    }

    RawCell raw(int i) const override
    {
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return RawCell::of(std::int64_t(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return RawCell::of(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return RawCell::text(p, sqlite3_value_bytes(v));
        }
        case SQLITE_NULL:
            return RawCell::null();
        default:
            return {};
        }
    }

private:
    sqlite3_stmt* stmt_;
    int pending_;
    bool done_ = false;
};

} // namespace

struct SqliteConnection::Prepared {
    sqlite3_stmt* stmt = nullptr;
    Prepared() = default;
    Prepared(Prepared&& o) noexcept : stmt(std::exchange(o.stmt, nullptr)) {}
    Prepared& operator=(Prepared&& o) noexcept
    {
        if (this != &o) {
            sqlite3_finalize(stmt);
            stmt = std::exchange(o.stmt, nullptr);
        }
        return *this;
    }
    ~Prepared() { sqlite3_finalize(stmt); }
    sqlite3_stmt* release() { return std::exchange(stmt, nullptr); }
};

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString& path, OpenMode mode)
{
    close();
    int flags = SQLITE_OPEN_READONLY;
    if (mode == OpenMode::ReadWrite)
        flags = SQLITE_OPEN_READWRITE;
    else if (mode == OpenMode::ReadWriteCreate)
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A connection belongs to one thread: no per-call locking inside the library.
    flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        fail(code, text + QStringLiteral(": ") + path);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program holding a write lock makes us wait a little instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // Every search of a list and every count a script makes reads the whole
    // table again; the library's own cache (2 MB) holds less than a table of
    // 100,000 records, so each read went back to the system page by page.
    // 32 MiB at most, taken as pages are read.
    sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    db_ = db;
    fileName_ = path;
    changes_ = 0;
    succeeded();
}

void SqliteConnection::close()
{
    if (!db_)
        return;
    sqlite3_finalize(std::exchange(keptStmt_, nullptr));
    keptSql_.clear();
    // Deferred until open result sets are finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteConnection::failFromDb(int rc)
{
    const Error e = errorOf(db_);
    fail(e.code() ? e.code() : rc, e.message());
}

namespace {

void bindValue(sqlite3_stmt* stmt, int index, const Variant& v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case Variant::Type::Int32:
    case Variant::Type::Int64:
    case Variant::Type::Bool:
        rc = sqlite3_bind_int64(stmt, index, v.rawInt());
        break;
    case Variant::Type::Double:
        rc = sqlite3_bind_double(stmt, index, v.rawDouble());
        break;
    case Variant::Type::Currency:
        rc = sqlite3_bind_double(stmt, index, static_cast<double>(v.rawInt()) / 10000.0);
        break;
    case Variant::Type::String: {
        // Bound as UTF-8, the form the database keeps, through one reused
        // buffer: an import binds several texts per line, and the library's
        // own conversion from UTF-16 is slow. Never a null pointer, so a null
        // QString still binds as text, not NULL.
        thread_local std::vector<char> utf8;
        const QString& s = v.rawString();
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        utf8.resize(std::size_t(encoder.requiredSpace(s.size())) + 1);
        const char* end = encoder.appendToBuffer(utf8.data(), s);
        rc = sqlite3_bind_text64(stmt, index, utf8.data(), sqlite3_uint64(end - utf8.data()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Variant::Type::DateTime: {
        const QByteArray text = detail::dateTimeText(v.rawDouble()).toUtf8();
        rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Bytes: {
        const QByteArray& b = v.rawBytes();
        // An empty blob stays an empty blob (a null pointer would bind NULL).
        rc = b.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                         : sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Array:
    case Variant::Type::Object:
        throw Error(Error::LayerError, QStringLiteral("A %1 value cannot be a statement parameter")
                                           .arg(QLatin1String(Variant::typeName(v.type()))));
    }
    if (rc != SQLITE_OK)
        throw errorOf(sqlite3_db_handle(stmt));
}

void bindParams(sqlite3_stmt* stmt, const Params& params)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    int nextPositional = 0;
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        const Variant* v = nullptr;
        int at = 0;
        const bool positional = !raw || raw[0] == '?';
        if (positional) {
            // "?" takes the next value; "?NNN" the NNN-th.
            at = raw && raw[1] ? std::atoi(raw + 1) - 1 : nextPositional;
            nextPositional = at + 1;
            if (at >= 0 && at < params.positional().size())
                v = &params.positional()[at];
        } else {
            v = params.find(QStringView(QString::fromUtf8(raw)).mid(1));
        }
        // The label is spelled out only for the error: a statement may run
        // for many rows.
        if (!v)
            throw Error(Error::LayerError, QStringLiteral("No value for the parameter %1")
                                               .arg(positional ? QStringLiteral("?%1").arg(at + 1)
                                                               : QString::fromUtf8(raw)));
        bindValue(stmt, i, *v);
    }
}

} // namespace

SqliteConnection::Prepared SqliteConnection::prepare(const QString& sql, const Params& params)
{
    if (!db_)
        fail(Error::LayerError, QStringLiteral("The database is not open"));
    trace(sql);
    const QByteArray utf8 = sql.toUtf8();
    Prepared p;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &p.stmt, &tail);
    if (rc != SQLITE_OK)
        failFromDb(rc);
    // SQLite ends the text at a NUL: the part before it would run alone.
    if (tail && tail < utf8.constData() + utf8.size() && !*tail)
        fail(Error::LayerError, QStringLiteral("The statement holds a NUL character"));
    if (tail && *tail) {
        // Running only the first of several statements would report the rest
        // as done; refuse instead. Blanks and comments after it are fine.
        sqlite3_stmt* more = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, int(utf8.constData() + utf8.size() - tail), &more, nullptr);
        sqlite3_finalize(more);
        if (rc != SQLITE_OK)
            failFromDb(rc);
        if (more)
            fail(Error::LayerError, QStringLiteral("Only one statement can run at a time"));
    }
    if (p.stmt) {
        try {
            bindParams(p.stmt, params);
        } catch (const Error& e) {
            fail(e.code(), e.message());
        }
    }
    return p;
}

std::int64_t SqliteConnection::execute(const QString& sql, const Params& params)
{
    changes_ = 0;
    // The statement run last stays prepared: an import or a script's loop
    // runs one statement with new values many times.
    Prepared fresh;
    sqlite3_stmt* stmt = keptStmt_;
    if (stmt && sql == keptSql_) {
        trace(sql);
        // bindParams binds every parameter or fails: nothing of the last run stays bound.
        try {
            bindParams(stmt, params);
        } catch (const Error& e) {
            fail(e.code(), e.message());
        }
    } else {
        fresh = prepare(sql, params);
        stmt = fresh.stmt;
        if (!stmt) {
            succeeded();
            return 0;
        }
    }
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const Error e = errorOf(db_);
        sqlite3_reset(stmt);
        fail(e.code() ? e.code() : rc, e.message());
    }
    sqlite3_reset(stmt);
    if (fresh.stmt) {
        sqlite3_finalize(keptStmt_);
        keptStmt_ = fresh.release();
        keptSql_ = sql;
    }
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE
    // through other statements; only trust it when this one changed something.
    if (sqlite3_total_changes64(db_) != before)
        changes_ = sqlite3_changes64(db_);
    succeeded();
    return changes_;
}

ResultSet SqliteConnection::query(const QString& sql, const Params& params)
{
    Prepared p = prepare(sql, params);
    if (!p.stmt) {
        succeeded();
        return ResultSet();
    }
    // Step once here so a failing statement fails the query, not a later next().
    const int rc = sqlite3_step(p.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failFromDb(rc);
    succeeded();
    return ResultSet(std::make_unique<SqliteSource>(p.release(), rc));
}

bool SqliteConnection::inTransaction() const noexcept
{
    return db_ && !sqlite3_get_autocommit(db_);
}

std::optional<std::int64_t> SqliteConnection::lastInsertId() const
{
    if (!db_)
        return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

} // namespace kestro::sql
