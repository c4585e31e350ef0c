// Closing the main window: dbOnClose with the window and its dbAction, the
// grid layouts written to settings.ini after the probe, nothing written
// when the probe fails.

#include "ShellFixture.h"

#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Settings.h"
#include "controls/FormComponents.h"
#include "platform/handles/HandleTable.h"
#include "platform/files/IniDocument.h"
#include "platform/core/ScriptCalls.h"
#include "shell/actions/Actions.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <stdexcept>

using namespace kestro;
using namespace kestro::test;

namespace {

// RecordingCalls records each procedure name passed to callFunction, keeps the arguments of the
// latest call, and returns null. callFunction1 forwards to callFunction, so both routes are
// recorded, and a subclass that overrides callFunction changes both.
class RecordingCalls : public ScriptCalls {
public:
    Variant callFunction(const QString& name, const VariantArray& args) override
    {
        calls << name;
        lastArgs = args;
        return Variant::null();
    }
    Variant callFunction1(const QString& name, VariantArray& args) override { return callFunction(name, args); }
    QStringList calls;
    VariantArray lastArgs;
};

// FakeGrid is a widget with a GridLayout of two columns, 80 and 120 wide. Its form name is its
// window's objectName, so a grid on the main window writes keys such as frmMain.gridOrders.0. A
// grid built with used set to false reports itself as unused.
class FakeGrid : public QWidget, public GridLayout {
public:
    FakeGrid(QWidget* parent, bool used) : QWidget(parent), used_(used) { setObjectName("gridOrders"); }
    QString layoutFormName() const override { return window()->objectName(); }
    QString layoutGridName() const override { return objectName(); }
    bool layoutUsed() const override { return used_; }
    int layoutColumnCount() const override { return widths.size(); }
    void layoutAddTextColumns(int count, int width) override { widths += QList<int>(count, width); }
    // QList::value returns 0 for an index outside the list.
    int layoutColumnWidth(int c) const override { return widths.value(c); }
    void layoutSetColumnWidth(int c, int w) override { widths[c] = w; }
    QList<int> widths{80, 120};

private:
    bool used_;
};

// ScriptCallsScope installs the recorder for the scope and removes it at the end. Declared before
// ProjectFolder, it is destroyed after the project, so calls made while the project is torn down
// still find it.
struct ScriptCallsScope {
    RecordingCalls calls;
    ScriptCallsScope() { setScriptCalls(&calls); }
    ~ScriptCallsScope() { setScriptCalls(nullptr); }
};

} // namespace

TEST(Shutdown, DbOnCloseGetsTheWindowAndItsActionThenLayoutsAreSaved)
{
    ScriptCallsScope script;
    ProjectFolder p;
    p.setMainForm("ScriptEnabled=\"True\" dbOnClose=\"frmMainClose\"");
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    // Parented to the main window, which owns it; the test keeps no pointer to it.
    new FakeGrid(s.mainWindow(), true);
    auto* unused = new FakeGrid(s.mainWindow(), false);
    unused->setObjectName("gridUnused");
    s.mainWindow()->show();
    // Closing runs dbOnClose first, then writes the grid layouts; the checks below follow that
    // order.
    s.mainWindow()->close();

    EXPECT_EQ(script.calls.calls, QStringList{"frmMainClose"});
    ASSERT_EQ(script.calls.lastArgs.size(), 2);
    // The first argument is an integer handle that HandleTable maps back to the main window.
    EXPECT_EQ(HandleTable::instance().object(Handle(script.calls.lastArgs[0].toInt())), s.mainWindow());
    // The second argument is the window's dbAction, here "Start".
    EXPECT_EQ(script.calls.lastArgs[1].toString(), "Start");

    IniDocument ini;
    ASSERT_TRUE(ini.load(p.dir + "settings.ini"));
    const QString grids = QStringLiteral("Grids");
    // Layouts go under [Grids] as form.grid.ColCount plus one key per column index, each value
    // written as text.
    EXPECT_EQ(ini.readString(grids, "frmMain.gridOrders.ColCount"), "2");
    EXPECT_EQ(ini.readString(grids, "frmMain.gridOrders.0"), "80");
    EXPECT_EQ(ini.readString(grids, "frmMain.gridOrders.1"), "120");
    // The grid that reports itself unused gets no keys at all.
    EXPECT_FALSE(ini.hasKey(grids, "frmMain.gridUnused.ColCount"));
    // The probe leaves no check section behind, and the empty list of boxes on the next line means
    // it succeeded silently.
    EXPECT_FALSE(ini.hasSection("check"));
    EXPECT_TRUE(p.boxes().isEmpty());
}

// A project's own data grid: the widths of the last run come back before its
// first search and survive it, and the widths at close are written.
TEST(Shutdown, ADataGridKeepsItsColumnWidthsBetweenRuns)
{
    ProjectFolder p;
    installActions();
    // The previous run's layout: two columns, 77 and 55 wide.
    p.write("settings.ini", "[Options]\n[Grids]\nfrmMain.grid.ColCount=2\nfrmMain.grid.0=77\nfrmMain.grid.1=55\n");
    p.setMainForm(QString(), "<TdbStringGrid Name=\"grid\" dbGeneralTable=\"customers\" "
                             "dbListFields=\"customers.name,customers.city\" dbListFieldsNames=\"Name,City\" "
                             "dbAutoExecute=\"True\" Width=\"300\" Height=\"200\"/>");
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    s.mainWindow()->show();
    auto* grid = s.mainWindow()->findChild<TdbStringGridEx*>("grid");
    ASSERT_NE(grid, nullptr);
    // The width checks below mean nothing unless the grid is in use and has its two columns, so
    // these are ASSERTs.
    ASSERT_TRUE(grid->dbIfUsed());
    ASSERT_EQ(grid->gridModel()->ColumnCount(), 2);
    EXPECT_EQ(grid->columnWidth(0), 77);
    EXPECT_EQ(grid->columnWidth(1), 55);
    // Only column 1 changes, so the written layout shows both a width carried over from the file
    // (77) and one set during this run (66).
    grid->setColumnWidth(1, 66);
    s.mainWindow()->close();

    IniDocument ini;
    ASSERT_TRUE(ini.load(p.dir + "settings.ini"));
    EXPECT_EQ(ini.readString("Grids", "frmMain.grid.ColCount"), "2");
    EXPECT_EQ(ini.readString("Grids", "frmMain.grid.0"), "77");
    EXPECT_EQ(ini.readString("Grids", "frmMain.grid.1"), "66");
    EXPECT_TRUE(p.boxes().isEmpty());
}

// settings.ini is written by the program: a damaged count must not hold
// start-up for ever. Within the bound, a wide saved layout is laid in at
// once; beyond it the count is ignored and the grid fits its columns.
TEST(Shutdown, ADamagedColumnCountNeitherHangsStartUpNorLosesTheGrid)
{
    // Two damaged counts. 2147483647 is the largest 32-bit int: it is ignored and both columns are
    // fitted to their contents. 9000 is within the bound, so the saved 77 and 55 are applied,
    // while the grid keeps its two data columns.
    const struct {
        const char* count;
        int widths[2]; // 0: fitted to the contents
    } cases[] = {{"2147483647", {0, 0}}, {"9000", {77, 55}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ProjectFolder p;
        installActions();
        p.write("settings.ini", QByteArray("[Options]\n[Grids]\nfrmMain.grid.ColCount=") + c.count +
                                    "\nfrmMain.grid.0=77\nfrmMain.grid.1=55\n");
        p.setMainForm(QString(), "<TdbStringGrid Name=\"grid\" dbGeneralTable=\"customers\" "
                                 "dbListFields=\"customers.name,customers.city\" dbAutoExecute=\"True\" "
                                 "Width=\"300\" Height=\"200\"/>");
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        s.mainWindow()->show();
        auto* grid = s.mainWindow()->findChild<TdbStringGridEx*>("grid");
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->gridModel()->ColumnCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // A fitted column is only required to differ from 10.
            if (c.widths[i])
                EXPECT_EQ(grid->columnWidth(i), c.widths[i]);
            else
                EXPECT_NE(grid->columnWidth(i), 10);
        }
        EXPECT_TRUE(p.boxes().isEmpty());
    }
}

TEST(Shutdown, AFailingCloseProcedureIsShownAndTheLayoutsAreStillSaved)
{
    // Failing throws from callFunction; because callFunction1 forwards there, either route throws.
    // It is installed directly and removed right after the close, before the boxes are read.
    struct Failing : RecordingCalls {
        Variant callFunction(const QString&, const VariantArray&) override { throw std::runtime_error("close failed"); }
    } failing;
    setScriptCalls(&failing);
    ProjectFolder p;
    p.setMainForm("ScriptEnabled=\"True\" dbOnClose=\"frmMainClose\"");
    Startup& s = p.start();
    // The grid lets the check at the end show that the layouts are still written after the
    // procedure failed.
    new FakeGrid(s.mainWindow(), true);
    s.mainWindow()->close();
    setScriptCalls(nullptr);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Exception");
    EXPECT_EQ(p.boxes()[0].text, "close failed") << "no script line ran: no position to show";
    IniDocument ini;
    ASSERT_TRUE(ini.load(p.dir + "settings.ini"));
    EXPECT_EQ(ini.readString("Grids", "frmMain.gridOrders.ColCount"), "2");
}

TEST(Shutdown, AFailedProbeShowsItsBoxAndWritesNothing)
{
    ProjectFolder p;
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    new FakeGrid(s.mainWindow(), true);
    // settings.ini cannot be written when it is a folder.
    QFile::remove(p.dir + "settings.ini");
    // The file is removed first, so mkpath can create a folder under the same name.
    ASSERT_TRUE(QDir().mkpath(p.dir + "settings.ini"));
    s.mainWindow()->close();
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Error");
    EXPECT_EQ(p.boxes()[0].icon, "error");
    // The folder stays empty, so nothing was written in its place.
    EXPECT_TRUE(QDir(p.dir + "settings.ini").isEmpty());
}

// Without dbOnClose, closing must call no procedure at all.
TEST(Shutdown, NoDbOnCloseNoCall)
{
    ScriptCallsScope script;
    ProjectFolder p;
    p.start().mainWindow()->close();
    EXPECT_TRUE(script.calls.calls.isEmpty());
}

TEST(Shutdown, NoFormOrControlTakesDroppedFilesAfterTheClose)
{
    ProjectFolder p;
    p.write("forms.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
            "<frmMain Caption=\"Main\" Width=\"300\" Height=\"200\" dbOnDropFiles=\"MainDrop\"/>\n"
            "<frmOther Caption=\"Other\" Width=\"300\" Height=\"200\">\n"
            "  <TdbEdit Name=\"edtDrop\" dbOnDropFiles=\"EditDrop\"/>\n"
            "  <TdbEdit Name=\"edtPlain\"/>\n"
            "</frmOther>\n</main>\n");
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    QWidget* other = FindFormByName("frmOther");
    ASSERT_NE(other, nullptr);
    QWidget* drop = other->findChild<QWidget*>("edtDrop");
    QWidget* plain = other->findChild<QWidget*>("edtPlain");
    ASSERT_TRUE(drop && plain);
    // What the show relay turns on.
    for (QWidget* w : {static_cast<QWidget*>(s.mainWindow()), drop, plain})
        w->setAcceptDrops(true);
    // Closing switches drops off on the main window and on edtDrop, which name drop procedures;
    // edtPlain keeps the setting the test gave it.
    s.mainWindow()->close();
    EXPECT_FALSE(s.mainWindow()->acceptDrops());
    EXPECT_FALSE(drop->acceptDrops());
    // Only the controls that name a drop procedure are switched off.
    EXPECT_TRUE(plain->acceptDrops());
}

// At the end of the process the project forms, and the main window's own
// controls, may be left to it; the main window still goes, and closes the
// database, either way.
TEST(Shutdown, ProjectFormsLeftAtExitOutliveTheWindowAndTheDatabaseStillCloses)
{
    // Each pass starts a fresh project. QPointer turns null when its object is deleted, so the
    // pointers show which widgets outlive the reset of startup.
    for (const bool leave : {false, true}) {
        ProjectFolder p;
        p.write("forms.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                             "<frmMain Caption=\"Main\" Width=\"300\" Height=\"200\"><TdbEdit Name=\"edtMain\"/></frmMain>\n"
                             "<frmOther Caption=\"Other\" Width=\"300\" Height=\"200\"><TdbEdit Name=\"edt\"/></frmOther>\n"
                             "</main>\n");
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        ASSERT_NE(SQLConnection, nullptr);
        const QPointer<QWidget> other = FindFormByName("frmOther");
        ASSERT_TRUE(other);
        const QPointer<QWidget> main = s.mainWindow();
        const QPointer<QWidget> mainEdit = main->findChild<QWidget*>("edtMain");
        ASSERT_TRUE(mainEdit);
        s.mainWindow()->close();
        // Called after the close and before the main window is destroyed.
        if (leave)
            s.mainWindow()->leaveProjectFormsAtExit();
        // Destroying the startup destroys the main window, and with it the database connection,
        // whether or not forms were left.
        p.startup.reset();
        EXPECT_FALSE(main);
        EXPECT_EQ(bool(other), leave);
        EXPECT_EQ(bool(mainEdit), leave);
        EXPECT_EQ(SQLConnection, nullptr);
        // what the process would take back
        delete other.data();
        // With the main window gone, the edit's window() is its surviving ancestor. It must be
        // hidden, and deleting it takes the edit with it.
        if (mainEdit) {
            EXPECT_FALSE(mainEdit->window()->isVisible());
            delete mainEdit->window();
        }
    }
}
