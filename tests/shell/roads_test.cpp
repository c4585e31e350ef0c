// Start-up roads over SQLite: one fixture project per road, started
// in-process; the boxes, the database, the end and the exit status.

#include "ShellFixture.h"

#include "database/CurrentUser.h"
#include "shell/OptionsKestro.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/ShellGlobals.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <functional>
#include <stdexcept>

using namespace kestro;
using namespace kestro::test;

namespace {

// Returns the sorted names of user tables. An empty list means a database with no tables, and "<no
// file>" means the file is absent; existence is checked before opening because SQLite can create
// the file on open.
QStringList tablesOf(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {QStringLiteral("<no file>")};
    sql::SqliteConnection c;
    c.open(file);
    auto rs = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (rs.next())
        names << rs.value(0).toString();
    return names;
}

// A NamedError whose class name and message the start-up box quotes as "EDivByZero error raised,
// with message : Division by zero".
class ScriptError : public NamedError {
public:
    QString className() const override { return QStringLiteral("EDivByZero"); }
    QString message() const override { return QStringLiteral("Division by zero"); }
    const char* what() const noexcept override { return "Division by zero"; }
};

// One start-up road: how the project is set up, and what the run must end with.
struct Road {
    const char* name;
    // Attributes added to the main form, such as ScriptEnabled or RolesEnabled.
    QString mainAttrs;
    // The full text written to settings.ini.
    QByteArray settings;
    // Optional extra setup on the project folder before start-up; empty when none is needed.
    std::function<void(ProjectFolder&)> prepare;
    InitEnd end;
    int exitCode;
    QStringList boxes;       // caption|icon|text, in order
    QString databaseFile;    // relative to the project; empty: sqlite.db
    QStringList tables;
    // The dbAction the main window is expected to hold, "Start" when scripts are on.
    QString dbAction;
    // The expected value of the global DatabaseReady after start-up.
    bool ready;
};

// Joins caption, icon and text with '|', e.g. "Error|information|...", the form Road::boxes uses.
QString show(const Box& b) { return b.caption + u'|' + b.icon + u'|' + b.text; }

} // namespace

TEST(StartupRoads, Table)
{
    const QString missing = QStringLiteral("The database file is not found.");
    const Road roads[] = {
        {"new file: every table created", "", "[Options]\n", {}, InitEnd::Completed, 0, {}, {},
         {"customers", "orders"}, "", true},
        {"existing file: no CREATE", "", "[Options]\n",
         [](ProjectFolder& p) {
             // The file already has a table before start-up, so none of the tables.ini tables are
             // created and only "other" is found.
             sql::SqliteConnection c;
             c.open(p.dir + "sqlite.db");
             c.execute(QStringLiteral("CREATE TABLE other (x INTEGER)"));
         },
         InitEnd::Completed, 0, {}, {}, {"other"}, "", true},
        {"server names an existing file, relative to the project", "", "[Options]\nserver=data/app.db\n",
         [](ProjectFolder& p) {
             // The named file has no bytes; it is taken as a new database and receives its tables.
             p.write("data/app.db", "");
         },
         // A file of no bytes holds no database yet: it gets its tables.
         InitEnd::Completed, 0, {}, "data/app.db", {"customers", "orders"}, "", true},
        {"sqlite.db of no bytes gets its tables", "", "[Options]\n",
         [](ProjectFolder& p) { p.write("sqlite.db", ""); }, InitEnd::Completed, 0, {}, {}, {"customers", "orders"}, "",
         true},
        {"server names a missing file: message, no database, no Start", "ScriptEnabled=\"True\"",
         "[Options]\nserver=/no/such/file.db\n", {}, InitEnd::DatabaseFileMissing, 3,
         {"Error|information|" + missing + "\r/no/such/file.db"}, "", {"<no file>"}, "", false},
        {"scripts on: the main window starts with Start", "ScriptEnabled=\"True\"", "[Options]\n", {},
         InitEnd::Completed, 0, {}, {}, {"customers", "orders"}, "Start", true},
        {"a script error in the main block is shown and start-up goes on", "ScriptEnabled=\"True\"", "[Options]\n",
         [](ProjectFolder&) { shellPieces().RunScript = [] { throw ScriptError(); }; },
         InitEnd::Completed, 0,
         {"Error|error|Initialization section\rEDivByZero error raised, with message : Division by zero"}, {},
         {"customers", "orders"}, "Start", true},
        {"the SQLite directive runs the script once, on the open file",
         "ScriptEnabled=\"True\" Directives=\"{$SQLite run_script_before_connect}\"", "[Options]\n",
         [](ProjectFolder&) {
             // The script fails unless the connection is already open; the from_script table found
             // afterwards shows it ran once, after the file was opened.
             shellPieces().RunScript = [] {
                 if (!SQLConnection || !SQLConnection->isOpen())
                     throw std::runtime_error("not open");
                 SQLConnection->execute(QStringLiteral("CREATE TABLE from_script (x INTEGER)"));
             };
         },
         InitEnd::Completed, 0, {}, {}, {"customers", "from_script", "orders"}, "Start", true},
        {"no tables.ini: an empty database, no statements, no box", "", "[Options]\n",
         [](ProjectFolder& p) { QFile::remove(p.dir + "tables.ini"); }, InitEnd::Completed, 0, {}, {}, {}, "", true},
        {"a valid-looking style file is taken silently", "", "[Options]\n",
         [](ProjectFolder& p) { p.write("style.vsf", QByteArray("\x01\x02\x00\x10style", 9)); },
         InitEnd::Completed, 0, {}, {}, {"customers", "orders"}, "", true},
        {"a text file is no style file", "", "[Options]\n",
         [](ProjectFolder& p) { p.write("style.vsf", "just text\n"); }, InitEnd::Completed, 0,
         {"Error|error|style.vsf is not valid style file."}, {}, {"customers", "orders"}, "", true},
        {"roles on without a login piece: the database is not used", "RolesEnabled=\"True\"", "[Options]\n", {},
         InitEnd::LoginRefused, 4,
         {"Error|error|This project requires a login, but users and roles are not available in this build."}, {},
         {"customers", "orders"}, "", true},
        {"roles on, login refused", "RolesEnabled=\"True\"", "[Options]\n",
         [](ProjectFolder&) { shellPieces().login.LoginShowDialog = [] { return false; }; }, InitEnd::LoginRefused, 4,
         {}, {}, {"customers", "orders"}, "", true},
        {"roles on, server file missing: no login", "RolesEnabled=\"True\"", "[Options]\nserver=gone.db\n",
         [](ProjectFolder&) { shellPieces().login.LoginShowDialog = [] { return false; }; },
         InitEnd::DatabaseFileMissing, 3, {"Error|information|" + missing + "\rgone.db"}, "", {"<no file>"}, "", false},
    };
    // Each road gets its own project folder, so no file or setting carries over to the next.
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        ProjectFolder p;
        p.setMainForm(r.mainAttrs);
        p.write("settings.ini", r.settings);
        if (r.prepare)
            r.prepare(p);
        Startup& s = p.start();
        // Cast to int so that a mismatch prints numbers.
        EXPECT_EQ(int(s.end()), int(r.end));
        EXPECT_EQ(s.exitCode(), r.exitCode);
        QStringList shown;
        for (const Box& b : p.boxes())
            shown << show(b);
        // Boxes are compared in the order they were shown, caption, icon and text each.
        EXPECT_EQ(shown, r.boxes);
        EXPECT_EQ(s.mainWindow()->dbAction(), r.dbAction);
        EXPECT_EQ(DatabaseReady, r.ready);
        // The Startup is destroyed before the file is examined, so the tables are read from the
        // file as the run left it.
        p.startup.reset();
        // An empty databaseFile means the default sqlite.db.
        EXPECT_EQ(tablesOf(p.dir + (r.databaseFile.isEmpty() ? QStringLiteral("sqlite.db") : r.databaseFile)),
                  r.tables);
    }
}

TEST(StartupRoads, MissingFileOpensTheOptionsWindowWithItsDatabasePage)
{
    ProjectFolder p;
    p.write("settings.ini", "[Options]\nserver=gone.db\n");
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::DatabaseFileMissing);
    // When the file is missing, the options window is shown without being modal, with its database
    // location page visible.
    auto* options = qobject_cast<TfrmOptionsKestro*>(s.mainWindow()->fixedWindow(FixedWindow::frmOptionsKestro));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(options->isModal());
    EXPECT_TRUE(options->PageControl1()->isTabVisible(options->PageControl1()->indexOf(options->TabDatabaseLoc())));
}

// A file that cannot serve as the database is told once, naming it and why,
// and start-up ends as for a missing file: nothing runs on the broken file.
TEST(StartupRoads, AnUnusableDatabaseFileIsToldOnceAndTheOptionsWindowOpens)
{
    const struct {
        const char* name;
        std::function<void(ProjectFolder&)> prepare;
        const char* reason;
    } cases[] = {
        {"not a database", [](ProjectFolder& p) { p.write("sqlite.db", QByteArray(2048, 'x')); }, "file is not a database"},
        {"a folder", [](ProjectFolder& p) { QDir().mkpath(p.dir + "sqlite.db"); }, "it is a folder"},
        {"locked by another connection", {}, "database is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFolder p;
        // Counts list refills so the test can show that none happened.
        WatchedLists lists(p, "ScriptEnabled=\"True\"");
        int scriptRuns = 0;
        // Counts script runs instead of running a script; none may happen on an unusable file.
        shellPieces().RunScript = [&] { ++scriptRuns; };
        sql::SqliteConnection holder;
        if (c.prepare) {
            c.prepare(p);
        } else {
            // A second connection holds an exclusive transaction with a pending insert, so
            // start-up finds the file locked.
            holder.open(p.dir + "sqlite.db");
            holder.execute(QStringLiteral("CREATE TABLE kept (x INTEGER)"));
            holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
            holder.execute(QStringLiteral("INSERT INTO kept VALUES (1)"));
        }
        // Size and folder state are taken before start-up and compared afterwards, showing the
        // file was left untouched.
        const QFileInfo before(p.dir + "sqlite.db");
        Startup& s = p.start();
        EXPECT_EQ(s.end(), InitEnd::DatabaseUnusable);
        // Unlike a failure to load the forms, this end does not end the program: the options
        // window stays open for the user.
        EXPECT_FALSE(s.programEnds());
        EXPECT_EQ(s.exitCode(), 3);
        const QList<Box> boxes = p.boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(show(boxes[0]), "Exception|error|The database file \"" + p.dir + "sqlite.db\" cannot be opened: " +
                                      c.reason);
        EXPECT_EQ(SQLConnection, nullptr);
        EXPECT_FALSE(DatabaseReady);
        EXPECT_EQ(scriptRuns, 0);
        EXPECT_EQ(lists.refills, 0);
        EXPECT_EQ(s.mainWindow()->dbAction(), "");
        EXPECT_TRUE(s.mainWindow()->fixedWindow(FixedWindow::frmOptionsKestro)->isVisible());
        EXPECT_EQ(QFileInfo(p.dir + "sqlite.db").size(), before.size());
        EXPECT_EQ(QFileInfo(p.dir + "sqlite.db").isDir(), before.isDir());
        // Committing and closing the holder shows that the only table is its own "kept", so
        // start-up created nothing.
        if (holder.isOpen()) {
            holder.execute(QStringLiteral("COMMIT"));
            holder.close();
            EXPECT_EQ(tablesOf(p.dir + "sqlite.db"), QStringList{"kept"});
        }
    }
}

TEST(StartupRoads, FormsFileMissingOrBrokenEndsTheProgram)
{
    // Three cases: no forms.xml at all, truncated XML, and a main element with no forms.
    for (const QByteArray& content : {QByteArray(), QByteArray("<main><frmMain"), QByteArray("<main>\n</main>\n")}) {
        ProjectFolder p;
        // Removed first, so that the empty-content case leaves no forms.xml at all.
        QFile::remove(p.dir + "forms.xml");
        if (!content.isEmpty())
            p.write("forms.xml", content);
        Startup& s = p.start();
        EXPECT_EQ(s.end(), InitEnd::FormsFailed);
        EXPECT_TRUE(s.programEnds());
        EXPECT_EQ(s.exitCode(), 1);
        ASSERT_EQ(p.boxes().size(), 1);
        EXPECT_EQ(p.boxes()[0].caption, "Error");
        EXPECT_TRUE(p.boxes()[0].text.contains("forms.xml"));
        // No database is opened for a project that has no forms.
        EXPECT_FALSE(QFileInfo::exists(p.dir + "sqlite.db"));
    }
}

// The bound on controls per form is a setting; a form at it loads, one
// above it stops start-up with a box naming the form and its count.
TEST(StartupRoads, AFormAboveTheControlLimitEndsTheProgram)
{
    // labels(n) gives n labels; a negative n gives none.
    auto labels = [](int n) {
        QString xml;
        for (int i = 0; i < n; ++i)
            xml += QStringLiteral("<TdbLabel Caption=\"x\"/>");
        return xml;
    };
    const struct {
        const char* name;
        int mainControls, otherControls;
        InitEnd end;
        const char* says;
    } cases[] = {
        {"at the limit", 50, 50, InitEnd::Completed, ""},
        {"main form above it", 51, 0, InitEnd::FormsFailed, "The form \"frmMain\" holds 51 controls; at most 50"},
        {"nested in a panel on a later form", 0, 51, InitEnd::FormsFailed, "The form \"frmOther\" holds 51 controls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFolder p;
        // The control limit comes from settings.ini, here 50.
        p.write("settings.ini", "[Options]\nFormControlLimit=50\n");
        // The panel counts as one of frmOther's controls, so it gets otherControls - 1 labels: 50
        // gives 49 labels plus the panel, 51 gives 50 plus the panel. With 0, labels(-1) is empty
        // and the panel stands alone.
        p.write("forms.xml", QStringLiteral("<main><frmMain Caption=\"M\">%1</frmMain><frmOther Caption=\"O\">"
                                            "<TdbPanel Name=\"pnl\">%2</TdbPanel></frmOther></main>")
                                 .arg(labels(c.mainControls), labels(c.otherControls - 1))
                                 .toUtf8());
        Startup& s = p.start();
        EXPECT_EQ(s.end(), c.end);
        if (c.end == InitEnd::Completed) {
            EXPECT_TRUE(p.boxes().isEmpty());
            // A form at the limit loads with no box, and the error checks below do not apply.
            continue;
        }
        EXPECT_TRUE(s.programEnds());
        EXPECT_EQ(s.exitCode(), 1);
        ASSERT_EQ(p.boxes().size(), 1);
        EXPECT_EQ(p.boxes()[0].caption, "Error");
        EXPECT_TRUE(p.boxes()[0].text.contains(QString::fromUtf8(c.says))) << p.boxes()[0].text.toStdString();
        // The box also names the setting, so a user knows what to raise.
        EXPECT_TRUE(p.boxes()[0].text.contains("FormControlLimit")) << p.boxes()[0].text.toStdString();
    }
}

TEST(StartupRoads, FailedCreationRemovesTheNewFileAndTheNextStartCreatesIt)
{
    ProjectFolder p;
    // A second "id" column makes the last CREATE fail.
    p.write("tables.ini", QByteArray(kTables) + "\n[broken]\n_id=INTEGER\n");
    // The new file's creation fails on the broken section, start-up ends with exit code 3, and no
    // connection is left behind.
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::DatabaseFailed);
    EXPECT_EQ(s.exitCode(), 3);
    ASSERT_EQ(p.boxes().size(), 1);
    // The box text starts with the exception prefix, followed by the database's message.
    EXPECT_TRUE(p.boxes()[0].text.startsWith("Exception raised with message: "));
    EXPECT_FALSE(DatabaseReady);
    EXPECT_EQ(SQLConnection, nullptr);
    p.startup.reset();
    // The file made by the failed attempt is removed, so the next start sees no file and tries
    // again.
    EXPECT_FALSE(QFileInfo::exists(p.dir + "sqlite.db"));

    p.write("tables.ini", kTables);
    // With a valid tables.ini the next start creates both tables in a new file.
    EXPECT_EQ(p.start().end(), InitEnd::Completed);
    p.startup.reset();
    EXPECT_EQ(tablesOf(p.dir + "sqlite.db"), (QStringList{"customers", "orders"}));
}

// tables.ini, not the database, is at fault: the box says where.
TEST(StartupRoads, AFailedCreationNamesTheFileTheSectionAndTheLine)
{
    ProjectFolder p;
    p.write("tables.ini", "[customers]\n-name=TEXT\n\n[orders]\n_qty=INTEGER\n\n[customers]\n_name=TEXT\n");
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::DatabaseFailed);
    ASSERT_EQ(p.boxes().size(), 1);
    // \r separates the database's message from the place in tables.ini.
    EXPECT_EQ(p.boxes()[0].text, "Exception raised with message: duplicate column name: name\r" + p.dir +
                                     "tables.ini, section [customers], line 7");
}

TEST(StartupRoads, FailedCreationNeverTouchesAFileThatExisted)
{
    ProjectFolder p;
    p.write("tables.ini", QByteArray(kTables) + "\n[broken]\n_id=INTEGER\n");
    {
        sql::SqliteConnection c;
        c.open(p.dir + "sqlite.db");
        c.execute(QStringLiteral("CREATE TABLE other (x INTEGER)"));
    }
    // An existing file with tables skips creation, so the broken tables.ini makes no difference
    // and only "other" remains.
    EXPECT_EQ(p.start().end(), InitEnd::Completed);
    p.startup.reset();
    EXPECT_EQ(tablesOf(p.dir + "sqlite.db"), QStringList{"other"});

    // A file of no bytes is tried as a new one, and stays, empty.
    p.write("sqlite.db", "");
    // A file of no bytes is treated as new and creation fails, but the file is kept with its zero
    // size instead of being removed.
    EXPECT_EQ(p.start().end(), InitEnd::DatabaseFailed);
    p.startup.reset();
    EXPECT_TRUE(QFileInfo::exists(p.dir + "sqlite.db"));
    EXPECT_EQ(QFileInfo(p.dir + "sqlite.db").size(), 0);
}

TEST(StartupRoads, LoginShowsTheUserMenusAndAppliesRolesToOthers)
{
    struct Case { bool admin; bool usersVisible; int rolesApplied; };
    // An administrator sees the users menu and gets no roles applied; anyone else has the menu
    // hidden and the roles applied once.
    for (const Case c : {Case{true, true, 0}, Case{false, false, 1}}) {
        ProjectFolder p;
        p.setMainForm("RolesEnabled=\"True\"");
        int applied = 0, order = 0, adminChecked = 0, groupsChecked = 0, dialog = 0;
        LoginPiece& l = shellPieces().login;
        // Each hook records its place in a shared counter, proving the order: admin check, then
        // groups check, then the login dialog.
        l.CheckAdminUser = [&] { adminChecked = ++order; return true; };
        l.CheckGroupsExists = [&] { groupsChecked = ++order; };
        l.LoginShowDialog = [&] { dialog = ++order; return true; };
        l.isAdmin = [&] { return c.admin; };
        l.ApplyRolesForms = [&] { ++applied; };
        Startup& s = p.start();
        EXPECT_EQ(s.end(), InitEnd::Completed);
        EXPECT_EQ((QList<int>{adminChecked, groupsChecked, dialog}), (QList<int>{1, 2, 3}));
        EXPECT_EQ(s.mainWindow()->menuItem(MainMenuItem::mniUsers)->isVisible(), c.usersVisible);
        EXPECT_TRUE(s.mainWindow()->menuItem(MainMenuItem::mniChangePassword)->isVisible());
        // The menu that holds them shows with them.
        EXPECT_TRUE(s.mainWindow()->menuItem(MainMenuItem::mniOptions)->isVisible());
        EXPECT_EQ(applied, c.rolesApplied);
        // After a successful login the forms are allowed to act.
        EXPECT_TRUE(s.mainWindow()->formsMayAct());
    }
}

TEST(StartupRoads, ListsAreFilledOnlyWhenTheDatabaseIsReady)
{
    // Lists are refilled and report functions registered once when the database opens, and neither
    // happens when the file is missing.
    for (const bool missingFile : {false, true}) {
        ProjectFolder p;
        if (missingFile)
            p.write("settings.ini", "[Options]\nserver=gone.db\n");
        WatchedLists lists(p, QString());
        int reports = 0;
        shellPieces().RegisterReportFunctions = [&] { ++reports; };
        p.start();
        EXPECT_EQ(lists.refills, missingFile ? 0 : 1);
        EXPECT_EQ(reports, missingFile ? 0 : 1);
    }
}

TEST(StartupRoads, AnErrorNoStepHandlesIsShownAndEndsTheProgram)
{
    ProjectFolder p;
    // A graphics.dll file is present and the picture loader throws. No step handles the error, so
    // its text alone is shown under the caption Exception and start-up ends as Aborted with exit
    // code 1.
    p.write("graphics.dll", "not a container");
    shellPieces().LoadPictures = [](const QString&) { throw std::runtime_error("bad picture container"); };
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Aborted);
    EXPECT_TRUE(s.programEnds());
    EXPECT_EQ(s.exitCode(), 1);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Exception");
    EXPECT_EQ(p.boxes()[0].text, "bad picture container");
}

TEST(StartupRoads, PerUserFolderThatCannotBeMadeKeepsTheProjectFolder)
{
    ProjectFolder p;
    // ProjectDir is set before WriteSettingsInAppData, which must succeed for the per-user road to
    // be taken.
    ProjectDir = p.dir;
    ASSERT_TRUE(WriteSettingsInAppData(true));
    // A file where the per-user folder's parent should be.
    QFile block(p.tmp.path() + "/config/Zenthra");
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    // The per-user folder cannot be made, so settings stay in the project folder and one box with
    // no icon tells the user.
    EXPECT_EQ(SettingsDir, p.dir);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(show(p.boxes()[0]), "Error|none|Can't create directory for settings.ini");
}

TEST(StartupRoads, SettingsInAppDataMovesOnlySettingsIni)
{
    ProjectFolder p;
    // The server path is relative, and it must stay relative to the project folder after
    // settings.ini moves.
    p.write("settings.ini", "[Options]\nserver=data/app.db\n");
    p.write("data/app.db", "");
    ProjectDir = p.dir;
    ASSERT_TRUE(WriteSettingsInAppData(true));
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    // Only settings.ini moves to the per-user folder under the temporary config path.
    EXPECT_TRUE(SettingsDir.startsWith(p.tmp.path() + "/config/"));
    EXPECT_TRUE(QFileInfo::exists(SettingsDir + "settings.ini"));
    // The database path resolves against the project folder, not the folder settings.ini moved to.
    EXPECT_EQ(SQLiteDatabaseFile, p.dir + "data/app.db");
}

TEST(StartupRoads, AnExistingPerUserSettingsIniIsNeverOverwritten)
{
    ProjectFolder p;
    p.write("settings.ini", "[Options]\nserver=data/project.db\n");
    p.write("data/project.db", "");
    p.write("data/user.db", "");
    ProjectDir = p.dir;
    ASSERT_TRUE(WriteSettingsInAppData(true));
    // A per-user settings.ini is written before start-up, naming a different database file.
    QDir().mkpath(PerUserSettingsDir());
    QFile mine(PerUserSettingsDir() + "settings.ini");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("[Options]\nserver=data/user.db\n");
    mine.close();
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    // The per-user file wins: its database is the one used.
    EXPECT_EQ(SQLiteDatabaseFile, p.dir + "data/user.db");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // The per-user file still holds its own server line after start-up, so it was not overwritten.
    EXPECT_TRUE(mine.readAll().contains("user.db"));
}

