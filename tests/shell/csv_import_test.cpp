// The import on a real SQLite project: every conversion rule with its log
// line, lines that fail or are skipped, cancelling, synchronous writes off
// only while it runs, and an export read back in.

#include "CsvFixture.h"

#include "platform/csv/Csv.h"
#include "shell/CsvExport.h"
#include "shell/CsvImport.h"

#include <QFileInfo>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using namespace kestro;
using namespace kestro::test;

TEST(CsvImport, ConversionTable)
{
    CsvProject p;
    // These regional settings (day/month/year with "/" and a "." time separator) matter only for
    // the cases whose regional flag is set.
    FormatSettings::global().shortDateFormat = "dd/mm/yyyy";
    FormatSettings::global().dateSeparator = u'/';
    FormatSettings::global().timeSeparator = u'.';
    // literal is the SQL text expected for the field; null means the field is refused.
    struct Case {
        const char* type;
        const char* text;
        bool regional;
        const char* literal; // null: refused
    };
    // Integers must fit 32 bits: 2147483648 and -2147483649 are refused, while -2147483648 passes.
    // Signs and leading zeros are kept as typed, and spaces or hex forms are refused. REAL turns a
    // lone "," into ".". Booleans take yes, no, true, false, 0 and 1 in any case, but nothing near
    // them. Non-regional dates must be valid ISO dates. Regional values become full ISO
    // timestamps; times get a 1899-12-30 date. Text is quoted with its apostrophes doubled.
    const Case cases[] = {
        {"TEXT", "", false, "NULL"},
        {"INTEGER", "", false, "NULL"},
        {"INTEGER", "-42", false, "-42"},
        {"INTEGER", "+7", false, "+7"},
        {"INTEGER", "2147483648", false, nullptr},
        {"INTEGER", "-2147483648", false, "-2147483648"},
        {"INTEGER", "-2147483649", false, nullptr},
        {"INTEGER", "000000000000042", false, "000000000000042"},
        {"INTEGER", "99999999999999999999", false, nullptr},
        {"INTEGER", "-", false, nullptr},
        {"INTEGER", "5 ", false, nullptr},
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
        {"BOOLEAN", "tRuE", false, "1"},
        {"BOOLEAN", "no", false, "0"},
        {"BOOLEAN", "NO ", false, nullptr},
        {"BOOLEAN", "ye", false, nullptr},
        {"BOOLEAN", "yess", false, nullptr},
        {"BOOLEAN", "ye\u017f", false, nullptr}, // a letter that only folds to "s"
        {"BOOLEAN", "01", false, nullptr},
        {"REAL", "-0.000000000000000000000000000000000000000000000000000000000000000000000000000012e77", false,
         "-0.000000000000000000000000000000000000000000000000000000000000000000000000000012e77"},
        {"DATE", "2021-04-19", false, "'2021-04-19'"},
        {"DATE", "2021-04-19 00:00:00.000", false, "'2021-04-19 00:00:00.000'"},
        {"DATE", "2021-02-30", false, nullptr},
        {"DATE", "2021-4-19", false, nullptr},
        {"DATETIME", "2021-04-19  9:05", false, "'2021-04-19  9:05'"},
        {"DATETIME", "2021-04-19T09:05", false, nullptr},
        {"DATETIME", "2021-04-19 09:05:07.1234", false, nullptr},
        {"DATETIME", "2021-04-19 24:00", false, nullptr},
        {"DATE", "19/04/2021", false, nullptr},
        {"DATE", "'); DROP TABLE items; --", false, nullptr},
        {"DATE", "19/04/2021", true, "'2021-04-19 00:00:00.000'"},
        {"DATE", "not a date", true, nullptr},
        {"DATETIME", "19/04/2021 10.20.30", true, "'2021-04-19 10:20:30.000'"},
        {"TIME", "1899-12-30 10:20:30.000", false, "'1899-12-30 10:20:30.000'"},
        {"TIME", "10.20", false, "'10.20'"},
        {"TIME", "25:00", false, nullptr},
        {"TIME", "10:2", false, nullptr},
        {"TIME", "10:20:60", false, nullptr},
        {"TIME", "10:20:30.5", false, "'10:20:30.5'"},
        {"TIME", "10.20.30", true, "'1899-12-30 10:20:30.000'"},
        {"TEXT", "it's", false, "'it''s'"},
        {"FILE", "a.pdf", false, "'a.pdf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        // The test passes the same regional value in both flags.
        const CsvImportValue v = ConvertCsvField(c.type, c.text, c.regional, c.regional);
        EXPECT_EQ(v.refused, c.literal == nullptr);
        // A refused field still yields the literal NULL.
        EXPECT_EQ(v.literal(), c.literal ? QString(c.literal) : QString("NULL"));
    }
    // The message gives the line and the column as passed in, then the value in quotes and the
    // type.
    EXPECT_EQ(CsvRefusedValueText(3, 2, "abc", "INTEGER"), "Line: 3 Column: 2 \"abc\" is not valid INTEGER value");
}

namespace {

int synchronousNow()
{
    // SQLite reports synchronous as a number, and 0 means OFF.
    sql::ResultSet rs = SQLConnection->query("PRAGMA synchronous");
    rs.next();
    return rs.value(0).toInt();
}

// Gathers everything an import reports through its hooks, so a test can check the log, the row
// positions and the synchronous mode afterwards.
struct ImportRun {
    QStringList log;
    QList<int> positions;
    QList<int> synchronous; // PRAGMA synchronous seen before each line
    bool finished = false;
    CsvImportHooks hooks(std::function<bool(int)> cancelAt = {})
    {
        CsvImportHooks h;
        // Each report of a data-row count also samples the synchronous mode at that moment, which
        // shows it during the import.
        h.position = [this](int k) {
            positions << k;
            synchronous << synchronousNow();
        };
        // The flag passed with each log line is ignored.
        h.log = [this](const QString& line, bool) { log << line; };
        // The cancel check is asked with the number of positions reported so far. Without cancelAt
        // the import is never cancelled.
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
    // A header line, then: anna with a bad qty and the price "12,5"; an empty line; bob with only
    // two fields; a line with an empty name; and "short" with a single field.
    csv.LoadString("name,qty,price\r\nanna,abc,\"12,5\"\r\n\r\nbob,2\r\n,3,1\r\nshort\r\n");
    ImportRun run;
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name", "qty", "price"};
    s.firstRowFieldsName = true;
    CsvImportTally tally;
    const int n = ImportCsv(csv, s, run.hooks(), &tally);
    // "bob" misses a column, so its INSERT fails; the empty line is skipped
    // silently; the NOT NULL name refuses the line with an empty one.
    EXPECT_EQ(n, 1);
    // The refused "abc" became NULL and "12,5" became 12.5, yet anna's row still went in. A
    // refused value does not drop its line.
    EXPECT_EQ(p.committedRows("SELECT name, qty, price FROM items"), QStringList{"anna|<null>|12.5"});
    EXPECT_EQ(tally.refusedValues, 1);
    EXPECT_EQ(tally.failedLines, 3);
    // 0 means the import ran to the end without stopping.
    EXPECT_EQ(tally.stoppedAtLine, 0);
    EXPECT_EQ(CsvImportSummaryDetails(tally), "Values refused: 1. Lines failed: 3.");
    // The log holds at least: Start, the refused value, two SQL errors, the count and Done. Lines
    // in between are not checked.
    ASSERT_GE(run.log.size(), 5);
    EXPECT_EQ(run.log[0], "Start.");
    EXPECT_EQ(run.log[1], "Line: 2 Column: 2 \"abc\" is not valid INTEGER value");
    EXPECT_TRUE(run.log[2].startsWith("Line: 4; SQL error: ")) << run.log[2].toStdString();
    // The statement names three columns but has only two values, which is why it fails.
    EXPECT_TRUE(run.log[2].contains("   SQL: INSERT INTO \"items\" (\"name\",\"qty\",\"price\") VALUES ('bob',2)"));
    EXPECT_TRUE(run.log[3].startsWith("Line: 5; SQL error: ")) << run.log[3].toStdString();
    EXPECT_EQ(run.log.mid(run.log.size() - 2), (QStringList{"Imported 1 records.", "Done."}));
    // Counts are of data rows: the line of column names is none.
    EXPECT_EQ(run.positions, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(run.finished);
    // Every sample taken during the run saw synchronous writes OFF. The check after the run shows
    // they were turned back on.
    for (int mode : run.synchronous)
        EXPECT_EQ(mode, 0);
    EXPECT_NE(synchronousNow(), 0);
}

TEST(CsvImport, CancelAndExceptionsRestoreSynchronousWrites)
{
    CsvProject p;
    TCsv csv;
    // Four one-field lines with no header.
    csv.LoadString("a\r\nb\r\nc\r\nd\r\n");
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name"};
    ImportRun cancelled;
    // The cancel check answers yes after the second position, and the import reports the two
    // records taken before it stopped.
    EXPECT_EQ(ImportCsv(csv, s, cancelled.hooks([](int seen) { return seen == 2; })), 2);
    EXPECT_TRUE(cancelled.log.contains("Canceled."));
    EXPECT_EQ(cancelled.log.mid(cancelled.log.size() - 2), (QStringList{"Imported 2 records.", "Done."}));
    EXPECT_NE(synchronousNow(), 0);

    ImportRun thrown;
    CsvImportHooks h = thrown.hooks();
    // The position hook throws at once. The exception still leaves ImportCsv, but the log is
    // closed with the count and Done, and synchronous writes are restored.
    h.position = [](int) { throw std::runtime_error("stop"); };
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
    // -1 means nothing was imported because of the settings: no table here, then an empty column
    // name, then a table this non-admin may not use.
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
    // The name has an apostrophe, a comma and quotes; qty is negative; every typed column is
    // filled.
    p.exec("INSERT INTO items (name, qty, price, paid, day, at, stamp, cost) VALUES "
           "('it''s, \"x\"', -3, 0.1, 0, '2021-04-19 00:00:00.000', '1899-12-30 10:20:30.000', "
           "'2021-04-19 10:20:30.000', 12.25)");
    // A row with only a name, so the other columns must also come back empty.
    p.exec("INSERT INTO items (name) VALUES ('empty')");
    const QString cols = "name, qty, price, paid, day, at, stamp, cost";
    // The rows are captured before the round trip and compared after it.
    const QStringList before = p.rows("SELECT " + cols + " FROM items ORDER BY id");
    const QString file = p.dir + "items.csv";
    ASSERT_EQ(ExportQueryToCsv(file, "SELECT " + cols + " FROM items", {u';', true, ceLf, true}, {}, nullptr), 2);
    p.exec("DELETE FROM items");
    // The reader uses the same ";" separator the export wrote.
    TCsv csv(u';');
    csv.LoadUtf8File(file);
    CsvImportSettings s;
    s.table = "items";
    // The column names are in the same order as the exported columns.
    s.columnFields = cols.split(", ");
    s.firstRowFieldsName = true;
    ImportRun run;
    EXPECT_EQ(ImportCsv(csv, s, run.hooks()), 2);
    // Identical rows mean every type was converted back to the value it was exported from.
    EXPECT_EQ(p.rows("SELECT " + cols + " FROM items ORDER BY id"), before);
}

namespace {

// Lines of the table "items" whose names are `width` characters long; the
// name is empty (refused by NOT NULL) on the lines listed in `emptyAt`.
QString itemLines(int count, int width, const QList<int>& emptyAt = {})
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        const QString name = emptyAt.contains(i) ? QString() : QString::number(i).leftJustified(width, u'x');
        // The quantity is the line number, so a test can tell from qty which lines were stored.
        text += name + "," + QString::number(i) + "\r\n";
    }
    return text;
}

int importText(const QString& text, const CsvImportSettings& s, const CsvImportHooks& hooks,
               CsvImportTally* tally = nullptr)
{
    TCsv csv;
    // Loads the text and imports it with the default reader settings.
    csv.LoadString(text);
    return ImportCsv(csv, s, hooks, tally);
}

CsvImportSettings itemSettings(int linesPerCommit)
{
    // No header line, two columns, and the given number of lines per commit.
    CsvImportSettings s;
    s.table = "items";
    s.columnFields = {"name", "qty"};
    s.linesPerCommit = linesPerCommit;
    return s;
}

QString integrity()
{
    // Returns the first result of SQLite's integrity check, which is "ok" for an intact database.
    return firstRow(SQLConnection, "PRAGMA integrity_check").value(0);
}

} // namespace

// Lines go in batches; a refused line, also the first or last of its batch,
// takes none of the other rows along, and every batch is committed.
TEST(CsvImport, BatchesKeepEveryGoodRowAroundARefusedLine)
{
    CsvProject p;
    ImportRun run;
    CsvImportTally tally;
    EXPECT_EQ(importText(itemLines(7, 1, {1, 4, 7}), itemSettings(3), run.hooks(), &tally), 4);
    EXPECT_EQ(p.committedRows("SELECT qty FROM items ORDER BY id"), (QStringList{"2", "3", "5", "6"}));
    EXPECT_EQ(tally.failedLines, 3);
    EXPECT_EQ(tally.stoppedAtLine, 0);
    // No transaction is left open after the last batch.
    EXPECT_FALSE(SQLConnection->inTransaction());
}

// Inside a transaction a script began, the rows are left for it to commit.
TEST(CsvImport, ScriptTransactionIsLeftToTheScript)
{
    CsvProject p;
    // An open transaction stands in for a script's own transaction.
    SQLConnection->begin();
    EXPECT_EQ(importText(itemLines(5, 1), itemSettings(2), {}), 5);
    EXPECT_TRUE(SQLConnection->inTransaction());
    // No batch was committed inside it: the rows appear only after the script's commit.
    EXPECT_EQ(p.committedRows("SELECT COUNT(*) FROM items"), QStringList{"0"});
    SQLConnection->commit();
    EXPECT_EQ(p.committedRows("SELECT COUNT(*) FROM items"), QStringList{"5"});
}

// A database at its size limit stands for a full disk: the import stops at
// the first line that does not fit, keeps the rows before it, and says so.
TEST(CsvImport, FullDatabaseStopsAtTheFirstLineThatDoesNotFit)
{
    CsvProject p;
    const int pages = firstRow(SQLConnection, "PRAGMA page_count").value(0).toInt();
    // Only 8 more pages are allowed, far fewer than 2000 names of 300 characters need.
    p.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 8));
    ImportRun run;
    CsvImportTally tally;
    const int n = importText(itemLines(2000, 300), itemSettings(50), run.hooks(), &tally);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 2000);
    // Every row before the failing line is kept, also those of the batch still open, which is why
    // n need not be a multiple of 50.
    EXPECT_EQ(p.committedRows("SELECT COUNT(*) FROM items"), QStringList{QString::number(n)});
    EXPECT_EQ(tally.failedLines, 1);
    // The stop is at the line right after the last row stored.
    EXPECT_EQ(tally.stoppedAtLine, n + 1);
    EXPECT_EQ(tally.lostRecords, 0);
    // Exactly one more position was reported, for the failing line, and none after it.
    EXPECT_EQ(run.positions.size(), n + 1) << "went on after the stop";
    EXPECT_EQ(run.log.filter("SQL error").size(), 1);
    EXPECT_TRUE(run.log.contains(QStringLiteral("Stopped at line %1: database or disk is full").arg(n + 1)))
        << run.log.join('\n').toStdString();
    EXPECT_EQ(run.log.last(), "Done.");
    // The summary puts the stop reason after the counts, separated by "\r".
    EXPECT_EQ(CsvImportSummaryDetails(tally),
              QStringLiteral("Values refused: 0. Lines failed: 1.\rThe import stopped at line %1: database or disk is full")
                  .arg(n + 1));
    // The database file is still intact after the stop.
    EXPECT_EQ(integrity(), "ok");
}

namespace {

// Files of this process may grow only to `bytes` while it lives; a write
// past that fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    // SIGXFSZ would otherwise end the process when a write passes the limit. It is ignored first,
    // and the old handler is kept so it can be put back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        // Only the soft limit is lowered; the hard limit stays as it was.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        // Puts back the saved limits and then the saved signal handler.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

// A commit the disk cannot take: the batch it held is not stored, the
// import stops there and counts only what was committed.
TEST(CsvImport, FailedCommitLosesOnlyItsBatchAndSaysSo)
{
    CsvProject p;
    // The limit is set from the database file's size before the import.
    const qint64 size = QFileInfo(SQLiteDatabaseFile).size();
    ImportRun run;
    CsvImportTally tally;
    int n = 0;
    {
        // Room for a few batches of 40 rows of about 400 bytes.
        FileSizeLimit limit(rlim_t(size + 64 * 1024));
        // Inside this block the limit holds. It is lifted before the checks and before the final
        // import.
        n = importText(itemLines(1000, 400), itemSettings(40), run.hooks(), &tally);
    }
    EXPECT_GT(n, 0);
    // Only whole batches of 40 rows were stored; the batch whose commit failed is gone entirely.
    EXPECT_EQ(n % 40, 0);
    EXPECT_EQ(p.committedRows("SELECT COUNT(*) FROM items"), QStringList{QString::number(n)});
    // The stop is at the last line of the lost batch, where its commit was tried.
    EXPECT_EQ(tally.stoppedAtLine, n + 40);
    EXPECT_EQ(tally.lostRecords, 40);
    EXPECT_TRUE(run.log.contains("40 records read before it were not stored.")) << run.log.join('\n').toStdString();
    EXPECT_TRUE(CsvImportSummaryDetails(tally).endsWith("\r40 records read before it were not stored."));
    // The failed commit leaves no transaction open.
    EXPECT_FALSE(SQLConnection->inTransaction());
    EXPECT_EQ(integrity(), "ok");
    // With the limit lifted, the same database takes rows again.
    EXPECT_EQ(importText(itemLines(3, 1), itemSettings(40), {}), 3) << "the database takes rows again";
}
