// The CSV export and import over MySQL against the test run's real server:
// the formatting of dates, times, numbers and NULL, and every column type
// read back in.

#include "CsvFixture.h"

#include "platform/csv/Csv.h"
#include "shell/OptionsKestro.h"
#include "database/Settings.h"
#include "mysql/MySqlTestServer.h"
#include "shell/CsvExport.h"
#include "shell/CsvImport.h"

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kColumns = "name, qty, price, paid, day, at, stamp, cost";

} // namespace

TEST(CsvMySql, ExportFormatsAndReadsBack)
{
    MySqlCsvProject p;
    ASSERT_TRUE(IsMySQL);
    MySQLConnection->execute("INSERT INTO items (name, qty, price, paid, day, at, stamp, cost) VALUES "
                             "('it''s, \"x\"', -3, 1234.5, 1, '2021-04-19', '10:20:30', '2021-04-19 10:20:30', 0.1)");
    MySQLConnection->execute("INSERT INTO items (name) VALUES ('empty')");
    FormatSettings::global().decimalSeparator = u',';
    const QString file = p.dir + "items.csv";
    const QString select = QStringLiteral("SELECT %1 FROM items ORDER BY id").arg(kColumns);
    ASSERT_EQ(ExportQueryToCsv(file, select, {u';', false, ceLf, true}, {}, nullptr), 2);
    EXPECT_EQ(QString(CsvProject::read(file)),
              "name;qty;price;paid;day;at;stamp;cost\n"
              "\"it's, \"\"x\"\"\";-3;1234.5;1;2021-04-19 00:00:00.000;1899-12-30 10:20:30.000;"
              "2021-04-19 10:20:30.000;0.1\n"
              "empty;;;;;;;\n");
    // Each ":" of the patterns is the user's time separator.
    FormatSettings::global().timeSeparator = u'.';
    ASSERT_EQ(ExportQueryToCsv(file, "SELECT at FROM items WHERE id = 1", {u';', false, ceLf, false}, {}, nullptr),
              1);
    EXPECT_EQ(QString(CsvProject::read(file)), "1899-12-30 10.20.30.000\n");
    FormatSettings::global().timeSeparator = u':';

    const QStringList before = p.rows(select);
    ASSERT_EQ(ExportQueryToCsv(file, select, {u';', true, ceCrLf, true}, {}, nullptr), 2);
    MySQLConnection->execute("DELETE FROM items");
    TCsv csv(u';');
    csv.LoadUtf8File(file);
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = QString(kColumns).split(", ");
    s.firstRowFieldsName = true;
    QStringList log;
    CsvImportHooks h;
    h.log = [&](const QString& line, bool) { log << line; };
    EXPECT_EQ(ImportCsv(csv, s, h), 2) << log.join('\n').toStdString();
    EXPECT_EQ(p.rows(select), before);
}

// Batches on the server: a refused line keeps the other rows of its batch,
// and every batch is committed (read through a connection of its own).
TEST(CsvMySql, ImportBatchesKeepEveryGoodRowAroundARefusedLine)
{
    MySqlCsvProject p;
    TCsv csv;
    csv.LoadString(",1\r\nb,2\r\nc,3\r\n,4\r\ne,5\r\nf,6\r\n,7\r\n");
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name", "qty"};
    s.linesPerCommit = 3;
    CsvImportTally tally;
    EXPECT_EQ(ImportCsv(csv, s, {}, &tally), 4);
    EXPECT_EQ(tally.failedLines, 3);
    EXPECT_EQ(tally.stoppedAtLine, 0);
    EXPECT_FALSE(MySQLConnection->inTransaction());
    EXPECT_EQ(p.committedRows("SELECT qty FROM items ORDER BY id"), (QStringList{"2", "3", "5", "6"}));
}
