// The demo project's tables leave through the export and come back through
// the import unchanged (stored pictures and files travel by their names).

#include "CsvFixture.h"

#include "platform/csv/Csv.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "shell/CsvExport.h"
#include "shell/CsvImport.h"


using namespace kestro;
using namespace kestro::test;

namespace {

// The columns an export writes: "id", then the fields, pictures and files by their "_filename".
QString exportedColumns(const QString& table)
{
    QStringList fields = GetTableFieldNames(table, true).split("\r\n", Qt::SkipEmptyParts);
    fields.prepend("id");
    QStringList quoted;
    for (const QString& f : fields)
        quoted << QuoteIdentifier(f);
    return quoted.join(',');
}

QStringList allRows(const QString& table)
{
    // Sorting by id lets the rows read before the export be compared one by one with the rows read
    // after the import, whatever order the file holds them in.
    return rowsOf(SQLConnection, "SELECT " + exportedColumns(table) + " FROM " + QuoteIdentifier(table) + " ORDER BY id");
}

} // namespace

TEST(CsvDemo, EveryTableExportsAndImportsBackUnchanged)
{
    ProjectFolder p;
    copyDemoWithSeed(p);
    installCsvDialogs();
    ASSERT_EQ(p.start().end(), InitEnd::Completed);

    QMap<QString, QStringList> before;
    for (const QString& table : slTables) {
        before[table] = allRows(table);
        const QString file = p.dir + table + ".csv";
        EXPECT_EQ(ExportQueryToCsv(file, "SELECT " + exportedColumns(table) + " FROM " + QuoteIdentifier(table),
                                   {u',', true, ceCrLf, true}, {}, nullptr),
                  before[table].size());
    }
    // With foreign keys off, the tables can be emptied and refilled in list order even where one
    // table refers to another.
    SQLConnection->execute("PRAGMA foreign_keys = OFF");
    for (const QString& table : slTables)
        SQLConnection->execute("DELETE FROM " + QuoteIdentifier(table));
    for (const QString& table : slTables) {
        TCsv csv;
        csv.LoadUtf8File(p.dir + table + ".csv");
        CsvImportSettings s;
        s.table = table;
        // The file's first line, written by the export, names the target field of each column, so
        // the mapping follows the export's own column order.
        for (int c = 0; c < csv.GetFieldCount(0); ++c)
            s.columnFields << csv.GetField(0, c);
        // This keeps the header line out of the imported rows, so the imported count can equal the
        // count exported.
        s.firstRowFieldsName = true;
        QStringList log;
        CsvImportHooks h;
        h.log = [&](const QString& line, bool) { log << line; };
        // On a mismatch, the import's collected log lines are printed with the failure.
        EXPECT_EQ(ImportCsv(csv, s, h), before[table].size()) << log.join('\n').toStdString();
        EXPECT_EQ(allRows(table), before[table]) << table.toStdString();
    }
    // This stops the test from passing with nothing checked when there are no tables.
    EXPECT_FALSE(before.isEmpty());
}
