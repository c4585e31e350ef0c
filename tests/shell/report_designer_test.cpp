// The report designer as the project opens it: from the menu, from a report
// button without a file, with rpoDesigner, and what a user without the right
// to save may do.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "database/Globals.h"
#include "platform/report/Export.h"
#include "platform/report/Report.h"
#include "platform/report_designer/DataTree.h"
#include "platform/report_designer/ReportDesigner.h"
#include "shell/DesignerInstall.h"
#include "shell/ReportComponents.h"
#include "shell/TfrmMainKestro.h"
#include "shell/User.h"
#include "shell/actions/Actions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;
using report::design::DataTree;
using report::design::DesignerWindow;

namespace {

// Schema for the test project: a customers table with name and credit columns, which the
// designer's data tree later lists as customers.name and customers.credit.
const char* kTables = "[customers]\n-name=TEXT\n_credit=REAL\n";

// A report whose master-data band reads the dataset named Report and prints its "customers.name"
// column; it is saved as Report/list.fr3, the file bEdit names.
const char* kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxMasterData Name="MasterData1" Left="0" Top="0" Width="718" Height="20" DataSet="Report" DataSetName="Report">
<TfrxMemoView Name="mName" Left="0" Top="0" Width="400" Height="18" Text="[Report.&#34;customers.name&#34;]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

// Two report buttons. bNew names no report file, lists customers.name and customers.credit, and
// passes eName as a component. bEdit runs its own SELECT, aliasing name to "customers.name" so
// that it matches the column the report reads, and opens list.fr3 with rpoDesigner.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="600" Height="400">
    <TdbEdit Name="eName" dbTable="customers" dbField="name" Left="10" Top="10" Width="100" Height="23"/>
    <TdbButton Name="bNew" dbActionType="adbReportNoSQL" dbGeneralTable="customers" dbListFields="customers.name,customers.credit" dbListControls="eName" Left="200" Top="10" Width="80" Height="25"/>
    <TdbButton Name="bEdit" dbActionType="adbReport" dbSQL="SELECT name AS &quot;customers.name&quot; FROM customers" dbReportFile="list.fr3" dbReportOpenIn="rpoDesigner" Left="200" Top="40" Width="80" Height="25"/>
  </frmMain>
</main>
)";

// What the designer showed while it was open.
struct Seen {
    // Stays false when no modal designer appeared while open() ran, so each test asserts it before
    // it trusts the other fields.
    bool opened = false;
    // fileName comes from the report object that frxReport() returns, not from the window.
    QString openDir, saveDir, fileName;
    // columns are the children of the Report dataset node in the data tree; components are the
    // children of the Components category under the variables.
    QStringList columns, components;
    // saveEnabled mirrors the fileSave action; dataOpen is the state of frxDBDataset() while the
    // designer was showing.
    bool saveEnabled = false, dataOpen = false;
    // The status label is where the designer shows the administrators-only message.
    QString status;
};

// Each test gets a fresh project folder holding these three files, the actions and the report
// designer installed before start-up, and a started main window with two customers in the
// database.
class ReportDesignerEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.write("tables.ini", kTables);
        p.write("forms.xml", kForms);
        p.write("Report/list.fr3", kReport);
        installActions();
        // The designer is installed before p.start(), since the Report menu entry is expected to
        // show only once a designer is present.
        installReportDesigner();
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        // Two rows, so the designer's dataset has data to open.
        SQLConnection->execute("INSERT INTO customers (name, credit) VALUES ('Ann', 10), ('Bob', 50)");
    }
    void TearDown() override
    {
        // The designer hook and the current user are reached through process-wide calls, so both
        // are reset here rather than left for the next test.
        report::setDesignerHook({});
        TUser::current().setEnabled(false);
    }

    // Runs `open`, looks at the modal designer it opened and closes it.
    Seen design(const std::function<void()>& open)
    {
        // The designer is modal, so open() does not return until the window closes. A 10 ms timer
        // started before open() runs inside that modal event loop, records what the window shows,
        // and closes it, which lets open() return.
        Seen seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast yields null for any other modal widget, such as a message box; the poll
            // then simply waits for the next tick.
            auto* w = qobject_cast<DesignerWindow*>(QApplication::activeModalWidget());
            if (!w)
                return;
            // The timer is stopped first so the window is read only once, even if closing it takes
            // more than one tick.
            poll.stop();
            seen.opened = true;
            seen.openDir = w->options().openDir;
            seen.saveDir = w->options().saveDir;
            seen.fileName = frxReport()->FileName();
            seen.saveEnabled = w->action("fileSave")->isEnabled();
            seen.status = w->statusLabel()->text();
            seen.dataOpen = frxDBDataset()->isOpen();
            DataTree* tree = w->dataTree();
            // DataTree::child returns null when there is no node with that name, and columns then
            // stays empty.
            if (QTreeWidgetItem* set = DataTree::child(tree->dataRoot(), "Report"))
                for (int i = 0; i < set->childCount(); ++i)
                    seen.columns << set->child(i)->text(0);
            if (QTreeWidgetItem* cat = DataTree::child(tree->variablesRoot(), "Components"))
                for (int i = 0; i < cat->childCount(); ++i)
                    seen.components << cat->child(i)->text(0);
            // Closing the window ends the modal loop and returns control to open() below.
            w->close();
        });
        poll.start();
        // This call blocks in the designer's modal loop; if no designer opens, it returns at once
        // and seen.opened stays false.
        open();
        return seen;
    }
    // Returns null for an unknown name.
    TdbButton* button(const char* name) { return main->findChild<TdbButton*>(name); }

    ProjectFolder p;
    // Set in SetUp only after start-up completed; the ASSERT there returns early otherwise,
    // leaving it null.
    TfrmMainKestro* main = nullptr;
};

} // namespace

TEST_F(ReportDesignerEntry, MenuOpensTheLastReportQueryInTheReportFolder)
{
    QAction* menu = main->menuItem(MainMenuItem::mniReport);
    ASSERT_TRUE(menu->isVisible()) << "the entry shows once a designer is installed";
    // bEdit is clicked first so that there is a last report query for the menu entry to reuse.
    design([&] { button("bEdit")->click(); }); // a report query to design with
    EXPECT_FALSE(frxDBDataset()->isOpen()) << "the action closes its data";
    // The menu reopens the designer on that last query, so the only column is the one aliased in
    // bEdit's SELECT.
    const Seen seen = design([&] { menu->trigger(); });
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.openDir, p.dir + "Report");
    EXPECT_EQ(seen.saveDir, p.dir + "Report");
    EXPECT_EQ(seen.columns, QStringList{"customers.name"});
    // The dataset is named Report, matching the node the data tree shows.
    EXPECT_EQ(frxDBDataset()->UserName(), QString("Report"));
    EXPECT_FALSE(frxDBDataset()->isOpen()) << "closed after the designer";
}

TEST_F(ReportDesignerEntry, ButtonWithoutFileDesignsANewReportWithItsVariables)
{
    // The text is typed into eName before the click, as a user would; eName then appears under
    // Components because bNew names it in dbListControls.
    QTest::keyClicks(main->findChild<TdbEdit*>("eName"), "A");
    const Seen seen = design([&] { button("bNew")->click(); });
    ASSERT_TRUE(seen.opened);
    // With no dbReportFile, the designer opens a new report that has no file name.
    EXPECT_TRUE(seen.fileName.isEmpty());
    EXPECT_EQ(seen.openDir, p.dir + "Report");
    // The columns come in the order of bNew's dbListFields.
    EXPECT_EQ(seen.columns, (QStringList{"customers.name", "customers.credit"}));
    EXPECT_EQ(seen.components, QStringList{"eName"});
    EXPECT_TRUE(seen.saveEnabled);
    EXPECT_FALSE(frxDBDataset()->isOpen());
}

TEST_F(ReportDesignerEntry, DesignerOutputOpensTheLoadedFile)
{
    const Seen seen = design([&] { button("bEdit")->click(); });
    ASSERT_TRUE(seen.opened);
    // With rpoDesigner the designer opens with the button's file loaded from the Report folder,
    // and no message box is shown.
    EXPECT_EQ(seen.fileName, p.dir + "Report/list.fr3");
    EXPECT_TRUE(p.boxes().isEmpty());
}

TEST_F(ReportDesignerEntry, WithRolesOnlyAdministratorsMaySave)
{
    TUser& user = TUser::current();
    user.setEnabled(true);
    // Non-administrator first, then administrator, in the same test, both with roles on.
    for (bool admin : {false, true}) {
        user.setis_admin(admin);
        const Seen seen = design([&] { main->menuItem(MainMenuItem::mniReport)->trigger(); });
        ASSERT_TRUE(seen.opened);
        // With roles on, saving is enabled exactly for an administrator.
        EXPECT_EQ(seen.saveEnabled, admin);
        EXPECT_EQ(seen.status.contains("Only administrators may save report files."), !admin) << seen.status.toStdString();
    }
    // With roles off, saving is expected to be enabled even though is_admin is false.
    user.setEnabled(false);
    user.setis_admin(false);
    EXPECT_TRUE(design([&] { main->menuItem(MainMenuItem::mniReport)->trigger(); }).saveEnabled)
        << "without roles everybody saves";
}
