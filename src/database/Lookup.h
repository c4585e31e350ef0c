#pragma once
// Lookup lists of foreign-key columns: one item per record of the referenced
// table, its display field formatted for reading.

#include <QList>
#include <QString>
#include <cstdint>

namespace kestro {

struct LookupItem {
    QString text;
    std::int64_t id; // the record id; -1 for the empty first item
};
using LookupItems = QList<LookupItem>;

// Appends the empty item (id -1), then one item per record of Table with
// Field formatted by FieldType (the schema model's type name). Runs on the
// connection of the current database kind; a failing statement throws
// sql::Error before anything is appended. A NULL or zero date or time gives
// the empty text on both databases.
void FillLookupItems(const QString& Table, const QString& Field, LookupItems& Items, const QString& FieldType,
                     bool Sorted);

// The table a tree or lookup combo box lists, from its dbForeignKey:
// "table.id" names the table itself, "other.id_table" (optionally followed
// by one or two digits) a foreign key to it, a bare name the table. Not the
// grid's rule.
QString LookupTableName(const QString& dbForeignKey);
// The field of dbForeignKey a tree or lookup combo box fills: the part
// after the first ".", the whole name when there is none.
QString LookupFieldName(const QString& dbForeignKey);

// The display text of one value of a lookup column (V read as text).
struct LookupFormat {
    QString numberFormat, prefix, suffix;
};
QString LookupText(const QString& value, const QString& FieldType, const LookupFormat& format);

} // namespace kestro
