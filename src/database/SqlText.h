#pragma once
// Small routines every statement builder uses: escaping values, quoting
// names, date patterns and literals, and where a linked file is copied.
// The dialect follows IsMySQL and the quote IdentifierQuote (Globals.h).

#include <QString>

namespace kestro {

// The text made safe between single quotes: ' doubled; on MySQL also \
// doubled and " written as \". The caller adds the quotes.
QString escape_special_characters(const QString& Text);
// The text escaped and between single quotes.
QString QuotedSqlString(const QString& Text);

// Q name Q, with Q doubled inside the name.
QString QuoteIdentifier(const QString& Name);
// Q name Q, or Q table Q . Q field Q split at the first ".".
QString QuoteFieldName(const QString& Name);
// The text after the first "." (the whole text without one).
QString StripTableName(const QString& TableField);
// "orders.id_customers2" -> "customers".
QString ExtractForeignKeyTable(const QString& TableField);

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
