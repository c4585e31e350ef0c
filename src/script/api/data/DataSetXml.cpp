/*
 * Writes a data set's whole result as an XML data packet. A METADATA section has one FIELD per
 * column, typed from the declared type or else from the values. ROWDATA follows, with one empty
 * ROW element per row carrying an attribute for each non-null cell. All rows are fetched first so
 * that column kinds and text widths are measured over the full result. The document is built in
 * memory and then written to the file atomically.
 */
#include "script/api/data/DataSetXml.h"

#include "database/SqlText.h"
#include "platform/files/AtomicFile.h"
#include "script/api/data/DataSetMembers.h"

#include <QDateTime>
#include <QXmlStreamWriter>

namespace kestro::api {

namespace {

enum class Kind { Integer, BigInteger, Real, Boolean, Date, Time, DateTime, Blob, Text };

struct Column {
    Kind kind;
    int width = 0;   // text: the longest value
};

// By the declared type; a column without one (an expression) by its values.
Kind kindOf(ScriptDataSet& ds, int column)
{
    // The order matters: DATETIME and TIMESTAMP are tested before DATE and TIME, so a DATETIME
    // column is not taken for a date. Any name containing INT is an integer.
    const QString t = ds.declaredType(column).toUpper();
    if (t.contains(u"INT")) return Kind::Integer;
    if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB")) return Kind::Text;
    if (t.contains(u"BLOB") || t.contains(u"BINARY")) return Kind::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.contains(u"DEC") || t.contains(u"NUMERIC"))
        return Kind::Real;
    if (t.contains(u"BOOL")) return Kind::Boolean;
    if (t.contains(u"DATETIME") || t.contains(u"TIMESTAMP")) return Kind::DateTime;
    if (t.contains(u"DATE")) return Kind::Date;
    if (t.contains(u"TIME")) return Kind::Time;
    // Without a recognised type, any bytes give Blob and any text gives Text; a double or currency
    // widens the kind to Real, otherwise it stays Integer. A column of nulls only is Text.
    Kind k = Kind::Integer;
    bool any = false;
    // fetchAll returns the kept row count; after its first call it fetches nothing more.
    for (int r = 0; r < ds.fetchAll(); ++r) {
        const Variant& v = ds.cell(r, column);
        if (v.isNullOrEmpty()) continue;
        any = true;
        if (v.type() == Variant::Type::Bytes) return Kind::Blob;
        if (v.isString()) return Kind::Text;
        if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Currency) k = Kind::Real;
    }
    return any ? k : Kind::Text;
}

Column describe(ScriptDataSet& ds, int column)
{
    Column c{kindOf(ds, column)};
    for (int r = 0; r < ds.fetchAll(); ++r) {
        const Variant& v = ds.cell(r, column);
        if (v.isNullOrEmpty()) continue;
        if (c.kind == Kind::Text) c.width = std::max(c.width, int(v.toString().size()));
        // An integer column widens to i8 as soon as one value falls outside 32 bits, for example
        // 3000000000.
        if (c.kind == Kind::Integer && v.isInteger() && (v.rawInt() > INT32_MAX || v.rawInt() < INT32_MIN)) c.kind = Kind::BigInteger;
    }
    // The width is at least 1, also for a text column with no non-null values.
    c.width = std::max(c.width, 1);
    return c;
}

const char* typeName(Kind k)
{
    switch (k) {
    case Kind::Integer: return "i4";
    case Kind::BigInteger: return "i8";
    case Kind::Real: return "r8";
    case Kind::Boolean: return "boolean";
    case Kind::Date: return "date";
    case Kind::Time: return "time";
    case Kind::DateTime: return "dateTime";
    case Kind::Blob: return "bin.hex";
    case Kind::Text: return "string";
    }
    return "string";
}

QString isoDateTime(const Variant& v, Kind k)
{
    const double days = v.isString() ? SQLStrToDateTime(v.rawString()) : v.toDouble();
    if (days == 0 && v.isString()) return v.rawString();   // not a date as stored: kept as it is
    // Days count from 1899-12-30 and are rounded to milliseconds; for example, 1.5 gives
    // 1899-12-31T12:00:00.
    const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
    // Milliseconds appear only when they are non-zero.
    const QString time = at.time().msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss");
    if (k == Kind::Date) return at.toString(QStringLiteral("yyyy-MM-dd"));
    if (k == Kind::Time) return at.toString(time);
    return at.toString(QStringLiteral("yyyy-MM-ddT") + time);
}

QString valueText(const Variant& v, Kind k)
{
    switch (k) {
    case Kind::Integer:
    // Non-integer values in an integer column fall back to their text form.
    case Kind::BigInteger: return v.isInteger() ? QString::number(v.rawInt()) : v.toString();
    case Kind::Real: return v.isNumeric() ? sqlNumber(v.toDouble()) : v.toString();
    case Kind::Boolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime: return isoDateTime(v, k);
    // Binary values are written as Base64 text.
    case Kind::Blob: return QString::fromLatin1(v.toBytes().toBase64());
    case Kind::Text: return v.toString();
    }
    return v.toString();
}

} // namespace

bool writeDataSetXml(ScriptDataSet& ds, const QString& fileName, QString* error)
{
    const int rows = ds.fetchAll();
    std::vector<Column> columns;
    for (int i = 0; i < ds.columnCount(); ++i) columns.push_back(describe(ds, i));

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (int i = 0; i < ds.columnCount(); ++i) {
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), ds.columnName(i));
        xml.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(typeName(columns[i].kind)));
        if (columns[i].kind == Kind::Text) xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(columns[i].width));
        if (columns[i].kind == Kind::Blob) xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
    }
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (int r = 0; r < rows; ++r) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        for (int i = 0; i < ds.columnCount(); ++i) {
            const Variant& v = ds.cell(r, i);
            // Null and empty cells get no attribute at all.
            if (!v.isNullOrEmpty()) xml.writeAttribute(ds.columnName(i), valueText(v, columns[i].kind));
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The result of the atomic write is returned as it is.
    return writeFileAtomically(fileName, out, error);
}

} // namespace kestro::api
