// Grids and trees of a form never shown: their views are made ready, and a
// tree's refill put off, until they are first shown or used. What a script
// reads and writes there, and what a person then clicks, types and saves,
// is what it was when every list was filled at once.

#include "../HostFixture.h"

#include "controls/ListRefresh.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "platform/grid/GridModel.h"
#include "platform/sql/Connection.h"
#include "controls/FormComponents.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kTables = R"([regions]
-name=TEXT
_parent=INTEGER

[people]
_id_regions=regions
-name=TEXT
)";

// treeRegion and treeWatched share the regions tree, but only treeWatched has a dbOnChange
// procedure. btnSave saves edtName and treeRegion into people without closing the form.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True"/>
  <frmPerson Caption="Person" Width="520" Height="360" ScriptEnabled="True">
    <TdbEdit Name="edtName" dbTable="people" dbField="name" Left="10" Top="10" Width="150" Height="23"/>
    <TdbTreeView Name="treeRegion" dbForeignKey="people.id_regions" dbFieldParentID="parent" dbListFields="regions.name" Left="10" Top="40" Width="200" Height="200"/>
    <TdbTreeView Name="treeWatched" dbForeignKey="regions.id" dbFieldParentID="parent" dbListFields="regions.name" dbOnChange="RegionsChanged" Left="220" Top="40" Width="200" Height="100"/>
    <TdbStringGrid Name="gridPeople" dbGeneralTable="people" dbListFields="people.name" dbListFieldsNames="Name" Left="220" Top="150" Width="200" Height="100"/>
    <TdbButton Name="btnSave" Caption="Save" dbActionType="adbSaveRecord" dbGeneralTable="people" dbListControls="edtName,treeRegion" dbCloseFormAfterSave="False" Left="10" Top="300" Width="80" Height="25"/>
  </frmPerson>
</main>
)";

// Each Note line becomes one line of what call() returns. The hidden form's controls are reached
// through frmPerson without the form ever being shown.
const char* kScript = R"(
procedure RegionsChanged(Sender: TObject);
begin
end;

procedure TreeOnHiddenForm(Id: Integer);
var T: TdbTreeView;
begin
  T := frmPerson.treeRegion;
  Note(IntToStr(T.RowCount) + ' ' + T.Cells[0, 0]);
  T.dbItemID := Id;
  Note(IntToStr(T.dbItemID) + ' ' + IntToStr(T.SelectedRow));
end;

procedure GridOnHiddenForm;
var G: TdbStringGridEx;
begin
  G := frmPerson.gridPeople;
  Note(IntToStr(G.RowCount) + ' ' + IntToStr(G.SelectedRow));
  G.dbUpdate;
  G.SelectRange(1, 1, True);
  Note(IntToStr(G.RowCount) + ' ' + G.Cells[0, 1] + ' ' + BoolToStr(G.Selected[1], True));
end;
begin
end.
)";

class LazyViews : public ScriptApiTest {
protected:
    LazyViews() : ScriptApiTest(kForms, kScript) { p.write("tables.ini", kTables); }
    // Looks up the form and tree, then inserts three regions with Umbria (3) under Lazio (2),
    // before any test asks for a fill.
    void started() override
    {
        person = qobject_cast<TAForm*>(FindFormByName(QStringLiteral("frmPerson")));
        ASSERT_NE(person, nullptr);
        tree = person->findChild<TdbTreeView*>(QStringLiteral("treeRegion"));
        ASSERT_NE(tree, nullptr);
        for (const char* sql : {"INSERT INTO regions (id, name) VALUES (1, 'Viken')",
                                "INSERT INTO regions (id, name) VALUES (2, 'Lazio')",
                                "INSERT INTO regions (id, name, parent) VALUES (3, 'Umbria', 2)"})
            currentConnection()->execute(QString::fromLatin1(sql));
        run(QStringLiteral("Report")); // what start-up noted
    }
    // Hides the person form only if started() found it, so a test that showed it does not leave it
    // open.
    void TearDown() override
    {
        if (person)
            person->hide();
    }
    // Each person as "name:region id" in insert order, used to check what a save wrote.
    QStringList people()
    {
        QStringList out;
        sql::ResultSet rs = currentConnection()->query(QStringLiteral("SELECT name, id_regions FROM people ORDER BY id"));
        while (rs.next())
            out << rs.value(0).toString() + u':' + rs.value(1).toString();
        return out;
    }

    TAForm* person = nullptr;
    TdbTreeView* tree = nullptr;
};

TEST_F(LazyViews, AScriptReadsAndSelectsOnTheListsOfAFormNeverShown)
{
    FillDictionaries(QStringLiteral("regions"), -1);
    ASSERT_FALSE(person->isVisible());
    // FillDictionaries only marks the tree of the unshown form; the fill is still pending.
    EXPECT_TRUE(tree->hasPendingFill()); // nobody has looked at it yet
    // Viken, Lazio, Umbria under Lazio.
    EXPECT_EQ(call(QStringLiteral("TreeOnHiddenForm"), {3}), "3 Viken\n3 2");
    EXPECT_FALSE(tree->hasPendingFill());

    currentConnection()->execute(QStringLiteral("INSERT INTO people (name) VALUES ('Ann'), ('Ben')"));
    // The grid has no rows and no selection (-1) until dbUpdate fills it. After that Ben is row 1
    // behind Ann, and SelectRange selects that row.
    EXPECT_EQ(call(QStringLiteral("GridOnHiddenForm")), "0 -1\n2 Ben True");
}

TEST_F(LazyViews, ATreeWithAChangeProcedureRefillsAtOnce)
{
    FillDictionaries(QStringLiteral("regions"), -1);
    EXPECT_TRUE(tree->hasPendingFill());
    // A tree with a change procedure is refilled at once, with no fill left pending.
    EXPECT_FALSE(person->findChild<TdbTreeView*>(QStringLiteral("treeWatched"))->hasPendingFill());
}

TEST_F(LazyViews, ATreeRefilledWhileHiddenShowsItsRowsAndSavesTheNodeClicked)
{
    FillDictionaries(QStringLiteral("regions"), -1);
    ASSERT_TRUE(tree->hasPendingFill());
    // Showing the form runs the pending fill, so the rows exist before anything is clicked.
    person->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(person));
    EXPECT_FALSE(tree->hasPendingFill());

    // Lazio's arrow opens it, then a click picks Umbria under it.
    grid::GridModel* m = tree->grid();
    ASSERT_EQ(m->RowCount(), 3);
    tree->setFocus();
    // A click on Lazio's row followed by "+" expands it. Only then does Umbria's row get a valid
    // rectangle to click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(m->indexOfRow(1, 0)).center());
    QTest::keyClick(tree, Qt::Key_Plus);
    const QRect umbria = tree->visualRect(m->indexOfRow(2, 0));
    ASSERT_TRUE(umbria.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, umbria.center());
    EXPECT_EQ(tree->dbItemID(), 3);

    auto* name = person->findChild<TdbEdit*>(QStringLiteral("edtName"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Zoe"));
    auto* save = person->findChild<TdbButton*>(QStringLiteral("btnSave"));
    // With the table id set to -1, the save is expected to end as a new row, which people() then
    // checks carries region 3.
    save->setdbGeneralTableId(-1);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(people(), QStringList{"Zoe:3"}) << p.boxDump();
}

} // namespace
