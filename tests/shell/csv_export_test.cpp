// The export operations on a real SQLite project: bytes written for each
// choice, readers of other programs agreeing, the whole-database export's
// questions, failures that keep earlier files, and the users' tables.

#include "CsvFixture.h"

#include "platform/csv/Csv.h"
#include "database/Schema.h"
#include "shell/CsvChoices.h"
#include "shell/CsvExport.h"
#include "shell/ExportDialog.h"

#include <QProcess>
#include <QStandardPaths>

using namespace kestro;
using namespace kestro::test;

namespace {

// Inserts the two rows several tests export. The first fills every listed column and has a blank
// in its name. The second puts quotes and a comma in its name and leaves qty NULL. Columns the
// second INSERT leaves out show up empty in the expected exports.
void fillItems(CsvProject& p)
{
    // The time-only column holds a 1899-12-30 date and the date-only column a midnight time, and
    // the exports below expect both back exactly as stored.
    p.exec("INSERT INTO items (name, qty, price, paid, day, at, stamp, cost) VALUES "
           "('two words', 3, 1234.5, 1, '2021-04-19 00:00:00.000', '1899-12-30 10:20:30.000', "
           "'2021-04-19 10:20:30.000', 0.1)");
    // The tiny price checks that 0.000012 is written in plain decimals, as the expected bytes
    // show.
    p.exec("INSERT INTO items (name, qty, price) VALUES ('say \"hi\", then go', NULL, 0.000012)");
}

} // namespace

TEST(CsvExport, BytesForEachChoiceAndLocale)
{
    CsvProject p;
    fillItems(p);
    // The same file is written for every case. Each export replaces it before the check reads it.
    const QString file = p.dir + "out.csv";
    // decimal becomes the global decimal separator before the export, format goes to the export
    // unchanged, and expected is the whole file.
    struct Case {
        QChar decimal;
        CsvExportFormat format;
        QByteArray expected;
    };
    // With enclosing on, a blank is enough to enclose a field.
    const QByteArray rows = "1,\"two words\",3,1234.5,1,\"2021-04-19 00:00:00.000\",\"1899-12-30 10:20:30.000\","
                            "\"2021-04-19 10:20:30.000\",0.1\r"
                            "2,\"say \"\"hi\"\", then go\",,0.000012,,,,,\r";
    // Going by the expected bytes, the first field is the separator, the second flag turns
    // enclosing on and the fourth writes the header row. In the third case enclosing is off, so
    // only the field holding quotes is enclosed, with its quotes doubled.
    const Case cases[] = {
        {u'.', {u',', true, ceCr, true}, "id,name,qty,price,paid,day,at,stamp,cost\r" + rows},
        // A "," locale writes numbers with "." all the same.
        {u',', {u',', true, ceCr, true}, "id,name,qty,price,paid,day,at,stamp,cost\r" + rows},
        {u'.', {u';', false, ceLf, false},
         "1;two words;3;1234.5;1;2021-04-19 00:00:00.000;1899-12-30 10:20:30.000;2021-04-19 10:20:30.000;0.1\n"
         "2;\"say \"\"hi\"\", then go\";;0.000012;;;;;\n"},
    };
    // Each pass changes only the locale's decimal separator and then runs the same query. That is
    // why the two comma cases must give identical bytes.
    for (const Case& c : cases) {
        FormatSettings::global().decimalSeparator = c.decimal;
        const int n = ExportQueryToCsv(file, "SELECT id, name, qty, price, paid, day, at, stamp, cost FROM items",
                                       c.format, {}, nullptr);
        // The return value is the number of data rows written. The header line is not counted.
        EXPECT_EQ(n, 2);
        // Comparing as QString makes a failure print readable text.
        EXPECT_EQ(QString(CsvProject::read(file)), QString(c.expected));
    }
}

TEST(CsvExport, OtherReadersAgree)
{
    const QString python = QStandardPaths::findExecutable("python3");
    const QString sqlite = QStandardPaths::findExecutable("sqlite3");
    // The comparison needs both external programs, so the test is skipped rather than failed on
    // machines without them.
    if (python.isEmpty() || sqlite.isEmpty())
        GTEST_SKIP() << "python3 or sqlite3 missing";
    CsvProject p;
    fillItems(p);
    const QString file = p.dir + "items.csv";
    // Uses CRLF line ends with a header, the form other CSV readers take by default.
    ASSERT_EQ(ExportQueryToCsv(file, "SELECT name, qty FROM items", {u',', true, ceCrLf, true}, {}, nullptr), 2);

    QProcess py;
    // Python's csv module reads the file opened with newline='', so quoted fields and CRLF are
    // parsed by the reader itself. The rows are printed as JSON so they can be compared byte for
    // byte.
    py.start(python, {"-c", "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='')))))",
                      file});
    ASSERT_TRUE(py.waitForFinished());
    EXPECT_EQ(py.readAllStandardOutput().trimmed(),
              R"([["name", "qty"], ["two words", "3"], ["say \"hi\", then go", ""]])");

    QProcess sq;
    // Importing into a table that does not exist yet makes the sqlite3 shell take the first CSV
    // row as the column names, so t gets columns name and qty.
    sq.start(sqlite, {p.dir + "fresh.db", "-cmd", ".mode csv", "-cmd", ".import " + file + " t",
                      "SELECT name || '/' || qty FROM t ORDER BY rowid;"});
    ASSERT_TRUE(sq.waitForFinished());
    // The second row ends in "go/" rather than NULL, so the empty qty was read as empty text.
    EXPECT_EQ(sq.readAllStandardOutput(), "\"two words/3\"\n\"say \"\"hi\"\", then go/\"\n");
}

TEST(CsvExport, FailuresKeepTheEarlierFile)
{
    CsvProject p;
    fillItems(p);
    const QString file = p.dir + "kept.csv";
    // The file holds known content before the failing exports, so any write to it would show.
    p.write("kept.csv", "earlier");
    p.answer({"no"});
    // A bad query, and a filter holding a second statement, write nothing.
    EXPECT_EQ(ExportQueryToCsv(file, "SELECT nothing FROM items", {}, {}, nullptr), 0);
    EXPECT_EQ(ExportQueryToCsv(file, "SELECT name FROM items WHERE 1=1; DELETE FROM items", {}, {}, nullptr), 0);
    EXPECT_EQ(CsvProject::read(file), "earlier");
    // The DELETE after the semicolon never ran: both rows are still there.
    EXPECT_EQ(p.rows("SELECT COUNT(*) FROM items"), QStringList{"2"});
    // A folder that does not exist raises, and leaves no file behind.
    EXPECT_THROW(ExportQueryToCsv(p.dir + "none/x.csv", "SELECT name FROM items", {}, {}, nullptr), ECsvError);
    // The failed open leaves no partial file in the missing folder.
    EXPECT_FALSE(QFile::exists(p.dir + "none/x.csv"));
}

TEST(CsvExport, ProgressCountsFromZeroEveryHundred)
{
    CsvProject p;
    // 250 rows, which is not a multiple of 100, so the last report differs from the periodic ones.
    for (int i = 0; i < 250; ++i)
        p.exec(QStringLiteral("INSERT INTO notes (body) VALUES ('n%1')").arg(i));
    QStringList texts;
    QList<bool> lasts;
    // The callback gets the report text and whether it is the final report.
    ExportQueryToCsv(p.dir + "n.csv", "SELECT body FROM notes", {}, [&](const QString& t, bool last) {
        texts << t;
        lasts << last;
    }, nullptr);
    // One report comes before any row, then one every 100 rows, then a final one with the true
    // total of 250.
    EXPECT_EQ(texts, (QStringList{"Exported 0 records.", "Exported 100 records.", "Exported 200 records.",
                                  "Exported 250 records."}));
    // Only the final report has last set.
    EXPECT_EQ(lasts, (QList<bool>{false, false, false, true}));
}

TEST(CsvExport, WholeDatabaseAsksOncePerExistingFile)
{
    CsvProject p;
    fillItems(p);
    p.exec("INSERT INTO notes (body) VALUES ('a')");
    const QString dir = p.dir + "all/";
    // The folder must exist already, and both target files are in it.
    QDir().mkpath(dir);
    p.write("all/items.csv", "old items");
    p.write("all/notes.csv", "old notes");
    QStringList asked;
    QStringList progress;
    // The question callback gets the full path of each file that already exists. Returning false
    // keeps that file and skips its table, as items.csv shows.
    const bool ok = ExportTablesToCsv(dir, false, {u',', true, ceLf, true},
                                      [&](const QString& t, bool) { progress << t; },
                                      [&](const QString& path) {
                                          asked << QFileInfo(path).fileName();
                                          return path.endsWith("notes.csv");
                                      },
                                      nullptr);
    EXPECT_TRUE(ok);
    // Each existing file is asked about exactly once, in table order.
    EXPECT_EQ(asked, (QStringList{"items.csv", "notes.csv"}));
    EXPECT_EQ(CsvProject::read(dir + "items.csv"), "old items");
    // No "id": the schema does not list one.
    EXPECT_EQ(CsvProject::read(dir + "notes.csv"), "body\na\n");
    // The skipped items table sends no progress. Each report for notes is prefixed with the
    // table's name.
    EXPECT_EQ(progress, (QStringList{"Table \"notes\". Exported 0 records.", "Table \"notes\". Exported 1 records."}));
}

TEST(CsvExport, UsersTablesOnlyForAdministrators)
{
    CsvProject p;
    const QString dir = p.dir + "users/";
    QDir().mkpath(dir);
    // slTables is a global list of tables. The two names appended here are removed again at the
    // end so other tests see the original list.
    slTables << "_user" << "_role";
    CurrentUser().Enabled = true;
    CurrentUser().is_admin = false;
    // For a non-admin user with checking enabled, the two underscore tables are left out of the
    // list.
    EXPECT_EQ(CsvTables(), (QStringList{"items", "notes"}));
    // The table name matches regardless of case and double quotes.
    EXPECT_TRUE(CsvTextNamesDeniedTable("id IN (SELECT id FROM \"_USER\")"));
    // A name that only appears inside a string literal does not count as a table reference.
    EXPECT_FALSE(CsvTextNamesDeniedTable("name = 'x_user'"));
    // Exporting all tables still succeeds; the denied tables simply get no file.
    EXPECT_TRUE(ExportTablesToCsv(dir, true, {}, {}, {}, nullptr));
    EXPECT_FALSE(QFile::exists(dir + "_user.csv"));
    EXPECT_TRUE(QFile::exists(dir + "items.csv"));
    CurrentUser().is_admin = true;
    // Admins see the extra tables after the others, in slTables order.
    EXPECT_EQ(CsvTables(), (QStringList{"items", "notes", "_user", "_role"}));
    EXPECT_FALSE(CsvTextNamesDeniedTable("id IN (SELECT id FROM _user)"));
    slTables.removeLast();
    slTables.removeLast();
}

TEST(CsvExport, EmptySchemaSucceedsWithoutFiles)
{
    CsvProject p;
    // The global list is saved so it can be put back after the test empties it.
    const QStringList saved = slTables;
    slTables.clear();
    const QString dir = p.dir + "empty/";
    QDir().mkpath(dir);
    // With no tables the export reports success and writes nothing.
    EXPECT_TRUE(ExportTablesToCsv(dir, true, {}, {}, {}, nullptr));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    slTables = saved;
}
