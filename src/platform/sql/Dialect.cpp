/*
 * Builds the pieces of SQL text that differ between SQLite and MySQL: quoting of names and
 * strings, literal LIKE conditions, INTEGER bounds, date functions, table clauses and paging, and
 * the test for error codes that mean the database takes no more writes. Only two instances exist,
 * one per kind, both handed out by of(). Every method branches on kind_ alone, and callers join
 * the returned strings into full statements.
 */
#include "platform/sql/Dialect.h"

#include "platform/sql/Error.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <sqlite3.h>

namespace kestro::sql {

// Both statics are built on the first call. Any kind other than MySQL gets the SQLite dialect.
const Dialect& Dialect::of(Kind kind) noexcept
{
    static const Dialect sqlite(Kind::SQLite);
    static const Dialect mysql(Kind::MySQL);
    return kind == Kind::MySQL ? mysql : sqlite;
}

Dialect::Dialect(Kind kind)
    : kind_(kind), quote_(kind == Kind::MySQL ? QStringLiteral("`") : QStringLiteral("\""))
{
}

// Example on SQLite: a"b becomes "a""b", so the quote inside the name cannot end it.
QString Dialect::quoteIdentifier(const QString& name) const
{
    QString doubled = name;
    doubled.replace(quote_, quote_ + quote_);
    return quote_ + doubled + quote_;
}

// Only the first dot splits: on MySQL db.t.c becomes `db`.`t.c`. A name with no dot is quoted
// whole.
QString Dialect::quoteQualified(const QString& name) const
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return quoteIdentifier(name);
    return quoteIdentifier(name.left(dot)) + u'.' + quoteIdentifier(name.mid(dot + 1));
}

// Example: O'Brien becomes O''Brien on both kinds. On MySQL a"b becomes a\"b.
QString Dialect::escapeString(const QString& text) const
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    if (isMySQL()) {
        // Backslashes first, so the one put before a double quote stays single.
        s.replace(u'\\', QStringLiteral("\\\\"));
        s.replace(u'"', QStringLiteral("\\\""));
    }
    return s;
}

QString Dialect::quotedString(const QString& text) const
{
    return u'\'' + escapeString(text) + u'\'';
}

// Example: before "%", value "50%", after "%" gives column LIKE '%50!%%' ESCAPE '!'. before and
// after are added without escaping, so the caller must pass only wildcards or text already safe.
QString Dialect::likeCondition(const QString& column, const QString& before, const QString& value,
                               const QString& after) const
{
    QString pattern;
    pattern.reserve(value.size());
    bool escape = false;
    for (const QChar c : value) {
        if (c == u'%' || c == u'_' || c == u'!') {
            pattern += u'!';
            escape = true;
        }
        // A backslash alone also adds the ESCAPE clause, so '!' rather than the backslash is the
        // LIKE escape, and the doubled backslash from escapeString matches one literal backslash.
        escape = escape || c == u'\\';
        pattern += c;
    }
    return column + QStringLiteral(" LIKE '") + before + escapeString(pattern) + after + u'\'' +
           (escape ? QStringLiteral(" ESCAPE '!'") : QString());
}

std::int64_t Dialect::smallestInteger() const noexcept
{
    return isMySQL() ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t Dialect::largestInteger() const noexcept
{
    return isMySQL() ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int64_t>::max();
}

QString Dialect::dateTimeFunction() const
{
    return isMySQL() ? QStringLiteral("TIMESTAMP") : QStringLiteral("DateTime");
}

QString Dialect::now() const
{
    return isMySQL() ? QStringLiteral("NOW()") : QStringLiteral("datetime('now', 'localtime')");
}

QString Dialect::formatDate(const QString& column, const QString& pattern) const
{
    if (isMySQL())
        return QStringLiteral("DATE_FORMAT(") + column + QStringLiteral(",'") + pattern + QStringLiteral("')");
    return QStringLiteral("strftime('") + pattern + QStringLiteral("',") + column + u')';
}

QString Dialect::autoIncrementKey() const
{
    return isMySQL() ? QStringLiteral("id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT")
                     : QStringLiteral("id INTEGER PRIMARY KEY ASC AUTOINCREMENT");
}

QString Dialect::tableOptions() const
{
    return isMySQL() ? QStringLiteral(" ENGINE=INNODB DEFAULT CHARACTER SET=utf8") : QString();
}

// A limit of 0 drops the offset too. Example: (10, 20) gives " LIMIT 10 OFFSET 20".
QString Dialect::limitOffset(int limit, int offset) const
{
    if (limit == 0)
        return QString();
    QString s = QStringLiteral(" LIMIT ") + QString::number(limit);
    if (offset != 0)
        s += QStringLiteral(" OFFSET ") + QString::number(offset);
    return s;
}

QString Dialect::exactText(const QString& column) const
{
    return isMySQL() ? QStringLiteral("BINARY ") + column : column;
}

bool Dialect::isStorageFailure(int code) const noexcept
{
    if (isMySQL()) {
        static constexpr int codes[] = {
            1015, // can't lock file
            1016, // can't open file
            1021, // disk full
            1026, // error writing file
            1030, // got an error from the storage engine
            1036, // table is read only
            1037, // out of memory
            1041, // out of resources
            1114, // the table is full
            1180, // error during commit
            1205, // lock wait timeout
            1213, // deadlock: the transaction was rolled back
            1290, // the server runs read-only
            1792, // read-only transaction
        };
        return Error::isConnectionLostCode(code) || std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
    }
    // An extended code such as SQLITE_IOERR_WRITE keeps its primary code in the low byte, so the
    // mask reduces it to SQLITE_IOERR before the switch.
    switch (code & 0xff) { // the primary code of an extended one
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

} // namespace kestro::sql
