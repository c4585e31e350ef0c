/*
 * Builds the display lists of lookup combo boxes. FillLookupItems selects id and one display field
 * of the referenced table; a calculated display field is expanded into its expression first. Each
 * value then goes through LookupText, which formats it by its schema type name, using the field's
 * number format, prefix and suffix from the schema options. LookupTableName and LookupFieldName
 * split a dbForeignKey into the table and the field those lists use.
 */
#include "database/Lookup.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/sql/Connection.h"

namespace kestro {

namespace {

// Text that does not convert under the user's settings gets its decimal
// point swapped for the user's separator and is tried once more.
bool toNumber(QString& text, double& value)
{
    // Text that parses under the current settings is left untouched; only failing text is
    // rewritten, and the caller sees that rewrite through the reference.
    if (TryStrToFloat(text, value))
        return true;
    const QChar sep = FormatSettings::global().decimalSeparator;
    // Example: with ',' as separator, "3.5" fails, becomes "3,5" and is parsed again. A separator
    // other than ',' or '.' leaves the text unchanged, so the second try fails like the first.
    if (sep == u',')
        text.replace(u'.', u',');
    else if (sep == u'.')
        text.replace(u',', u'.');
    return TryStrToFloat(text, value);
}

} // namespace

QString LookupText(const QString& value, const QString& FieldType, const LookupFormat& format)
{
    const kestro::FieldType type = fieldTypeNamed(FieldType);
    // Empty currency stays empty, and unparseable text is returned as toNumber rewrote it. A
    // number is formatted with the schema format, or FloatToStr when there is none, and then
    // wrapped in prefix and suffix.
    if (type == kestro::FieldType::Currency) {
        if (value.isEmpty())
            return value;
        QString text = value;
        double v = 0;
        if (!toNumber(text, v))
            return text;
        const QString number = format.numberFormat.isEmpty() ? FloatToStr(v) : FormatFloat(format.numberFormat, v);
        return format.prefix + number + format.suffix;
    }
    if (type == kestro::FieldType::Boolean) {
        // Only these four spellings map to the localized Yes and No; any other text, including
        // empty text, passes through.
        if (value == u"1" || value == u"True")
            return Lang.Yes;
        if (value == u"0" || value == u"False")
            return Lang.No;
        return value;
    }
    if (isTemporalType(type)) {
        const double dt = SQLStrToDateTime(value);
        // A parse result of 0 is shown as empty text rather than as the zero date.
        if (dt == 0)
            return QString();
        if (type == kestro::FieldType::Date)
            return DateToStr(dt);
        if (type == kestro::FieldType::Time)
            return TimeToStr(dt);
        return DateTimeToStr(dt);
    }
    if (type == kestro::FieldType::Real) {
        QString text = value;
        double v = 0;
        // Empty or unparseable Real text shows as 0 formatted by FloatToStr, whereas Currency
        // keeps the raw text.
        if (!text.isEmpty() && !toNumber(text, v))
            v = 0;
        return FloatToStr(v);
    }
    return value;
}

void FillLookupItems(const QString& Table, const QString& Field, LookupItems& Items, const QString& FieldType,
                     bool Sorted)
{
    sql::Connection& connection = ReadyConnection(currentConnection());
    // The qualified, quoted name goes through ExpandCalcFields so that column 1 holds the display
    // value whether or not the field is calculated.
    const QString selectList = ExpandCalcFields(QuoteIdentifier(Table) + u'.' + QuoteIdentifier(Field), false);
    QString statement = QStringLiteral("SELECT id, ") + selectList + QStringLiteral(" FROM ") + QuoteIdentifier(Table);
    if (Sorted)
        statement += QStringLiteral(" ORDER BY ") + QuoteIdentifier(Field);
    // The query runs before the placeholder append, so Items is left unchanged when the statement
    // throws.
    sql::ResultSet rows = connection.query(statement);

    // The empty item goes first even for an empty table, which then yields exactly one item.
    Items.append({QString(), -1});
    if (!rows.next())
        return;
    // The format is read only once a row exists; options 1 and 2 of the field supply the prefix
    // and the suffix.
    const LookupFormat format{GetFieldNumberFormat(Table, Field), ReadFieldOption(Table, Field, 1),
                              ReadFieldOption(Table, Field, 2)};
    do {
        const Variant value = rows.value(1);
        const QString text = value.isNullOrEmpty() ? QString() : value.toString();
        Items.append({LookupText(text, FieldType, format), rows.value(0).toInt64()});
    } while (rows.next());
}

QString LookupTableName(const QString& dbForeignKey)
{
    const QString& fk = dbForeignKey;
    // Example: "orders" has no dot and is returned as is. "clients.id" ends in ".id" and gives
    // "clients". "orders.id_clients2" keeps the part after the dot, drops its first three
    // characters and then up to two trailing digits, giving "clients".
    const int dot = int(fk.indexOf(u'.'));
    if (dot < 0)
        return fk;
    if (fk.endsWith(QLatin1String(".id"), Qt::CaseInsensitive))
        return fk.left(fk.size() - 3);
    QString t = fk.mid(dot + 1).mid(3);
    for (int i = 0; i < 2 && !t.isEmpty() && t.back().isDigit(); ++i)
        t.chop(1);
    return t;
}

QString LookupFieldName(const QString& dbForeignKey)
{
    const qsizetype dot = dbForeignKey.indexOf(u'.');
    // Only the first dot splits: "a.b.c" gives "b.c".
    return dot < 0 ? dbForeignKey : dbForeignKey.mid(dot + 1);
}

} // namespace kestro
