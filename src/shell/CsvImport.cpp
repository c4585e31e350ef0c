#include "shell/CsvImport.h"

#include "platform/csv/Csv.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Params.h"
#include "shell/CsvChoices.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace kestro {

namespace {

CsvImportValue refused()
{
    CsvImportValue v;
    v.refused = true;
    v.bound = Variant::null();
    v.literal = QStringLiteral("NULL");
    return v;
}

CsvImportValue number(const Variant& bound, const QString& literal)
{
    CsvImportValue v;
    v.bound = bound;
    v.literal = literal;
    return v;
}

CsvImportValue text(const QString& t)
{
    CsvImportValue v;
    v.bound = Variant(t);
    v.literal = QuotedSqlString(t);
    return v;
}

// A sign and decimal digits within 32 bits; nothing else.
bool strictInt32(const QString& s, qint32& out)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(s).hasMatch())
        return false;
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = qint32(v);
    return true;
}

bool finiteNumber(const QString& s, QChar decimal, double& out)
{
    FormatSettings fs = FormatSettings::invariant();
    fs.decimalSeparator = decimal;
    return TryStrToFloat(s, out, fs) && std::isfinite(out);
}

// "SQL format": a date yyyy-mm-dd with an optional time, or a time alone
// hh:nn[:ss[.zzz]]; ":" or the user's time separator between the time's parts.
bool sqlFormatTemporal(const QString& s)
{
    // Built again only when the user's separator changes.
    static QChar builtFor;
    static QRegularExpression re;
    const QChar sep = FormatSettings::global().timeSeparator;
    if (builtFor != sep || !re.isValid() || re.pattern().isEmpty()) {
        const QString t = QStringLiteral("[:\\x{%1}]").arg(sep.unicode(), 0, 16);
        re.setPattern(
            QStringLiteral("^(?:(\\d{4})-(\\d{2})-(\\d{2})(?: +(\\d{1,2})%1(\\d{2})(?:%1(\\d{2})(?:\\.\\d{1,3})?)?)?"
                           "|(\\d{1,2})%1(\\d{2})(?:%1(\\d{2})(?:\\.\\d{1,3})?)?)$")
                .arg(t));
        builtFor = sep;
    }
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    const bool hasDate = !m.captured(1).isEmpty();
    if (hasDate) {
        TDateTime d;
        if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d))
            return false;
    }
    const int base = hasDate ? 4 : 7;
    if (m.captured(base).isEmpty())
        return true;
    return m.captured(base).toInt() < 24 && m.captured(base + 1).toInt() < 60 && m.captured(base + 2).toInt() < 60;
}

CsvImportValue temporal(FieldType type, const QString& s, bool regional)
{
    if (!regional)
        return sqlFormatTemporal(s) ? text(s) : refused();
    TDateTime dt = 0;
    bool ok = false;
    switch (type) {
    case FieldType::Date: ok = TryStrToDate(s, dt); dt = std::floor(dt); break;
    case FieldType::Time: ok = TryStrToTime(s, dt); dt = dt - std::floor(dt); break;
    default: ok = TryStrToDateTime(s, dt); break;
    }
    // Stored with ":" whatever the user's separator, as every SQL date is.
    return ok ? text(SQLDateTimeText(dt)) : refused();
}

} // namespace

QString CsvRefusedValueText(int line, int column, const QString& value, const QString& type)
{
    return QStringLiteral("Line: %1 Column: %2 \"%3\" is not valid %4 value").arg(line).arg(column).arg(value, type);
}

CsvImportValue ConvertCsvField(const QString& type, const QString& s, bool dateRegional, bool timeRegional)
{
    if (s.isEmpty())
        return number(Variant::null(), QStringLiteral("NULL"));
    const FieldType t = fieldTypeNamed(type);
    switch (t) {
    case FieldType::Integer: {
        qint32 v = 0;
        return strictInt32(s, v) ? number(Variant(v), s) : refused();
    }
    case FieldType::Real:
    case FieldType::Currency: {
        double v = 0;
        if (finiteNumber(s, u'.', v))
            return number(Variant(v), s);
        if (finiteNumber(s, u',', v))
            return number(Variant(v), sqlNumber(v));
        return refused();
    }
    case FieldType::Boolean: {
        const QString l = s.toLower();
        if (l == u"yes" || l == u"true" || l == u"1")
            return number(Variant(1), QStringLiteral("1"));
        if (l == u"no" || l == u"false" || l == u"0")
            return number(Variant(0), QStringLiteral("0"));
        return refused();
    }
    case FieldType::Date:
    case FieldType::DateTime:
        return temporal(t, s, dateRegional);
    case FieldType::Time:
        return temporal(t, s, timeRegional);
    default:
        return text(s);
    }
}

namespace {

// Synchronous writes are off on SQLite while the import runs and back on
// whichever way it ends.
class SynchronousOff {
public:
    SynchronousOff() : connection_(IsMySQL ? nullptr : SQLConnection)
    {
        if (connection_)
            connection_->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    ~SynchronousOff()
    {
        if (!connection_)
            return;
        try {
            connection_->execute(QStringLiteral("PRAGMA synchronous = ON"));
        } catch (const std::exception&) {
            // The connection is gone; there is nothing left to protect.
        }
    }
    SynchronousOff(const SynchronousOff&) = delete;
    SynchronousOff& operator=(const SynchronousOff&) = delete;

private:
    sql::Connection* connection_;
};

struct Assigned {
    int column;
    QString field;
    QString type;
};

QString insertText(const QString& table, const QString& fields, const QStringList& values)
{
    return QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" (") + fields +
           QStringLiteral(") VALUES (") + values.join(u',') + u')';
}

} // namespace

int ImportCsv(const TCsv& csv, const CsvImportSettings& settings, const CsvImportHooks& hooks)
{
    QList<Assigned> assigned;
    QStringList quotedFields;
    for (int i = 0; i < settings.columnFields.size(); ++i) {
        const QString& field = settings.columnFields[i];
        if (field.isEmpty())
            continue;
        assigned.append({i, field, GetTableFieldType(settings.table, field)});
        quotedFields << QuoteIdentifier(field);
    }
    if (settings.table.isEmpty() || assigned.isEmpty() || !CsvTableAllowed(settings.table))
        return -1;
    const QString fieldList = quotedFields.join(u',');
    auto log = [&](const QString& line, bool show) {
        if (hooks.log)
            hooks.log(line, show);
    };

    const int lines = csv.LineCount();
    if (hooks.start)
        hooks.start(lines - 1);
    log(QStringLiteral("Start."), false);
    int count = 0;
    auto finish = [&] {
        if (hooks.finished)
            hooks.finished();
    };
    try {
        SynchronousOff synchronousOff;
        SqlSource source;
        source.owner = shellServices().mainWindow();
        source.errorBox = false;
        source.reconnectBox = false;
        // The full statement is the same for every complete line.
        QStringList placeholders;
        for (int i = 0; i < assigned.size(); ++i)
            placeholders << QStringLiteral("?");
        const QString fullInsert = insertText(settings.table, fieldList, placeholders);

        QString value;
        for (int k = settings.firstRowFieldsName ? 1 : 0; k < lines; ++k) {
            if (hooks.cancelled && hooks.cancelled()) {
                log(QStringLiteral("Canceled."), true);
                break;
            }
            if (hooks.position)
                hooks.position(k);
            int fieldCount = csv.GetFieldCount(k);
            // An empty line is read as one empty field; it holds none.
            if (fieldCount == 1 && csv.GetField(k, 0).isEmpty())
                fieldCount = 0;
            sql::Params params;
            QStringList literals;
            for (const Assigned& a : std::as_const(assigned)) {
                if (a.column >= fieldCount)
                    continue;
                csv.ReadField(k, a.column, value);
                CsvImportValue v = ConvertCsvField(a.type, value, settings.dateRegional, settings.timeRegional);
                if (v.refused)
                    log(CsvRefusedValueText(k + 1, a.column + 1, value, a.type), true);
                params.add(std::move(v.bound));
                literals << v.literal;
            }
            if (!literals.isEmpty()) {
                const QString statement =
                    literals.size() == assigned.size()
                        ? fullInsert
                        : insertText(settings.table, fieldList, QStringList(literals.size(), QStringLiteral("?")));
                sql::Connection* connection = currentConnection();
                try {
                    if (!connection)
                        throw sql::Error(0, FixedText::NotConnected());
                    connection->execute(statement, params);
                    ++count;
                } catch (const sql::Error& e) {
                    // The hook and the log read the statement as literal text;
                    // it is only spelled out for a line that failed.
                    QString errorText;
                    RunSql(source, insertText(settings.table, fieldList, literals), connection,
                           [&e] { throw e; }, &errorText);
                    if (!errorText.isEmpty())
                        log(QStringLiteral("Line: %1; SQL error: %2").arg(k + 1).arg(errorText), true);
                }
            }
            if (hooks.progress)
                hooks.progress(QStringLiteral("%1 of %2").arg(k + 1).arg(lines));
        }
    } catch (...) {
        finish();
        log(QStringLiteral("Imported %1 records.").arg(count), false);
        log(QStringLiteral("Done."), false);
        throw;
    }
    finish();
    log(QStringLiteral("Imported %1 records.").arg(count), false);
    log(QStringLiteral("Done."), false);
    return count;
}

} // namespace kestro
