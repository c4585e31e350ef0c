// The script forms of the CSV export called as the global-function table
// calls them: arguments in their order, defaults for those left out, and a
// script error for an empty separator.

#include "platform/csv/Csv.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/Engine.h"
#include "platform/sql/SqliteConnection.h"
#include "script/api/data/CsvGlobals.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kestro;

namespace {

// Each test gets a schema loaded from a tables.ini and an SQLite database in a fresh temporary
// directory, installed as the global connection the export functions use.
class CsvGlobals : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ini lists only the body and n fields of notes, so the table's id column is never
        // exported.
        QFile ini(dir.filePath("tables.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[notes]\n_body=TEXT\n_n=INTEGER\n");
        ini.close();
        LoadTablesIni(ini.fileName());
        db.open(dir.filePath("t.db"));
        db.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, n INTEGER)");
        db.execute("INSERT INTO notes (body, n) VALUES ('a b', 1), ('c', NULL)");
        // Both globals must point at this SQLite database before any export runs.
        IsMySQL = false;
        SQLConnection = &db;
        Ui::setLogForTests(dir.filePath("ui.jsonl"), {});
    }
    void TearDown() override
    {
        // The global is cleared before db, a member, is destroyed, so no later code is left
        // holding a pointer to a closed connection; the log is reset with an empty path and the
        // schema freed.
        SQLConnection = nullptr;
        Ui::setLogForTests(QString(), {});
        FreeSchema();
    }
    QByteArray read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    sql::SqliteConnection db;
};

} // namespace

TEST_F(CsvGlobals, ExportToCsvTakesItsSevenArguments)
{
    // Arguments in order: file, SQL, two flags, separator ";", a flag and the line end as an int;
    // with header and enclosing off, "a b" stays bare and the NULL n becomes an empty field.
    VariantArray args{dir.filePath("a.csv"), QString("SELECT body, n FROM notes"), false, false, QString(";"), false,
                      int(ceLf)};
    // The result is the number of rows written, 2.
    EXPECT_EQ(api::exportToCsvGlobal(args).toInt(), 2);
    EXPECT_EQ(read("a.csv"), "a b;1\nc;\n");
    // Left out: header on, ",", enclosing on, CR LF.
    VariantArray defaults{dir.filePath("b.csv"), QString("SELECT body FROM notes")};
    EXPECT_EQ(api::exportToCsvGlobal(defaults).toInt(), 2);
    // With defaults, the header row is "body", lines end in CR LF, and only "a b" is enclosed
    // while "c" is not.
    EXPECT_EQ(read("b.csv"), "body\r\n\"a b\"\r\nc\r\n");
    VariantArray failing{dir.filePath("c.csv"), QString("SELECT nothing FROM notes")};
    // A failing query returns 0 and leaves no file behind.
    EXPECT_EQ(api::exportToCsvGlobal(failing).toInt(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("c.csv")));
    VariantArray empty{dir.filePath("d.csv"), QString("SELECT body FROM notes"), false, true, QString()};
    // The empty separator reaches the script as a ScriptError, not as a zero result.
    EXPECT_THROW(api::exportToCsvGlobal(empty), pascal::ScriptError);
}

TEST_F(CsvGlobals, ExportAllToCsvWritesEveryTable)
{
    // The directory needs its trailing slash; each table goes to a file named after it, here with
    // header on, enclosing on and CR line ends.
    VariantArray args{dir.path() + "/", true, false, true, QString(","), true, int(ceCr)};
    EXPECT_TRUE(api::exportAllToCsvGlobal(args).toBool());
    // "a b" is enclosed, the NULL n is an empty field, and every line, the last one too, ends in
    // CR.
    EXPECT_EQ(read("notes.csv"), "body,n\r\"a b\",1\rc,\r");
}
