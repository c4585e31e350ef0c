#pragma once
// Small routines every statement builder uses: escaping values, quoting
// names, date patterns and literals, and where a linked file is copied.
// Escaping and quoting here are those of the project's connection
// (currentDialect, Globals.h), for the statements that run on it; a
// statement for another connection asks that one's dialect.

#include "platform/core/Variant.h"

#include <QString>
#include <cstdint>

class QObject;

namespace kestro::sql {
class Connection;
class Dialect;
}

namespace kestro {

// The text made safe between single quotes: ' doubled; on MySQL also \
// doubled and " written as \". The caller adds the quotes.
QString escape_special_characters(const QString& Text);
// The text escaped and between single quotes.
QString QuotedSqlString(const QString& Text);

// Numbers in statements: "." as decimal separator, up to 15 significant
// digits, no thousands separator, whatever the user's settings.
QString sqlNumber(double v);

// Q name Q, with Q doubled inside the name.
QString QuoteIdentifier(const QString& Name);
// Q name Q, or Q table Q . Q field Q split at the first ".".
QString QuoteFieldName(const QString& Name);
// The text after the first "." (the whole text without one).
QString StripTableName(const QString& TableField);
// "orders.id_customers2" -> "customers".
QString ExtractForeignKeyTable(const QString& TableField);

// The id of the record the last INSERT on the connection created; -1 when
// none is known (also after the MySQL connection was remade).
std::int64_t Last_Insert_id();
// "SELECT total_changes()" of an SQLite connection; -1 without a row.
std::int64_t Total_changes(sql::Connection& Connection);
// The record_count a new record of Table gets: one more than the largest,
// and never below StartValue. Errors are reported as for Control.
int GetNextCounterValue(const QString& Table, int StartValue, QObject* Control);
// True when COUNT(id) of Table WHERE Condition (SQL text) is above 0.
bool RecordExists(const QString& Table, const QString& Condition);
// The first column of the first row as text ("" when none or failed).
QString GetSQLValueStr(const QString& SQL);
// The same as a Variant (Empty when none or failed).
Variant GetSQLValue(const QString& SQL);

// A stored date-time text (yyyy-mm-dd, hh:nn:ss.zzz, or both with a blank
// between) as days since 1899-12-30; 0 when it is not in that form. The time
// may also be written with "." between its parts.
double SQLStrToDateTime(const QString& Text);
// "yyyy-mm-dd hh:nn:ss.000": the form date-times are written in SQL, with ":"
// whatever the user's time separator.
QString SQLDateTimeText(double DateTime);
// The same between single quotes (both databases).
QString SQLDateTimeLiteral(double DateTime);

// The strftime / DATE_FORMAT pattern that renders a DATE or TIME column the
// way a display format shows it, with the user's date and time separators;
// "" when neither the type nor the format is known.
QString GetSQLiteDateFormat(const QString& DisplayFormat, const QString& FieldType);
QString GetMySQLDateFormat(const QString& DisplayFormat, const QString& FieldType);
// The one of the two for `dialect`.
QString GetSQLDateFormat(const sql::Dialect& dialect, const QString& DisplayFormat, const QString& FieldType);

// Where a file chosen for a picture or file control with a storage folder is
// copied (filenameReal) and what is stored for it (filenameDB). A relative
// folder is stored as "\folder\name", relative to the database file's
// folder, and may not leave it; a folder beginning with "/" is absolute and
// stored in full. On failure filenameReal is empty and error says why.
struct TCopyTo {
    QString filenameReal;
    QString filenameDB;
    QString error;
};
TCopyTo GetCopyToTarget(const QString& FileName, const QString& DatabaseFile, const QString& CopyTo,
                        const QString& ControlName = QString());
// "dir/b.tar.gz" + "(1)" -> "dir/b.tar(1).gz".
QString AddFileNameSuffix(const QString& FileName, const QString& Suffix);

} // namespace kestro
