#include "shell/CsvImport.h"

#include "platform/csv/Csv.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/text/AsciiText.h"
#include "platform/core/Format.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Params.h"
#include "shell/CsvChoices.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kestro {

namespace {

CsvImportValue refused()
{
    CsvImportValue v;
    v.refused = true;
    v.bound = Variant::null();
    v.numberText = QStringLiteral("NULL");
    return v;
}

CsvImportValue number(const Variant& bound, const QString& literal)
{
    CsvImportValue v;
    v.bound = bound;
    v.numberText = literal;
    return v;
}

CsvImportValue text(const QString& t)
{
    CsvImportValue v;
    v.bound = Variant(t);
    return v;
}

// ASCII digits at `i`, at least `least` and at most `most` of them; `i`
// moves past them. Scanned by hand: a long import reads one per field.
bool digitsAt(QStringView s, qsizetype& i, int least, int most, qint64& value)
{
    value = 0;
    int n = 0;
    for (; n < most && i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++n)
        value = value * 10 + (s[i].unicode() - u'0');
    return n >= least;
}

// A sign and decimal digits within 32 bits; nothing else.
bool strictInt32(QStringView s, qint32& out)
{
    const bool negative = s.startsWith(u'-');
    qsizetype i = negative || s.startsWith(u'+') ? 1 : 0;
    const qsizetype first = i;
    while (i < s.size() && s[i] == u'0') // leading zeros do not count against the range
        ++i;
    qint64 v = 0;
    digitsAt(s, i, 0, 10, v);
    if (i == first || i != s.size())
        return false;
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = qint32(v);
    return true;
}

bool finiteNumber(const QString& s, QChar decimal, double& out)
{
    // Made once: the settings carry the month and day names.
    static const FormatSettings withDot = FormatSettings::invariant();
    static const FormatSettings withComma = [] {
        FormatSettings fs = FormatSettings::invariant();
        fs.decimalSeparator = u',';
        return fs;
    }();
    const FormatSettings& fs = decimal == u',' ? withComma : withDot;
    return TryStrToFloat(s, out, fs) && std::isfinite(out);
}

// hh:nn[:ss[.zzz]] at `i`, to the end of `s`; ":" or `sep` between the parts.
bool sqlTimeAt(QStringView s, qsizetype i, QChar sep)
{
    auto separator = [&] {
        if (i < s.size() && (s[i] == u':' || s[i] == sep)) {
            ++i;
            return true;
        }
        return false;
    };
    qint64 h = 0, m = 0, sec = 0, ms = 0;
    if (!digitsAt(s, i, 1, 2, h) || !separator() || !digitsAt(s, i, 2, 2, m))
        return false;
    if (separator()) {
        if (!digitsAt(s, i, 2, 2, sec))
            return false;
        if (i < s.size() && s[i] == u'.' && (++i, !digitsAt(s, i, 1, 3, ms)))
            return false;
    }
    return i == s.size() && h < 24 && m < 60 && sec < 60;
}

// "SQL format": a date yyyy-mm-dd with an optional time, or a time alone
// hh:nn[:ss[.zzz]]; ":" or the user's time separator between the time's parts.
bool sqlFormatTemporal(QStringView s)
{
    const QChar sep = FormatSettings::global().timeSeparator;
    qsizetype i = 0;
    qint64 y = 0, mo = 0, d = 0;
    const bool hasDate = digitsAt(s, i, 4, 4, y) && i < s.size() && s[i] == u'-';
    if (!hasDate)
        return sqlTimeAt(s, 0, sep);
    ++i;
    if (!digitsAt(s, i, 2, 2, mo) || i >= s.size() || s[i] != u'-' || (++i, !digitsAt(s, i, 2, 2, d)))
        return false;
    TDateTime date;
    if (!TryEncodeDate(int(y), int(mo), int(d), date))
        return false;
    if (i == s.size())
        return true;
    if (s[i] != u' ')
        return false;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return sqlTimeAt(s, i, sep);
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

QString CsvImportValue::literal() const
{
    if (bound.isString())
        return QuotedSqlString(bound.rawString());
    return numberText.isEmpty() ? sqlNumber(bound.toDouble()) : numberText;
}

QString CsvRefusedValueText(int line, int column, const QString& value, const QString& type)
{
    return QStringLiteral("Line: %1 Column: %2 \"%3\" is not valid %4 value").arg(line).arg(column).arg(value, type);
}

namespace {

// The type is looked up once per column, not once per field.
CsvImportValue convertField(FieldType t, const QString& s, bool dateRegional, bool timeRegional)
{
    if (s.isEmpty())
        return number(Variant::null(), QStringLiteral("NULL"));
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
            return number(Variant(v), QString()); // spelled out by literal() when asked
        return refused();
    }
    case FieldType::Boolean: {
        // ASCII letters fold only: no other letter lowers to one of these words'
        auto is = [&s](const char16_t* word) { return sameTextAscii(s, QStringView(word)); };
        if (is(u"yes") || is(u"true") || s == u"1")
            return number(Variant(1), QStringLiteral("1"));
        if (is(u"no") || is(u"false") || s == u"0")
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

} // namespace

CsvImportValue ConvertCsvField(const QString& type, const QString& s, bool dateRegional, bool timeRegional)
{
    return convertField(fieldTypeNamed(type), s, dateRegional, timeRegional);
}

namespace {

// Synchronous writes are off on SQLite while the import runs and back on
// whichever way it ends. Inside a transaction a script began the mode
// cannot change; it stays as it is.
class SynchronousOff {
public:
    SynchronousOff() : connection_(sqliteOutsideTransaction())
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
    static sql::Connection* sqliteOutsideTransaction()
    {
        sql::Connection* c = currentConnection();
        return c && c->kind() == sql::Kind::SQLite && !c->inTransaction() ? c : nullptr;
    }

    sql::Connection* connection_;
};

struct Assigned {
    int column;
    QString field;
    QString type; // as the schema names it, for the log
    FieldType kind;
};

QString insertText(const QString& table, const QString& fields, const QStringList& values)
{
    return QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" (") + fields +
           QStringLiteral(") VALUES (") + values.join(u',') + u')';
}

// The lines written since the last commit, in one transaction. A statement
// the database refuses changes nothing of its own and leaves the
// transaction open, so the good rows of its batch stay. Where the database
// rolls the whole transaction back instead (SQLite does on a full disk or an
// I/O error), the batch's good lines are written again in a transaction of
// their own; only when that fails too are they lost, and counted so.
class Batch {
public:
    // `insertLine` writes one line again; it raises sql::Error on failure.
    Batch(sql::Connection* connection, int linesPerCommit, std::function<void(int line)> insertLine)
        : connection_(connection), linesPerCommit_(std::max(linesPerCommit, 1)), insertLine_(std::move(insertLine))
    {
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Before a line's INSERT; raises sql::Error when no transaction can start.
    // Inside a transaction a script began, the rows are its to commit.
    void begin()
    {
        if (open_ || joined_)
            return;
        if (connection_->inTransaction()) {
            joined_ = true;
            return;
        }
        connection_->begin();
        open_ = true;
    }
    void inserted(int line)
    {
        if (joined_)
            ++committed_;
        else
            pending_.append(line);
    }

    struct End {
        bool ok = true;
        int lostRecords = 0;
        QString why;
    };
    // After a failed line: when the transaction went with it, the batch is
    // written again at once.
    End afterFailure() { return open_ && !connection_->inTransaction() ? end() : End{}; }
    // After a line: commits once the batch is full.
    End lineDone() { return open_ && ++lines_ >= linesPerCommit_ ? end() : End{}; }
    // Commits what the batch holds.
    End end()
    {
        if (!open_)
            return {};
        open_ = false;
        lines_ = 0;
        const QList<int> lines = std::exchange(pending_, {});
        QString why = QStringLiteral("the database ended the transaction");
        if (connection_->inTransaction()) {
            try {
                connection_->commit();
                committed_ += int(lines.size());
                return {};
            } catch (const sql::Error& e) {
                why = e.message();
                rollback();
            }
        }
        if (lines.isEmpty())
            return {false, 0, why};
        try {
            connection_->begin();
            for (int line : lines)
                insertLine_(line);
            connection_->commit();
            committed_ += int(lines.size());
            return {};
        } catch (const sql::Error& e) {
            rollback();
            return {false, int(lines.size()), e.message()};
        }
    }
    int committed() const { return committed_; }

private:
    void rollback()
    {
        try {
            if (connection_->inTransaction())
                connection_->rollback();
        } catch (const sql::Error&) {
            // The failure that brought us here is the one to report.
        }
    }

    sql::Connection* connection_;
    int linesPerCommit_;
    std::function<void(int)> insertLine_;
    bool open_ = false;
    bool joined_ = false;
    int lines_ = 0;
    QList<int> pending_; // the lines inserted since the last commit
    int committed_ = 0;
};

} // namespace

QString CsvImportSummaryDetails(const CsvImportTally& tally)
{
    QString out = QStringLiteral("Values refused: %1. Lines failed: %2.").arg(tally.refusedValues).arg(tally.failedLines);
    if (tally.stoppedAtLine > 0)
        out += QStringLiteral("\rThe import stopped at line %1: %2").arg(tally.stoppedAtLine).arg(tally.stopReason);
    if (tally.lostRecords > 0)
        out += QStringLiteral("\r%1 records read before it were not stored.").arg(tally.lostRecords);
    return out;
}

namespace {

// One run of the import: the file's lines, one INSERT each, in batches.
class LineImport {
public:
    LineImport(const TCsv& csv, const CsvImportSettings& settings, const CsvImportHooks& hooks,
               const QList<Assigned>& assigned, CsvImportTally& tally)
        : csv_(csv), settings_(settings), hooks_(hooks), assigned_(assigned), tally_(tally),
          connection_(currentConnection()),
          batch_(connection_, settings.linesPerCommit, [this](int k) {
              const Values v = values(k, false, false);
              connection_->execute(statementFor(v), v.params);
          })
    {
        QStringList quoted, placeholders;
        for (const Assigned& a : assigned) {
            quoted << QuoteIdentifier(a.field);
            placeholders << QStringLiteral("?");
        }
        fieldList_ = quoted.join(u',');
        fullInsert_ = insertText(settings.table, fieldList_, placeholders);
        source_.owner = shellServices().mainWindow();
        source_.errorBox = false;
        source_.reconnectBox = false;
    }

    // The number of records stored.
    int run()
    {
        const int lines = csv_.LineCount();
        const int first = settings_.firstRowFieldsName ? 1 : 0;
        const int rows = std::max(lines - first, 0);
        if (hooks_.start)
            hooks_.start(rows);
        log(QStringLiteral("Start."), false);
        try {
            synchronousOff_.emplace();
            for (int k = first; k < lines; ++k) {
                if (hooks_.cancelled && hooks_.cancelled()) {
                    log(QStringLiteral("Canceled."), true);
                    break;
                }
                const bool stopped = !insert(k);
                if (hooks_.position)
                    hooks_.position(k - first + 1);
                if (stopped)
                    break;
            }
        } catch (...) {
            finish(lines);
            throw;
        }
        finish(lines);
        return batch_.committed();
    }

private:
    struct Values {
        sql::Params params;
        int count = 0;
        QStringList literals; // spelled out only for a line that failed
    };

    // `report`: refused values are counted and logged (not when a line is
    // read a second time).
    Values values(int k, bool report, bool literals)
    {
        Values out;
        out.params.reserve(assigned_.size());
        int fieldCount = csv_.GetFieldCount(k);
        // An empty line is read as one empty field; it holds none.
        if (fieldCount == 1 && csv_.GetField(k, 0).isEmpty())
            fieldCount = 0;
        for (const Assigned& a : assigned_) {
            if (a.column >= fieldCount)
                continue;
            csv_.ReadField(k, a.column, value_);
            CsvImportValue v = convertField(a.kind, value_, settings_.dateRegional, settings_.timeRegional);
            if (v.refused && report) {
                ++tally_.refusedValues;
                log(CsvRefusedValueText(k + 1, a.column + 1, value_, a.type), true);
            }
            if (literals)
                out.literals << v.literal();
            else
                v.numberText = QString(); // lets the next field reuse value_'s buffer
            out.params.add(std::move(v.bound));
            ++out.count;
        }
        return out;
    }

    // The full statement is the same for every complete line.
    QString statementFor(const Values& v) const
    {
        return v.count == assigned_.size()
                   ? fullInsert_
                   : insertText(settings_.table, fieldList_, QStringList(v.count, QStringLiteral("?")));
    }

    // Line k; false when the import stops there.
    bool insert(int k)
    {
        const Values v = values(k, true, false);
        if (v.count == 0)
            return true;
        try {
            ReadyConnection(connection_);
            batch_.begin();
            connection_->execute(statementFor(v), v.params);
            batch_.inserted(k);
        } catch (const sql::Error& e) {
            ++tally_.failedLines;
            // The hook and the log read the statement as literal text.
            QString errorText;
            RunSql(source_, insertText(settings_.table, fieldList_, values(k, false, true).literals), connection_,
                   [&e] { throw e; }, &errorText);
            if (!errorText.isEmpty())
                log(QStringLiteral("Line: %1; SQL error: %2").arg(k + 1).arg(errorText), true);
            const Batch::End again = connection_ ? batch_.afterFailure() : Batch::End{};
            lose(again);
            // Every later line would meet the same wall.
            if (!connection_ || !connection_->isOpen() || connection_->isStorageFailure(e.code()) || !again.ok) {
                stopAt(k + 1, e.message());
                return false;
            }
        }
        const Batch::End e = batch_.lineDone();
        if (!e.ok) {
            stopAt(k + 1, e.why);
            lose(e);
            return false;
        }
        return true;
    }

    // The batch is committed before synchronous writes come back on.
    void finish(int lines)
    {
        const Batch::End e = batch_.end();
        if (!e.ok && tally_.stoppedAtLine == 0)
            stopAt(lines, e.why);
        lose(e);
        synchronousOff_.reset();
        if (hooks_.finished)
            hooks_.finished();
        log(QStringLiteral("Imported %1 records.").arg(batch_.committed()), false);
        log(QStringLiteral("Done."), false);
    }

    void stopAt(int line, const QString& reason)
    {
        tally_.stoppedAtLine = line;
        tally_.stopReason = reason;
        log(QStringLiteral("Stopped at line %1: %2").arg(line).arg(reason), true);
    }

    void lose(const Batch::End& e)
    {
        tally_.lostRecords += e.lostRecords;
        if (e.lostRecords > 0)
            log(QStringLiteral("%1 records read before it were not stored.").arg(e.lostRecords), true);
    }

    void log(const QString& line, bool show) const
    {
        if (hooks_.log)
            hooks_.log(line, show);
    }

    const TCsv& csv_;
    const CsvImportSettings& settings_;
    const CsvImportHooks& hooks_;
    const QList<Assigned>& assigned_;
    CsvImportTally& tally_;
    sql::Connection* connection_;
    Batch batch_;
    QString fieldList_;
    QString fullInsert_;
    SqlSource source_;
    std::optional<SynchronousOff> synchronousOff_;
    QString value_; // one buffer for every field read
};

} // namespace

int ImportCsv(const TCsv& csv, const CsvImportSettings& settings, const CsvImportHooks& hooks, CsvImportTally* tally)
{
    QList<Assigned> assigned;
    for (int i = 0; i < settings.columnFields.size(); ++i) {
        const QString& field = settings.columnFields[i];
        if (field.isEmpty())
            continue;
        const QString type = GetTableFieldType(settings.table, field);
        assigned.append({i, field, type, fieldTypeNamed(type)});
    }
    if (settings.table.isEmpty() || assigned.isEmpty() || !CsvTableAllowed(settings.table))
        return -1;
    CsvImportTally own;
    CsvImportTally& t = tally ? *tally : own;
    t = CsvImportTally{};
    return LineImport(csv, settings, hooks, assigned, t).run();
}

} // namespace kestro
