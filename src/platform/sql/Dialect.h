#pragma once
// What differs between the two databases in the text of a statement and in
// their error codes. There is one dialect per kind of database, and every
// connection answers its own (Connection::dialect()), so that a statement is
// written for the connection that runs it.

#include <QString>
#include <cstdint>

namespace kestro::sql {

enum class Kind { SQLite, MySQL };

class Dialect {
public:
    static const Dialect& of(Kind kind) noexcept;

    Kind kind() const noexcept { return kind_; }
    bool isMySQL() const noexcept { return kind_ == Kind::MySQL; }

    // --- names ---
    // The backquote on MySQL, the double quote on SQLite.
    const QString& identifierQuote() const noexcept { return quote_; }
    // Q name Q, with Q doubled inside the name.
    QString quoteIdentifier(const QString& name) const;
    // Q name Q, or Q table Q . Q field Q split at the first ".".
    QString quoteQualified(const QString& name) const;

    // --- values ---
    // The text made safe between single quotes: ' doubled; on MySQL also \
    // doubled and " written as \". The caller adds the quotes.
    QString escapeString(const QString& text) const;
    // The text escaped and between single quotes.
    QString quotedString(const QString& text) const;
    // column LIKE 'before + value + after', where the value matches only
    // itself: its "%", "_" and "!" are escaped with "!", and when it needed
    // that (or holds a backslash, MySQL's own escape) an ESCAPE '!' clause
    // follows. `before` and `after` are the pattern's own wildcards.
    QString likeCondition(const QString& column, const QString& before, const QString& value,
                          const QString& after) const;
    // The smallest and largest value of an INTEGER column: 32 bits wide on
    // MySQL, 64 on SQLite.
    std::int64_t smallestInteger() const noexcept;
    std::int64_t largestInteger() const noexcept;

    // --- dates and times ---
    // The function that reads a date-time literal for a comparison: MySQL
    // has no DateTime(), its TIMESTAMP() reads the same literal.
    QString dateTimeFunction() const;
    // The current local moment.
    QString now() const;
    // An expression that renders `column` by a date pattern (DATE_FORMAT on
    // MySQL, strftime on SQLite).
    QString formatDate(const QString& column, const QString& pattern) const;

    // --- tables ---
    // The implicit primary key of a new table, as its first column.
    QString autoIncrementKey() const;
    // What follows the closing parenthesis of CREATE TABLE.
    QString tableOptions() const;
    // " LIMIT n", and " OFFSET m" when m is not 0; empty for no limit.
    QString limitOffset(int limit, int offset = 0) const;
    // A text comparison of `column` that respects case and trailing blanks
    // (MySQL's collations ignore both).
    QString exactText(const QString& column) const;

    // --- errors ---
    // The database takes no more writes for now (a full disk or table, an
    // I/O error, a read-only, locked or damaged database, a lost
    // connection), as opposed to one row it refused.
    bool isStorageFailure(int code) const noexcept;

private:
    explicit Dialect(Kind kind);

    Kind kind_;
    QString quote_;
};

} // namespace kestro::sql
