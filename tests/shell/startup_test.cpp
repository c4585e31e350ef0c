/*
 * Checks how the command line yields the project folder and the debug switch, then starts a copied
 * demo project to see which tables end up in its sqlite.db. copyDemo puts the three project files
 * into a temporary folder. tablesOf lists the user tables of a database file. Each Startup test
 * builds a folder, runs Startup on it and then reads the file again with its own connection, so
 * the Startup object must be gone or finished before tablesOf looks.
 */
#include "database/Globals.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/ProjectArgs.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestro;

namespace {

// The returned path ends in a slash so callers can append file names straight away; the results of
// the copies are not checked.
QString copyDemo(const QTemporaryDir& tmp)
{
    const QString src = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    const QString dst = tmp.path() + QLatin1Char('/');
    for (const char* f : {"forms.xml", "tables.ini", "settings.ini"})
        QFile::copy(src + QLatin1String(f), dst + QLatin1String(f));
    return dst;
}

QStringList tablesOf(const QString& file)
{
    sql::SqliteConnection c;
    c.open(file);
    // Tables named sqlite_ belong to SQLite itself and are skipped; the ORDER BY makes the list
    // comparable with a sorted literal.
    auto rs = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (rs.next())
        names << rs.value(0).toString();
    return names;
}

} // namespace

TEST(ProjectArgs, ProjectIsTakenOutBeforeDebugIsLookedFor)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // Debug is found only as the first argument left once the project pair is taken out, wherever
    // that pair stood, and only in this exact case: a stray "x" before it, or "/DEBUG", leaves it
    // off without any error.
    const struct { QStringList args; bool debug; } cases[] = {
        {{"kestro", "--project", d, "/debug"}, true},
        {{"kestro", "/debug", "--project", d}, true},
        {{"kestro", "--project", d, "x", "/debug"}, false},
        {{"kestro", "--project", d, "/DEBUG"}, false},
        {{"kestro", "--project", d}, false},
    };
    for (const auto& c : cases) {
        // Whatever the second argument, projectDir is the given folder made absolute with one
        // trailing slash.
        const ProjectArgs a = parseProjectArgs(c.args, QStringLiteral("/nonexistent"));
        EXPECT_TRUE(a.error.isEmpty()) << c.args.join(u' ').toStdString();
        EXPECT_EQ(a.debug, c.debug) << c.args.join(u' ').toStdString();
        EXPECT_EQ(a.projectDir, QDir(d).absolutePath() + QLatin1Char('/'));
    }
}

TEST(ProjectArgs, MissingFolderIsAnError)
{
    // A folder that does not exist and a --project with no value after it both give a non-empty
    // error.
    EXPECT_FALSE(parseProjectArgs({"kestro", "--project", "/no/such/dir"}, "/").error.isEmpty());
    EXPECT_FALSE(parseProjectArgs({"kestro", "--project"}, "/").error.isEmpty());
}

TEST(Startup, NewSQLiteFileGetsEveryTableOfTheSchema)
{
    QTemporaryDir tmp;
    const QString dir = copyDemo(tmp);
    {
        Startup s(parseProjectArgs({"kestro", "--project", dir}, "/"));
        ASSERT_TRUE(s.run());
        EXPECT_NE(s.mainWindow(), nullptr);
    }
    EXPECT_EQ(tablesOf(dir + "sqlite.db"), (QStringList{"customers", "deliveries", "orders", "products"}));
}

TEST(Startup, ExistingFileGetsNoCreateStatements)
{
    QTemporaryDir tmp;
    const QString dir = copyDemo(tmp);
    {
        sql::SqliteConnection c;
        c.open(dir + "sqlite.db");
        c.execute(QStringLiteral("CREATE TABLE other (x INTEGER)"));
    }
    Startup s(parseProjectArgs({"kestro", "--project", dir}, "/"));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(tablesOf(dir + "sqlite.db"), QStringList{"other"});
}

TEST(Startup, FailedCreationLeavesNoHalfSchema)
{
    QTemporaryDir tmp;
    const QString dir = copyDemo(tmp);
    QFile f(dir + "tables.ini");
    ASSERT_TRUE(f.open(QIODevice::Append));
    // A second "id" column makes the last CREATE fail.
    f.write("\n[broken]\n_id=INTEGER\n");
    f.close();
    Startup s(parseProjectArgs({"kestro", "--project", dir}, "/"));
    // The failed run must leave the file with no table at all, so the CREATEs that did succeed are
    // undone too.
    EXPECT_FALSE(s.run());
    EXPECT_TRUE(tablesOf(dir + "sqlite.db").isEmpty());
}
