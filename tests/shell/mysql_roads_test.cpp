// Start-up roads over MySQL against the test run's real server: the saved
// connection settings, a bad password, the directives, the login on the
// script's first connection.

#include "ShellFixture.h"

#include "database/CurrentUser.h"
#include "shell/OptionsKestro.h"
#include "database/Settings.h"
#include "mysql/MySqlTestServer.h"
#include "shell/ShellGlobals.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <stdexcept>

using namespace kestro;
using namespace kestro::test;

namespace {

// Opens its own connection to the fresh database and returns the table names sorted, so
// comparisons do not depend on the server's listing order; an empty list shows that start-up
// created no table there.
QStringList tablesOf(FreshMySqlDatabase& db)
{
    auto c = db.connect();
    auto rs = c->query(QStringLiteral("SHOW TABLES"));
    QStringList names;
    while (rs.next())
        names << rs.value(0).toString();
    names.sort();
    return names;
}

} // namespace

// With the saved settings and the right password, start-up completes with no box, switches the
// dialect to MySQL's backquote, creates both tables and opens the shared connection; closing the
// main window then closes that connection.
TEST(MySQLRoads, SavedSettingsConnectAndCreateEveryTable)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_TRUE(p.boxes().isEmpty());
    EXPECT_TRUE(IsMySQL);
    EXPECT_EQ(currentDialect().identifierQuote(), "`");
    EXPECT_TRUE(DatabaseReady);
    EXPECT_TRUE(SQLiteDatabaseFile.isEmpty());
    ASSERT_NE(MySQLConnection, nullptr);
    EXPECT_TRUE(MySQLConnection->isOpen());
    EXPECT_EQ(tablesOf(db), (QStringList{"customers", "orders"}));
    // A MySQL project has no database file to place.
    auto* options = qobject_cast<TfrmOptionsKestro*>(s.mainWindow()->fixedWindow(FixedWindow::frmOptionsKestro));
    ASSERT_NE(options, nullptr);
    // The options window is looked up as the main window's fixed window, and the database location
    // page is checked by its index in the page control.
    EXPECT_FALSE(options->PageControl1()->isTabVisible(options->PageControl1()->indexOf(options->TabDatabaseLoc())));
    // Foreign-key checks are on again for the session.
    auto rs = MySQLConnection->query(QStringLiteral("SELECT @@foreign_key_checks"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 1);

    s.mainWindow()->close();
    EXPECT_FALSE(MySQLConnection->isOpen());
}

// A wrong password ends start-up as MySQLClosed with exit code 5, and the program ends; the
// driver's refusal reaches the global handler's "Exception" box, the database stays not ready, and
// no table is created.
TEST(MySQLRoads, BadPasswordIsShownByTheDialogAndClosingItEndsTheProgram)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, QStringLiteral("not-the-password"));
    p.setMainForm("ScriptEnabled=\"True\"");
    int scriptRuns = 0;
    // The counting hook stands in for the script run; with ScriptEnabled set, a count of zero
    // shows that start-up stops before the script.
    shellPieces().RunScript = [&] { ++scriptRuns; };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::MySQLClosed);
    EXPECT_TRUE(s.programEnds());
    EXPECT_EQ(s.exitCode(), 5);
    ASSERT_EQ(p.boxes().size(), 1);
    // The global handler's box.
    EXPECT_EQ(p.boxes()[0].caption, "Exception");
    // Streaming the box text after the check prints the whole message when "denied" is missing
    // from it.
    EXPECT_TRUE(p.boxes()[0].text.contains("denied")) << p.boxes()[0].text.toStdString();
    EXPECT_FALSE(DatabaseReady);
    EXPECT_EQ(scriptRuns, 0);
    EXPECT_EQ(tablesOf(db), QStringList{});
}

// A connect hook that throws ends start-up as MySQLFailed with exit code 3 without ending the
// program; the box carries a fixed message rather than the exception's text, and no database
// action is recorded on the main window.
TEST(MySQLRoads, ADialogThatFailsEndsStartUpWithTheMessage)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    p.setMainForm("ScriptEnabled=\"True\"");
    int scriptRuns = 0;
    shellPieces().RunScript = [&] { ++scriptRuns; };
    // The explicit return type is needed because a lambda whose body only throws deduces void,
    // while the hook returns a ConnectResult.
    shellPieces().ConnectMySQL = []() -> ConnectResult { throw std::runtime_error("driver failure"); };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::MySQLFailed);
    EXPECT_FALSE(s.programEnds());
    EXPECT_EQ(s.exitCode(), 3);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Can't connect to MySQL server");
    EXPECT_FALSE(DatabaseReady);
    EXPECT_EQ(scriptRuns, 0);
    EXPECT_TRUE(s.mainWindow()->dbAction().isEmpty());
}

// A dialog closed without connecting ends the same way as the bad password, with exit code 5, but
// shows no box.
TEST(MySQLRoads, DialogClosedWithoutConnectionEndsTheProgram)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    shellPieces().ConnectMySQL = [] { return ConnectResult::Closed; };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::MySQLClosed);
    EXPECT_TRUE(s.programEnds());
    EXPECT_EQ(s.exitCode(), 5);
    EXPECT_TRUE(p.boxes().isEmpty());
}

// With run_script_before_connect, the script runs exactly once while the connection is still
// closed; start-up then connects, creates both tables and records "Start" as the main window's
// database action.
TEST(MySQLRoads, ScriptBeforeConnectRunsOnceWithoutConnection)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    p.setMainForm("ScriptEnabled=\"True\" Directives=\"{$MySQL run_script_before_connect}\"");
    QList<bool> openWhenRun;
    // Recording isOpen at each run gives both the number of runs and the connection state during
    // each one.
    shellPieces().RunScript = [&] { openWhenRun << MySQLConnection->isOpen(); };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    EXPECT_EQ(openWhenRun, QList<bool>{false});
    EXPECT_EQ(s.mainWindow()->dbAction(), "Start");
    EXPECT_EQ(tablesOf(db), (QStringList{"customers", "orders"}));
}

// Each case turns off the connect dialog, so start-up neither connects nor logs in; the test then
// opens the connection itself, as the script would, and announces it, which asks for the login
// once and only then lets forms act.
TEST(MySQLRoads, ScriptConnectsByItselfAndTheLoginFollowsItsFirstConnection)
{
    struct Case { const char* name; QString directives; };
    const Case cases[] = {
        {"connect dialog off", "{$MySQL disable_connectdialog}"},
        {"both directives: the main block runs once", "{$MySQL disable_connectdialog}{$MySQL run_script_before_connect}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMySqlDatabase db;
        ProjectFolder p;
        makeMySQLProject(p, db, mysqlParams().password);
        // RolesEnabled makes a login due; WatchedLists counts the project's list refills so the
        // test can show that none happen before it.
        WatchedLists lists(p, "ScriptEnabled=\"True\" RolesEnabled=\"True\" Directives=\"" + c.directives + "\"");
        int scriptRuns = 0, logins = 0;
        shellPieces().RunScript = [&] { ++scriptRuns; };
        shellPieces().login.LoginShowDialog = [&] { ++logins; return true; };
        Startup& s = p.start();
        EXPECT_EQ(s.end(), InitEnd::Completed);
        EXPECT_EQ(scriptRuns, 1);
        EXPECT_EQ(logins, 0);
        EXPECT_FALSE(MySQLConnection->isOpen());
        EXPECT_FALSE(DatabaseReady);
        EXPECT_EQ(tablesOf(db), QStringList{});
        // Nothing of the project acts before the login: no refill, no click.
        EXPECT_EQ(lists.refills, 0);
        EXPECT_FALSE(s.mainWindow()->formsMayAct());
        int clicks = 0;
        // mayAct returns a bool, so adding it counts only the actions that were allowed.
        const auto click = [&] { clicks += s.mainWindow()->mayAct(); };
        click();
        EXPECT_EQ(clicks, 0);

        // The script's connection.
        static_cast<sql::MariaDbConnection*>(MySQLConnection)->open(db.params());
        s.mainWindow()->MySQLConnectionAfterConnect();
        EXPECT_EQ(logins, 1);
        EXPECT_TRUE(s.mainWindow()->formsMayAct());
        click();
        EXPECT_EQ(clicks, 1);
        // A second announcement of the same connection does not ask for the login again.
        s.mainWindow()->MySQLConnectionAfterConnect();
        EXPECT_EQ(logins, 1);
        // DatabaseReady belongs to start-up alone.
        EXPECT_FALSE(DatabaseReady);
    }
}

// The script opens the connection during start-up but never announces it; the login is then asked
// on the first mayAct, which is allowed after it, and the second call neither logs in again nor is
// refused.
TEST(MySQLRoads, AnUnannouncedScriptConnectionLogsInBeforeTheFirstAction)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    p.setMainForm("ScriptEnabled=\"True\" RolesEnabled=\"True\" Directives=\"{$MySQL disable_connectdialog}\"");
    const sql::MySqlConnectParams params = db.params();
    shellPieces().RunScript = [&] { static_cast<sql::MariaDbConnection*>(MySQLConnection)->open(params); };
    int logins = 0, clicks = 0;
    shellPieces().login.LoginShowDialog = [&] { ++logins; return true; };
    Startup& s = p.start();
    const auto click = [&] { clicks += s.mainWindow()->mayAct(); };
    EXPECT_EQ(s.end(), InitEnd::Completed);
    EXPECT_TRUE(MySQLConnection->isOpen());
    EXPECT_EQ(logins, 0);
    click();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(clicks, 1);
    click();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(clicks, 2);
}

// After the connect dialog failed, a later announced connection still asks for the login first;
// the refused login keeps forms blocked and sets exit code 4.
TEST(MySQLRoads, AConnectionAfterTheDialogFailedLogsInFirst)
{
    FreshMySqlDatabase db;
    ProjectFolder p;
    makeMySQLProject(p, db, mysqlParams().password);
    p.setMainForm("RolesEnabled=\"True\"");
    shellPieces().ConnectMySQL = []() -> ConnectResult { throw std::runtime_error("driver failure"); };
    int logins = 0;
    shellPieces().login.LoginShowDialog = [&] { ++logins; return false; };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::MySQLFailed);
    EXPECT_FALSE(s.mainWindow()->formsMayAct());
    static_cast<sql::MariaDbConnection*>(MySQLConnection)->open(db.params());
    s.mainWindow()->MySQLConnectionAfterConnect();
    EXPECT_EQ(logins, 1);
    // Refused: the program ends with the login's status.
    EXPECT_FALSE(s.mainWindow()->formsMayAct());
    EXPECT_EQ(s.exitCode(), 4);
}
