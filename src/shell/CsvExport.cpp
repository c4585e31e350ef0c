/*
 * Writes query results to CSV files through a writer over a QSaveFile, so each file replaces its
 * target only after the last row is flushed. Both exports open their rows with OpenSql and can
 * write a header of column or field names. They then pass every row through writeRows, which turns
 * each value into text with exportText and reports progress. Numbers get a dot decimal separator
 * and nulls become empty fields. On MySQL connections, date and time columns are reformatted into
 * fixed patterns.
 */
#include "shell/CsvExport.h"

#include "database/Globals.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/sql/ResultSet.h"
#include "shell/CsvChoices.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

namespace kestro {

namespace {

const QString* mySqlPattern(const QString& declaredType)
{
    // The date pattern keeps a zero time, so DATE and DATETIME columns come out in the same full
    // form.
    static const QString date = QStringLiteral("yyyy-mm-dd 00:00:00.000");
    static const QString dateTime = QStringLiteral("yyyy-mm-dd hh:nn:ss.000");
    if (declaredType.compare(u"DATE", Qt::CaseInsensitive) == 0)
        return &date;
    if (declaredType.compare(u"TIME", Qt::CaseInsensitive) == 0 ||
        declaredType.compare(u"DATETIME", Qt::CaseInsensitive) == 0 ||
        declaredType.compare(u"TIMESTAMP", Qt::CaseInsensitive) == 0)
        return &dateTime;
    // Any other declared type gets no pattern, leaving the value's own text.
    return nullptr;
}

// One file: created beside its place and renamed over it once complete.
class CsvFileOut {
public:
    CsvFileOut(const QString& fileName, const CsvExportFormat& f) : file_(fileName)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw ECsvError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file_.errorString()));
        writer_ = std::make_unique<TCsvWriter>(&file_, f.separator, f.endOfLine, f.enclosing, u'"');
    }
    TCsvWriter& writer() { return *writer_; }
    void commit()
    {
        // The writer is flushed and destroyed before commit because it writes into file_. If
        // commit is never reached, QSaveFile discards the partial file and the old one stays.
        writer_->Flush();
        writer_.reset();
        if (!file_.commit())
            throw ECsvError(QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString()));
    }

private:
    QSaveFile file_;
    std::unique_ptr<TCsvWriter> writer_;
};

// Numbers are written with the user's settings but a dot for decimals.
FormatSettings numberSettings()
{
    FormatSettings fs = FormatSettings::global();
    fs.decimalSeparator = u'.';
    return fs;
}

QString exportText(const sql::ResultSet& rows, int column, const FormatSettings& numbers)
{
    if (rows.isNull(column))
        return QString();
    const Variant v = rows.value(column);
    if (v.type() == Variant::Type::Double)
        return FloatToStr(v.toDouble(), numbers);
    // The rows come from the project's connection (OpenSql).
    if (currentDialect().isMySQL()) {
        if (const QString* pattern = mySqlPattern(rows.declaredType(column))) {
            // A TIME alone lands on day 0, as the pattern wants it.
            const QString text = v.toString();
            // An empty text skips conversion and falls through to the plain string.
            if (!text.isEmpty())
                return FormatDateTime(*pattern, SQLStrToDateTime(text));
        }
    }
    return v.toString();
}

// Writes the rows from the current one on; `label` makes the progress text
// of a count. Returns the count.
int writeRows(sql::ResultSet& rows, TCsvWriter& out, const CsvExportProgress& progress,
              const std::function<QString(int)>& label)
{
    int count = 0;
    const int columns = rows.columnCount();
    const FormatSettings numbers = numberSettings(); // copied once, not per value
    for (bool on = rows.onRow(); on; on = rows.next()) {
        // Progress fires before rows 0, 100, 200 and so on. For example, 250 rows give three
        // interim texts (0, 100, 200) and one final text for 250.
        if (progress && count % 100 == 0)
            progress(label(count), false);
        for (int c = 0; c < columns; ++c)
            out.Write(exportText(rows, c, numbers));
        out.NextLine();
        ++count;
    }
    if (progress)
        progress(label(count), true);
    return count;
}

} // namespace

QString CsvExportText(const sql::ResultSet& rows, int column)
{
    return exportText(rows, column, numberSettings());
}

QString CsvExportStatement(const QString& table, const QStringList& fields, const QString& where)
{
    QStringList items;
    for (const QString& f : fields) {
        const QString quoted = QuoteIdentifier(f);
        items << (GetFieldType(table, f) == FieldType::Calc
                      ? ExpandCalcFields(QuoteIdentifier(table) + u'.' + quoted, false)
                      : quoted);
    }
    QString sql = QStringLiteral("SELECT ") + items.join(u',') + QStringLiteral(" FROM ") + QuoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

int ExportQueryToCsv(const QString& FileName, const QString& SQL, const CsvExportFormat& format,
                     const CsvExportProgress& progress, QObject* form)
{
    std::unique_ptr<sql::ResultSet> rows;
    // A failed query returns before any file is opened, so the target file is left untouched.
    if (!OpenSql(SQL, form, nullptr, rows))
        return 0;
    // Construction throws ECsvError if the file cannot be opened, and the exception leaves this
    // function.
    CsvFileOut file(FileName, format);
    if (format.firstRowFieldsName) {
        for (int c = 0; c < rows->columnCount(); ++c)
            file.writer().Write(rows->columnName(c));
        file.writer().NextLine();
    }
    const int count = writeRows(*rows, file.writer(), progress,
                                [](int n) { return QStringLiteral("Exported %1 records.").arg(n); });
    file.commit();
    return count;
}

bool ExportTablesToCsv(const QString& Path, bool OverwriteIfExists, const CsvExportFormat& format,
                       const CsvExportProgress& progress, const CsvOverwriteQuestion& ask, QObject* form)
{
    bool result = true;
    for (const QString& table : CsvTables()) {
        // Path is joined to the table name directly, so it must end in a separator: "out/" and
        // "orders" give out/orders.csv.
        const QString fileName = Path + table + QStringLiteral(".csv");
        // An existing file is skipped when overwriting is off and there is no question callback,
        // or when the callback answers false.
        if (!OverwriteIfExists && QFile::exists(fileName) && !(ask && ask(fileName)))
            continue;
        const QStringList fields = GetTableFieldNames(table, true).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList list;
        for (const QString& f : fields)
            list << QuoteIdentifier(f);
        std::unique_ptr<sql::ResultSet> rows;
        if (!OpenSql(QStringLiteral("SELECT ") + list.join(u',') + QStringLiteral(" FROM ") + QuoteIdentifier(table), form,
                     nullptr, rows)) {
            result = false;
            // A failed query only marks the result, and later tables are still tried. A file that
            // cannot be created throws instead and ends the whole loop.
            continue;
        }
        CsvFileOut file(fileName, format);
        if (format.firstRowFieldsName) {
            for (const QString& f : fields)
                file.writer().Write(f);
            file.writer().NextLine();
        }
        // The count is not kept here; only the progress text reports it.
        writeRows(*rows, file.writer(), progress, [&table](int n) {
            return QStringLiteral("Table \"%1\". Exported %2 records.").arg(table).arg(n);
        });
        file.commit();
    }
    return result;
}

} // namespace kestro
