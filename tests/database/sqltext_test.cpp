/*
 * Checks the dialect-dependent text builders for SQL: escaping, identifier quoting, name
 * splitting, stored date-time conversion, date-format patterns and file-name handling. The Dialect
 * helper sets the global IsMySQL for one scope and resets it to false afterwards. Tests that
 * change FormatSettings::global() copy it first and assign the copy back at the end; they use only
 * EXPECT, so the restore line is always reached. The copy-to tests build folders in a
 * QTemporaryDir and check both the real path and the backslash form stored in the database.
 */
#include "database/Globals.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestro;

namespace {

// Runs a test body once per dialect, restoring the start-up values.
struct Dialect {
    explicit Dialect(bool mysql)
    {
        IsMySQL = mysql;
    }
    ~Dialect()
    {
        // Resets to false rather than to the earlier value, which matches the start-up value
        // checked in the Globals test.
        IsMySQL = false;
    }
};

} // namespace

TEST(SqlText, EscapeByDialect)
{
    struct Case { QString in, sqlite, mysql; };
    // SQLite doubles only single quotes. MySQL doubles them too and also puts a backslash before
    // backslashes and double quotes, so \" becomes \\\". A null text stays null.
    const Case cases[] = {
        {QStringLiteral("O'Neil"), QStringLiteral("O''Neil"), QStringLiteral("O''Neil")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say \"hi\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("\\\""), QStringLiteral("\\\""), QStringLiteral("\\\\\\\"")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        {
            Dialect d(false);
            EXPECT_EQ(escape_special_characters(c.in), c.sqlite) << qPrintable(c.in);
        }
        {
            Dialect d(true);
            EXPECT_EQ(escape_special_characters(c.in), c.mysql) << qPrintable(c.in);
        }
    }
}

TEST(SqlText, QuotingNames)
{
    struct Case { QString in, sqlite, mysql; };
    // Only the first dot separates table from field, so t.f.g keeps "f.g" as one name. Each
    // dialect doubles its own quote character inside a name and leaves the other dialect's quote
    // alone.
    const Case cases[] = {
        {QStringLiteral("name"), QStringLiteral("\"name\""), QStringLiteral("`name`")},
        {QStringLiteral("t.f"), QStringLiteral("\"t\".\"f\""), QStringLiteral("`t`.`f`")},
        {QStringLiteral("t.f.g"), QStringLiteral("\"t\".\"f.g\""), QStringLiteral("`t`.`f.g`")},
        {QStringLiteral("we\"ird`"), QStringLiteral("\"we\"\"ird`\""), QStringLiteral("`we\"ird```")},
    };
    for (const Case& c : cases) {
        {
            Dialect d(false);
            EXPECT_EQ(QuoteFieldName(c.in), c.sqlite);
        }
        {
            Dialect d(true);
            EXPECT_EQ(QuoteFieldName(c.in), c.mysql);
        }
    }
}

TEST(SqlText, NameParts)
{
    EXPECT_EQ(StripTableName(QStringLiteral("orders.id_customers")), QStringLiteral("id_customers"));
    EXPECT_EQ(StripTableName(QStringLiteral("plain")), QStringLiteral("plain"));
    struct Case { const char* in; const char* out; };
    // Takes the part after the dot and drops the leading id_. In these cases a trailing 2 or 12 is
    // removed, but 10 and the 9 inside t9x stay. A name with no table part comes back unchanged,
    // and id_ alone gives empty text.
    const Case cases[] = {
        {"orders.id_customers", "customers"}, {"orders.id_customers2", "customers"},
        {"orders.id_customers12", "customers"}, {"orders.id_customers10", "customers10"},
        {"id_customers", "id_customers"}, {"orders.id_", ""}, {"a.id_t9x", "t9x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractForeignKeyTable(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(SqlText, StoredDateTimes)
{
    struct Case { const char* text; const char* written; };
    // Each text is parsed and written back. Milliseconds do not survive the round trip, dots are
    // accepted as time separators, a date alone means midnight, and a time alone falls on day
    // zero, 1899-12-30.
    const Case cases[] = {
        {"2024-03-05 14:07:09.250", "2024-03-05 14:07:09.000"},
        {"2024-03-05 14.07.09.250", "2024-03-05 14:07:09.000"},
        {"2024-03-05", "2024-03-05 00:00:00.000"},
        {"1899-12-30 06:00:00", "1899-12-30 06:00:00.000"},
        {"14:07", "1899-12-30 14:07:00.000"},
        {"1899-12-29 12:00:00.000", "1899-12-29 12:00:00.000"},
    };
    for (const Case& c : cases) {
        const double v = SQLStrToDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(SQLDateTimeText(v), QString::fromLatin1(c.written)) << c.text;
    }
    // Values count days from 1899-12-30, with the time as a fraction: two days plus half a day
    // give 2.5. Before day zero the fraction takes the sign too, so noon on the day before gives
    // -1.5, not -0.5.
    EXPECT_DOUBLE_EQ(SQLStrToDateTime(QStringLiteral("1900-01-01 12:00:00.000")), 2.5);
    EXPECT_DOUBLE_EQ(SQLStrToDateTime(QStringLiteral("1899-12-29 12:00")), -1.5);
    // Empty text, impossible dates or hours, other date orders, the T separator, time-first order
    // and trailing text all give 0.
    for (const char* bad : {"", "yesterday", "2024-02-30", "2024-03-05 25:00", "05/03/2024",
                            "2024-03-05T14:07:09", "14:07 2024-03-05", "2024-03-05 14:07 x"})
        EXPECT_EQ(SQLStrToDateTime(QString::fromLatin1(bad)), 0) << bad;
    EXPECT_EQ(SQLDateTimeLiteral(2.5), QStringLiteral("'1900-01-01 12:00:00.000'"));
}

TEST(SqlText, LiteralsUseColonWhateverTheUserSeparator)
{
    FormatSettings& fs = FormatSettings::global();
    const FormatSettings saved = fs;
    // Both separators are set to dots, but the literal must still use dashes and colons, since it
    // is SQL text and not a display value.
    fs.timeSeparator = u'.';
    fs.dateSeparator = u'.';
    EXPECT_EQ(SQLDateTimeLiteral(SQLStrToDateTime(QStringLiteral("2020-01-31 23:59:59"))),
              QStringLiteral("'2020-01-31 23:59:59.000'"));
    fs = saved;
}

TEST(SqlText, DatePatternsKeepTheUserSeparators)
{
    FormatSettings& fs = FormatSettings::global();
    const FormatSettings saved = fs;
    fs.dateSeparator = u'.';
    fs.timeSeparator = u':';
    struct Case { const char* format; const char* type; const char* sqlite; const char* mysql; };
    // The user's format becomes a strftime-style pattern using the separators from FormatSettings.
    // The format's letters decide the pattern, not the type name, and an empty format gives the
    // default only for upper-case DATE or TIME. A year-only format falls back to the default for
    // DATE but gives empty text for DATETIME. SQLite always writes %d, %m, %Y and %H, while MySQL
    // keeps short forms such as %e, %c, %y and %l and uses %i for minutes.
    const Case cases[] = {
        {"", "DATE", "%m.%d.%Y", "%m.%d.%Y"},
        {"", "TIME", "%H:%M:%S", "%H:%i:%s"},
        {"DD/MM/YYYY", "DATE", "%d.%m.%Y", "%d.%m.%Y"},
        {"d/m/yy", "DATETIME", "%d.%m.%Y", "%e.%c.%y"},
        {"dd/mmmm/yyyy", "DATE", "%d.%m.%Y", "%d.%M.%Y"},
        {"yy/mm/dd", "TEXT", "%Y.%m.%d", "%y.%m.%d"},
        {"h:mm:ss ampm", "TIME", "%H:%M:%S", "%l:%i:%S %p"},
        {"hh:mm:ss", "DATE", "%H:%M:%S", "%H:%i:%S"},
        {"yyyy", "DATE", "%m.%d.%Y", "%m.%d.%Y"},
        {"yyyy", "DATETIME", "", ""},
        {"dd/mm/yyyy", "date", "%d.%m.%Y", "%d.%m.%Y"},
        {"", "date", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSQLiteDateFormat(QString::fromLatin1(c.format), QString::fromLatin1(c.type)),
                  QString::fromLatin1(c.sqlite)) << c.format << " " << c.type;
        EXPECT_EQ(GetMySQLDateFormat(QString::fromLatin1(c.format), QString::fromLatin1(c.type)),
                  QString::fromLatin1(c.mysql)) << c.format << " " << c.type;
    }
    fs = saved;
}

TEST(SqlText, AddFileNameSuffix)
{
    // The suffix goes before the last extension only, with either kind of separator; a dot in a
    // folder name is not taken as an extension.
    EXPECT_EQ(AddFileNameSuffix(QStringLiteral("C:\\a\\b.tar.gz"), QStringLiteral("(1)")), QStringLiteral("C:\\a\\b.tar(1).gz"));
    EXPECT_EQ(AddFileNameSuffix(QStringLiteral("/a/b.tar.gz"), QStringLiteral("(1)")), QStringLiteral("/a/b.tar(1).gz"));
    EXPECT_EQ(AddFileNameSuffix(QStringLiteral("/a.d/readme"), QStringLiteral("(2)")), QStringLiteral("/a.d/readme(2)"));
}

namespace {

// An ASSERT inside a void helper only returns from the helper, so the calling test carries on even
// if the file could not be created.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(SqlText, CopyToRelativeFolderMakesTheNameUnique)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    const QString db = data + QStringLiteral("/app.db");
    const QString source = tmp.filePath(QStringLiteral("in/photo.jpg"));
    touch(source);
    touch(data + QStringLiteral("/pictures/photo.jpg"));
    touch(data + QStringLiteral("/pictures/photo(1).jpg"));

    // Forward slashes, backslashes and a leading backslash all name the same folder relative to
    // the database file's folder. photo.jpg and photo(1).jpg already exist there, so the next free
    // name is photo(2).jpg. The stored name uses backslashes and starts with one.
    for (const char* copyTo : {"pictures", "pictures/", "\\pictures", "\\pictures\\"}) {
        const TCopyTo t = GetCopyToTarget(source, db, QString::fromLatin1(copyTo));
        EXPECT_TRUE(t.error.isEmpty()) << copyTo;
        EXPECT_EQ(t.filenameReal, data + QStringLiteral("/pictures/photo(2).jpg")) << copyTo;
        EXPECT_EQ(t.filenameDB, QStringLiteral("\\pictures\\photo(2).jpg")) << copyTo;
    }
    // The database folder itself, and a folder created on the way.
    TCopyTo t = GetCopyToTarget(source, db, QStringLiteral("/"));
    EXPECT_EQ(t.filenameReal, data + QStringLiteral("/photo.jpg"));
    EXPECT_EQ(t.filenameDB, QStringLiteral("\\photo.jpg"));
    t = GetCopyToTarget(source, db, QStringLiteral("scans\\2024"));
    EXPECT_EQ(t.filenameReal, data + QStringLiteral("/scans/2024/photo.jpg"));
    EXPECT_EQ(t.filenameDB, QStringLiteral("\\scans\\2024\\photo.jpg"));
    // The folder exists after the call, so GetCopyToTarget creates the target folder and does not
    // just name it.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/scans/2024")).isDir());
}

TEST(SqlText, CopyToTheSameFileKeepsItsName)
{
    QTemporaryDir tmp;
    const QString db = tmp.filePath(QStringLiteral("app.db"));
    const QString stored = tmp.filePath(QStringLiteral("pictures/photo.jpg"));
    touch(stored);
    // When the source already is the target file, no suffix is added.
    TCopyTo t = GetCopyToTarget(stored, db, QStringLiteral("pictures"));
    EXPECT_EQ(t.filenameReal, stored);
    EXPECT_EQ(t.filenameDB, QStringLiteral("\\pictures\\photo.jpg"));
    // Names differing in letter case are different files here.
    touch(tmp.filePath(QStringLiteral("pictures/Photo.jpg")));
    t = GetCopyToTarget(tmp.filePath(QStringLiteral("pictures/Photo.jpg")), db, QStringLiteral("pictures"));
    EXPECT_EQ(t.filenameReal, tmp.filePath(QStringLiteral("pictures/Photo.jpg")));
    // PICTURES differs from pictures in letter case, so this source is not the stored file. The
    // target gets photo(1).jpg even though no PICTURES folder exists.
    t = GetCopyToTarget(tmp.filePath(QStringLiteral("PICTURES/photo.jpg")), db, QStringLiteral("pictures"));
    EXPECT_EQ(t.filenameReal, tmp.filePath(QStringLiteral("pictures/photo(1).jpg")));
}

TEST(SqlText, CopyToAbsoluteFolderStoresTheFullPath)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    // For an absolute folder the stored name is the full real path, with forward slashes.
    const TCopyTo t = GetCopyToTarget(QStringLiteral("/somewhere/photo.jpg"), tmp.filePath(QStringLiteral("app.db")), archive);
    EXPECT_TRUE(t.error.isEmpty());
    EXPECT_EQ(t.filenameReal, archive + QStringLiteral("/photo.jpg"));
    EXPECT_EQ(t.filenameDB, archive + QStringLiteral("/photo.jpg"));
}

TEST(SqlText, CopyToRefusesWindowsFoldersAndEscapes)
{
    QTemporaryDir tmp;
    const QString db = tmp.filePath(QStringLiteral("data/app.db"));
    // Drive letters, UNC shares and .. steps out of the database folder are refused: both names
    // stay empty. The error quotes the folder text and the component name passed as the last
    // argument.
    for (const char* copyTo : {"D:\\archive", "\\\\server\\share", "..\\..\\etc", "pictures/../../x"}) {
        const TCopyTo t = GetCopyToTarget(QStringLiteral("/x/photo.jpg"), db, QString::fromLatin1(copyTo),
                                          QStringLiteral("frmMain.dbImage1"));
        EXPECT_TRUE(t.filenameReal.isEmpty()) << copyTo;
        EXPECT_TRUE(t.filenameDB.isEmpty()) << copyTo;
        EXPECT_TRUE(t.error.contains(QString::fromLatin1(copyTo))) << qPrintable(t.error);
        EXPECT_TRUE(t.error.contains(QStringLiteral("frmMain.dbImage1"))) << qPrintable(t.error);
    }
    // A refusal creates nothing: pictures/../../x would resolve to x beside the data folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("x"))));
}
