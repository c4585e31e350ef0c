/*
 * Holds the schema model read from the tables file. LoadTablesIni fills three shared lists:
 * slTables with the table sections, slFields with "table=field=type" entries and slCalcFields with
 * "table.field=expression" entries. The lookups by name and the calculated-field expansions scan
 * those lists, so they find nothing before LoadTablesIni or after FreeSchema. Per-field options
 * such as number format, prefix, suffix and the required flag are instead reread from the file on
 * each call through readIni. kFieldTypes maps each FieldType to its schema name and two column
 * type names.
 */
#include "database/Schema.h"

#include "database/Globals.h"
#include "database/TablesIni.h"
#include "database/TablesIniCheck.h"
#include "platform/text/AsciiText.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace kestro {

QStringList slTables;
QStringList slFields;
QStringList slCalcFields;

namespace {

const QString kRolesSection = QStringLiteral("_pxn_roles");
// Set by LoadTablesIni. Until then TablesIniFileName falls back to tables.ini in ProjectDir, and
// readIni opens whichever file it names.
QString loadedFile;

// One "table=field=type" entry taken apart at its first two "=".
struct FieldEntry {
    QString table, field, type;
};

FieldEntry splitEntry(const QString& entry)
{
    // Example: "t=f=REAL" gives t, f and REAL; "t=f" gives an empty type. Any further "=" stays in
    // the type.
    const qsizetype a = entry.indexOf(u'=');
    if (a < 0)
        return {entry, QString(), QString()};
    const qsizetype b = entry.indexOf(u'=', a + 1);
    if (b < 0)
        return {entry.left(a), entry.mid(a + 1), QString()};
    return {entry.left(a), entry.mid(a + 1, b - a - 1), entry.mid(b + 1)};
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

bool sameName(QStringView a, QStringView b)
{
    // Plain ASCII names, the usual ones, compare in place.
    if (isAscii(a) && isAscii(b)) {
        return sameTextAscii(a, b);
    }
    // Other names are compared by Unicode lowercase on copies.
    return a.toString().toLower() == b.toString().toLower();
}

// Calculated-field expressions are stored with "=" and line breaks encoded.
QString decodeExpression(QString e)
{
    // The literal four characters \r\n become one blank, and ^equally^ becomes "=", so
    // "a^equally^b" gives "a=b".
    e.replace(QStringLiteral("\\r\\n"), QStringLiteral(" "));
    e.replace(QStringLiteral("^equally^"), QStringLiteral("="));
    return e;
}

// q name q, with q doubled inside the name.
QString quoteWith(const QString& name, const QString& q)
{
    QString doubled = name;
    // An empty quote leaves the name both unquoted and undoubled.
    if (!q.isEmpty())
        doubled.replace(q, q + q);
    return q + doubled + q;
}

TablesIni readIni()
{
    return TablesIni(TablesIniFileName());
}

} // namespace

QString TablesIniFileName()
{
    return loadedFile.isEmpty() ? ProjectDir + QStringLiteral("tables.ini") : loadedFile;
}

void FreeSchema()
{
    slTables.clear();
    slFields.clear();
    slCalcFields.clear();
}

void LoadTablesIni(const QString& FileName)
{
    // The lists are cleared first, so a second call replaces the model rather than adding to it.
    // The check notes only go to stderr and never stop the load.
    FreeSchema();
    loadedFile = FileName;
    const TablesIni ini(FileName);
    // The model takes the file as written; what looks like a slip is said.
    for (const TablesIniNote& note : CheckTablesIni(ini, QFileInfo::exists(FileName)))
        std::fprintf(stderr, "kestro: %s\n", qPrintable(TablesIniNoteText(FileName, note)));
    slTables = ini.sections();
    // The roles section is not a table. Only its first case-insensitive match is removed.
    for (qsizetype i = 0; i < slTables.size(); ++i)
        if (slTables[i].compare(kRolesSection, Qt::CaseInsensitive) == 0) {
            slTables.removeAt(i);
            break;
        }
    for (const QString& table : std::as_const(slTables)) {
        for (QString key : ini.keys(table)) {
            // The isdictionary key and "@" keys are options, not fields.
            if (key == QStringLiteral("isdictionary") || key.startsWith(u'@'))
                continue;
            QString type = ini.readString(table, key);
            // A "%" key is a calculated field: its value is the expression, and its type becomes
            // CALC. Example: "%total=a+b" in section t gives "t.total=a+b" in slCalcFields and
            // "t=total=CALC" in slFields.
            if (key.startsWith(u'%')) {
                key.remove(0, 1);
                slCalcFields << table + u'.' + key + u'=' + type;
                type = QStringLiteral("CALC");
            }
            // A leading >, ^, + or ~ forces INTEGER whatever the value says. Then one leading
            // prefix character from the second set is stripped, so "~parent" becomes field parent
            // of type INTEGER.
            if (!key.isEmpty() && QStringView(u">^+~").contains(key[0]))
                type = QStringLiteral("INTEGER");
            if (!key.isEmpty() && QStringView(u"_->^~+*%").contains(key[0]))
                key.remove(0, 1);
            slFields << table + u'=' + key + u'=' + type;
        }
    }
}

bool IsDictionaryTable(const QString& Table)
{
    return readIni().readBool(Table, QStringLiteral("isdictionary"), false);
}

QString GetFieldNumberFormat(const QString& Table, const QString& Field)
{
    const TablesIni ini = readIni();
    // Option @3 gives the decimal places (default 2, negatives clamped to 0), and option @4 turns
    // on grouping. Example: 2 decimals with grouping gives "#,##0.00"; 0 decimals without grouping
    // gives "0".
    const int decimals = std::max(0, ini.readInteger(Table, QStringLiteral("@3") + Field, 2));
    const bool thousands = ini.readBool(Table, QStringLiteral("@4") + Field, false);
    QString format(decimals, u'0');
    if (decimals > 0)
        format.prepend(u'.');
    format.prepend(u'0');
    if (thousands)
        format.prepend(QStringLiteral("#,##"));
    return format;
}

bool IsFieldNotNull(const QString& Table, const QString& Field)
{
    const TablesIni ini = readIni();
    const QStringList keys = ini.keys(Table);
    // A field counts as required when its key appears with a -, ~ or + prefix, compared
    // case-insensitively.
    for (const QChar kind : {u'-', u'~', u'+'}) {
        const QString key = kind + Field;
        for (const QString& k : keys)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QString UnquoteIniValue(const QString& Text)
{
    // Text of four characters or fewer comes back as it is. Otherwise a leading "( and a trailing
    // )" are each removed when present, so the value (abc) wrapped in double quotes gives abc.
    if (Text.size() <= 4)
        return Text;
    QString s = Text;
    if (s.startsWith(QStringLiteral("\"(")))
        s.remove(0, 2);
    const qsizetype close = s.indexOf(QStringLiteral(")\""));
    // The closing pair is removed only when its first occurrence sits at the very end.
    if (close >= 0 && close == s.size() - 2)
        s.chop(2);
    return s;
}

QString ReadFieldOption(const QString& Table, const QString& Field, int Index)
{
    // Option keys are "@", the index and the field name; index 1 for field price reads "@1price".
    return UnquoteIniValue(readIni().readString(Table, u'@' + QString::number(Index) + Field));
}

bool FieldExists(const QString& Table, const QString& Field)
{
    for (const QString& entry : std::as_const(slFields)) {
        const FieldEntry e = splitEntry(entry);
        if (sameName(e.table, Table) && sameName(e.field, Field))
            return true;
    }
    return false;
}

QString GetQuotedFieldList(const QString& Table, const QString& Quote)
{
    // An empty Quote means the current dialect's identifier quote.
    const QString q = Quote.isEmpty() ? currentDialect().identifierQuote() : Quote;
    QString out;
    for (const QString& entry : std::as_const(slFields)) {
        const FieldEntry e = splitEntry(entry);
        if (!sameName(e.table, Table))
            continue;
        const QString table = quoteWith(e.table, q) + u'.';
        out += table + quoteWith(e.field, q) + u',';
        // FILE and IMAGE fields carry a companion _filename column, listed right after the field.
        if (e.type == QStringLiteral("FILE") || e.type == QStringLiteral("IMAGE"))
            out += table + quoteWith(e.field + QStringLiteral("_filename"), q) + u',';
    }
    if (out.endsWith(u','))
        out.chop(1);
    return out;
}

QString GetTableFieldNames(const QString& Table, bool WithoutCalc)
{
    QStringList names;
    for (const QString& entry : std::as_const(slFields)) {
        const FieldEntry e = splitEntry(entry);
        if (!sameName(e.table, Table) || (WithoutCalc && e.type == QStringLiteral("CALC")))
            continue;
        if (e.type == QStringLiteral("FILE") || e.type == QStringLiteral("IMAGE"))
            names << e.field + QStringLiteral("_filename");
        else
            names << e.field;
    }
    return names.join(QStringLiteral("\r\n"));
}

QString GetTableFieldType(const QString& Table, const QString& Field)
{
    // id is not in the model, but any spelling of it is reported as INTEGER.
    if (Field.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("INTEGER");
    // Looked up for every bound control at start-up: the entries are read
    // in place rather than split into copies.
    for (const QString& entry : std::as_const(slFields)) {
        const qsizetype a = entry.indexOf(u'=');
        const QStringView table = a < 0 ? QStringView(entry) : QStringView(entry).left(a);
        if (!sameName(table, Table))
            continue;
        const qsizetype b = a < 0 ? -1 : entry.indexOf(u'=', a + 1);
        const QStringView field = a < 0 ? QStringView() : b < 0 ? QStringView(entry).mid(a + 1)
                                                                : QStringView(entry).mid(a + 1, b - a - 1);
        if (!sameName(field, Field))
            continue;
        // The record_count entry is reported as COUNTER, and its value part holds the counter's
        // start for GetCounterStartValue. This comparison is case-sensitive.
        if (field == u"record_count")
            return QStringLiteral("COUNTER");
        // Only the first matching entry counts; an entry without a second "=" gives an empty type.
        return b < 0 ? QString() : entry.mid(b + 1);
    }
    return QString();
}

namespace {

// Each row holds the type, the schema name that fieldTypeNamed matches, two column type names and
// three flags. The static_assert below keeps row i at enumeration value i, so fieldTypeTraits can
// index by value.
constexpr FieldTypeTraits kFieldTypes[] = {
    {FieldType::Unknown, "", nullptr, nullptr, false, false, false},
    {FieldType::Integer, "INTEGER", "INTEGER", "INTEGER", true, false, false},
    {FieldType::Real, "REAL", "REAL", "REAL", true, false, false},
    {FieldType::Currency, "CURRENCY", "REAL", "REAL", true, false, false},
    {FieldType::Boolean, "BOOLEAN", "INTEGER", "INTEGER", false, false, false},
    {FieldType::Date, "DATE", "TEXT", "DATE", false, true, true},
    {FieldType::Time, "TIME", "TEXT", "TIME", false, true, true},
    {FieldType::DateTime, "DATETIME", "TEXT", "DATETIME", false, true, true},
    {FieldType::Text, "TEXT", "TEXT", "MEDIUMTEXT", false, false, true},
    {FieldType::Image, "IMAGE", "BLOB", "MEDIUMBLOB", false, false, true},
    {FieldType::File, "FILE", "BLOB", "MEDIUMBLOB", false, false, true},
    {FieldType::Counter, "COUNTER", nullptr, nullptr, false, false, false},
    {FieldType::Calc, "CALC", nullptr, nullptr, false, false, false},
};

constexpr bool inEnumOrder()
{
    for (int i = 0; i < int(std::size(kFieldTypes)); ++i)
        if (int(kFieldTypes[i].type) != i)
            return false;
    return std::size(kFieldTypes) == std::size_t(FieldType::Calc) + 1;
}
static_assert(inEnumOrder(), "one row per field type, in the enumeration's order");

} // namespace

const FieldTypeTraits& fieldTypeTraits(FieldType type) { return kFieldTypes[int(type)]; }

FieldType fieldTypeNamed(QStringView name)
{
    if (name.isEmpty())
        return FieldType::Unknown;
    for (const FieldTypeTraits& t : kFieldTypes)
        if (name == QLatin1String(t.name))
            return t.type;
    return FieldType::Unknown;
}

FieldType GetFieldType(const QString& Table, const QString& Field)
{
    return fieldTypeNamed(GetTableFieldType(Table, Field));
}

int GetCounterStartValue(const QString& Table)
{
    // The first entry whose lowercased text starts with "table=record_count=" decides. Its rest is
    // parsed as the start value, with 0 when it is missing or not a number.
    const QString prefix = Table.toLower() + QStringLiteral("=record_count=");
    for (const QString& entry : std::as_const(slFields))
        if (entry.toLower().startsWith(prefix))
            return strToIntDef(entry.mid(prefix.size()), 0);
    return 0;
}

void SplitTableField(const QString& TableField, QString& Table, QString& Field)
{
    // Example: "t.f" gives t and f, and "f" gives an empty table. Only the first dot splits.
    const qsizetype dot = TableField.indexOf(u'.');
    Table = dot < 0 ? QString() : TableField.left(dot);
    Field = dot < 0 ? TableField : TableField.mid(dot + 1);
}

QString ExpandCalcFields(const QString& FieldList, bool WithTable, const QString& Quote)
{
    if (FieldList.isEmpty())
        return QString();
    const QString q = Quote.isEmpty() ? currentDialect().identifierQuote() : Quote;
    QStringList items = FieldList.split(u',');
    // Each comma-separated item is compared, lowercased, with the quoted calc field, alone or with
    // its AS alias. A match is replaced by the expression aliased in single quotes; for example,
    // "t"."c" with expression a+b gives a+b AS 'c', or 't.c' when WithTable is set.
    for (QString& item : items) {
        const QString lower = item.toLower();
        for (const QString& calc : std::as_const(slCalcFields)) {
            const qsizetype eq = calc.indexOf(u'=');
            QString table, field;
            SplitTableField(calc.left(eq), table, field);
            const QString quoted = quoteWith(table, q) + u'.' + quoteWith(field, q);
            if (lower != quoted.toLower()
                && lower != (quoted + QStringLiteral(" AS ") + quoteWith(table + u'.' + field, q)).toLower())
                continue;
            QString e = decodeExpression(calc.mid(eq + 1));
            // An empty or blank expression becomes the SQL literal ' ', so the item still has a
            // value to alias.
            if (e.isEmpty() || e == QStringLiteral(" "))
                e = QStringLiteral("' '");
            item = e + QStringLiteral(" AS '") + (WithTable ? table + u'.' + field : field) + u'\'';
            break;
        }
    }
    QString out = items.join(u',');
    // A trailing comma in FieldList leaves an empty last item, which is dropped here.
    if (out.endsWith(u','))
        out.chop(1);
    return out;
}

QString GetCalcFieldExpression(const QString& Table, const QString& Field)
{
    const QString wanted = (Table + u'.' + Field).toLower();
    for (const QString& calc : std::as_const(slCalcFields)) {
        const qsizetype eq = calc.indexOf(u'=');
        // The match on table.field is case-insensitive. The expression comes back in parentheses
        // so it can sit inside larger SQL, e.g. "(a+b)".
        if (calc.left(eq).toLower() == wanted)
            return u'(' + decodeExpression(calc.mid(eq + 1)) + u')';
    }
    return QString();
}

bool IsCalcField(const QString& TableField)
{
    // Unlike GetCalcFieldExpression, this compares case-sensitively.
    for (const QString& calc : std::as_const(slCalcFields))
        if (calc.left(calc.indexOf(u'=')) == TableField)
            return true;
    return false;
}

QStringList GetPlaceholderNames(const QString& Text)
{
    QStringList names;
    qsizetype open = -1;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A later "{" restarts the name, so "{a{b}" yields only "b"; a "}" with no open brace is
        // ignored.
        if (Text[i] == u'{') {
            open = i;
        } else if (Text[i] == u'}' && open >= 0) {
            names << Text.mid(open + 1, i - open - 1);
            open = -1;
        }
    }
    return names;
}

QString ReplaceCalcPlaceholders(const QString& Table, const QString& Text)
{
    QString out = Text;
    for (const QString& name : GetPlaceholderNames(Text))
        out.replace(u'{' + name + u'}', GetCalcFieldExpression(Table, name));
    return out;
}

QString ReplaceQualifiedCalcPlaceholders(const QString& Text)
{
    QString out = Text;
    for (const QString& name : GetPlaceholderNames(Text)) {
        QString table, field;
        SplitTableField(name, table, field);
        // Names here are table.field; a name without a dot gets an empty table.
        out.replace(u'{' + name + u'}', GetCalcFieldExpression(table, field));
    }
    return out;
}

QStringList GetJoinedTables(const QString& MainTable, const QString& FieldList)
{
    QStringList tables;
    const QString main = MainTable.toLower();
    for (const QString& item : FieldList.split(u',')) {
        // Items are split at their first dot, and duplicates are merged case-insensitively.
        const qsizetype dot = item.indexOf(u'.');
        const QString table = dot < 0 ? QString() : item.left(dot);
        if (table.toLower() == main)
            continue;
        const bool known = std::any_of(tables.cbegin(), tables.cend(), [&](const QString& t) {
            return t.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            tables << table;
    }
    // Tables are sorted by name, and then each dictionary table is swapped into the last position,
    // rereading the file per table. Example: a, b (a dictionary), c become a, c, b.
    std::stable_sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    const qsizetype n = tables.size();
    for (qsizetype i = 0; i < n; ++i)
        if (IsDictionaryTable(tables[i]))
            tables.swapItemsAt(i, n - 1);
    return tables;
}

} // namespace kestro
