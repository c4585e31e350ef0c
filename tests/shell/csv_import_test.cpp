// The import on a real SQLite project: every conversion rule with its log
// line, lines that fail or are skipped, cancelling, synchronous writes off
// only while it runs, and an export read back in.

#include "CsvFixture.h"

#include "platform/csv/Csv.h"
#include "shell/CsvExport.h"
#include "shell/CsvImport.h"

#include <stdexcept>

using namespace kestro;
using namespace kestro::test;

TEST(CsvImport, ConversionTable)
{
    CsvProject p;
    FormatSettings::global().shortDateFormat = "dd/mm/yyyy";
    FormatSettings::global().dateSeparator = u'/';
    FormatSettings::global().timeSeparator = u'.';
    struct Case {
        const char* type;
        const char* text;
        bool regional;
        const char* literal; // null: refused
    };
    const Case cases[] = {
        {"TEXT", "", false, "NULL"},
        {"INTEGER", "", false, "NULL"},
        {"INTEGER", "-42", false, "-42"},
        {"INTEGER", "+7", false, "+7"},
        {"INTEGER", "2147483648", false, nullptr},
        {"INTEGER", "$1F", false, nullptr},
        {"INTEGER", "0x1F", false, nullptr},
        {"INTEGER", " 5", false, nullptr},
        {"INTEGER", "abc", false, nullptr},
        {"REAL", "12.5", false, "12.5"},
        {"REAL", "12,5", false, "12.5"},
        {"REAL", "1.234,5", false, nullptr},
        {"REAL", "NAN", false, nullptr},
        {"CURRENCY", "0,1", false, "0.1"},
        {"BOOLEAN", "Yes", false, "1"},
        {"BOOLEAN", "FALSE", false, "0"},
        {"BOOLEAN", "1", false, "1"},
        {"BOOLEAN", "2", false, nullptr},
        {"DATE", "2021-04-19", false, "'2021-04-19'"},
        {"DATE", "2021-04-19 00:00:00.000", false, "'2021-04-19 00:00:00.000'"},
        {"DATE", "2021-02-30", false, nullptr},
        {"DATE", "19/04/2021", false, nullptr},
        {"DATE", "'); DROP TABLE items; --", false, nullptr},
        {"DATE", "19/04/2021", true, "'2021-04-19 00:00:00.000'"},
        {"DATE", "not a date", true, nullptr},
        {"DATETIME", "19/04/2021 10.20.30", true, "'2021-04-19 10:20:30.000'"},
        {"TIME", "1899-12-30 10:20:30.000", false, "'1899-12-30 10:20:30.000'"},
        {"TIME", "10.20", false, "'10.20'"},
        {"TIME", "25:00", false, nullptr},
        {"TIME", "10.20.30", true, "'1899-12-30 10:20:30.000'"},
        {"TEXT", "it's", false, "'it''s'"},
        {"FILE", "a.pdf", false, "'a.pdf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        const CsvImportValue v = ConvertCsvField(c.type, c.text, c.regional, c.regional);
        EXPECT_EQ(v.refused, c.literal == nullptr);
        EXPECT_EQ(v.literal, c.literal ? QString(c.literal) : QString("NULL"));
    }
    EXPECT_EQ(CsvRefusedValueText(3, 2, "abc", "INTEGER"), "Line: 3 Column: 2 \"abc\" is not valid INTEGER value");
}

namespace {

int synchronousNow()
{
    sql::ResultSet rs = SQLConnection->query("PRAGMA synchronous");
    rs.next();
    return rs.value(0).toInt();
}

struct ImportRun {
    QStringList log;
    QList<int> positions;
    QStringList progress;
    QList<int> synchronous; // PRAGMA synchronous seen before each line
    bool finished = false;
    CsvImportHooks hooks(std::function<bool(int)> cancelAt = {})
    {
        CsvImportHooks h;
        h.position = [this](int k) {
            positions << k;
            synchronous << synchronousNow();
        };
        h.progress = [this](const QString& t) { progress << t; };
        h.log = [this](const QString& line, bool) { log << line; };
        h.cancelled = [this, cancelAt] { return cancelAt && cancelAt(int(positions.size())); };
        h.finished = [this] { finished = true; };
        return h;
    }
};

} // namespace

TEST(CsvImport, LinesLogAndSynchronousWrites)
{
    CsvProject p;
    TCsv csv;
    csv.LoadString("name,qty,price\r\nanna,abc,\"12,5\"\r\n\r\nbob,2\r\n,3,1\r\nshort\r\n");
    ImportRun run;
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name", "qty", "price"};
    s.firstRowFieldsName = true;
    const int n = ImportCsv(csv, s, run.hooks());
    // "bob" misses a column, so its INSERT fails; the empty line is skipped
    // silently; the NOT NULL name refuses the line with an empty one.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p.rows("SELECT name, qty, price FROM items"), QStringList{"anna|<null>|12.5"});
    ASSERT_GE(run.log.size(), 5);
    EXPECT_EQ(run.log[0], "Start.");
    EXPECT_EQ(run.log[1], "Line: 2 Column: 2 \"abc\" is not valid INTEGER value");
    EXPECT_TRUE(run.log[2].startsWith("Line: 4; SQL error: ")) << run.log[2].toStdString();
    EXPECT_TRUE(run.log[2].contains("   SQL: INSERT INTO \"items\" (\"name\",\"qty\",\"price\") VALUES ('bob',2)"));
    EXPECT_TRUE(run.log[3].startsWith("Line: 5; SQL error: ")) << run.log[3].toStdString();
    EXPECT_EQ(run.log.mid(run.log.size() - 2), (QStringList{"Imported 1 records.", "Done."}));
    EXPECT_EQ(run.positions, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(run.progress.first(), "2 of 6");
    EXPECT_TRUE(run.finished);
    for (int mode : run.synchronous)
        EXPECT_EQ(mode, 0);
    EXPECT_NE(synchronousNow(), 0);
}

TEST(CsvImport, CancelAndExceptionsRestoreSynchronousWrites)
{
    CsvProject p;
    TCsv csv;
    csv.LoadString("a\r\nb\r\nc\r\nd\r\n");
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name"};
    ImportRun cancelled;
    EXPECT_EQ(ImportCsv(csv, s, cancelled.hooks([](int seen) { return seen == 2; })), 2);
    EXPECT_TRUE(cancelled.log.contains("Canceled."));
    EXPECT_EQ(cancelled.log.mid(cancelled.log.size() - 2), (QStringList{"Imported 2 records.", "Done."}));
    EXPECT_NE(synchronousNow(), 0);

    ImportRun thrown;
    CsvImportHooks h = thrown.hooks();
    h.progress = [](const QString&) { throw std::runtime_error("stop"); };
    EXPECT_THROW(ImportCsv(csv, s, h), std::runtime_error);
    EXPECT_EQ(thrown.log.mid(thrown.log.size() - 2), (QStringList{"Imported 1 records.", "Done."}));
    EXPECT_NE(synchronousNow(), 0);
}

TEST(CsvImport, NothingConfigured)
{
    CsvProject p;
    TCsv csv;
    csv.LoadString("a\r\n");
    CsvImportSettings s;
    s.columnFields = {"name"};
    EXPECT_EQ(ImportCsv(csv, s, {}), -1);
    s.table = "items";
    s.columnFields = {QString()};
    EXPECT_EQ(ImportCsv(csv, s, {}), -1);
    s.table = "_user";
    s.columnFields = {"username"};
    CurrentUser().Enabled = true;
    CurrentUser().is_admin = false;
    EXPECT_EQ(ImportCsv(csv, s, {}), -1);
}

TEST(CsvImport, ExportReadsBackEveryType)
{
    CsvProject p;
    p.exec("INSERT INTO items (name, qty, price, paid, day, at, stamp, cost) VALUES "
           "('it''s, \"x\"', -3, 0.1, 0, '2021-04-19 00:00:00.000', '1899-12-30 10:20:30.000', "
           "'2021-04-19 10:20:30.000', 12.25)");
    p.exec("INSERT INTO items (name) VALUES ('empty')");
    const QString cols = "name, qty, price, paid, day, at, stamp, cost";
    const QStringList before = p.rows("SELECT " + cols + " FROM items ORDER BY id");
    const QString file = p.dir + "items.csv";
    ASSERT_EQ(ExportQueryToCsv(file, "SELECT " + cols + " FROM items", {u';', true, ceLf, true}, {}, nullptr), 2);
    p.exec("DELETE FROM items");
    TCsv csv(u';');
    csv.LoadUtf8File(file);
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = cols.split(", ");
    s.firstRowFieldsName = true;
    ImportRun run;
    EXPECT_EQ(ImportCsv(csv, s, run.hooks()), 2);
    EXPECT_EQ(p.rows("SELECT " + cols + " FROM items ORDER BY id"), before);
}
