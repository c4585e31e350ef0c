// Lists after changes and while showing a record: linked combo boxes in
// both directions, the list refresh, and record display edge cases.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "platform/core/ScriptCalls.h"
#include "platform/ui/Ui.h"
#include "platform/sql/ResultSet.h"
#include "platform/sql/Connection.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Each + line links the table to the one it names (regions to countries, cities to regions, people
// to cities). The parent column of regions lets the tree nest regions under one another.
const char* kListTables = R"([countries]
-name=TEXT

[regions]
+id_countries=countries
-name=TEXT
_parent=INTEGER

[cities]
+id_regions=regions
-name=TEXT

[people]
+id_cities=cities
-name=TEXT
_score=REAL
_member=BOOLEAN
)";

// frmPerson chains three combo boxes through dbParentCombo: country, then region, then city.
// cmbLoopA and cmbLoopB name each other as parent. The form also has people's edits and check box,
// a grid that is never shown, a tree of regions, and a delete button whose result control is that
// tree.
const char* kListForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300">
    <TdbStringGrid Name="gridPeople" dbGeneralTable="people" dbListFields="people.name" dbListFieldsNames="Name" dbAutoExecute="True"/>
  </frmMain>
  <frmPerson Caption="Person" Width="400" Height="300">
    <TdbComboBox Name="cmbCountry" dbForeignKey="regions.id_countries" dbField="name"/>
    <TdbComboBox Name="cmbRegion" dbForeignKey="cities.id_regions" dbField="name" dbParentCombo="cmbCountry"/>
    <TdbComboBox Name="cmbCity" dbForeignKey="people.id_cities" dbField="name" dbParentCombo="cmbRegion"/>
    <TdbComboBox Name="cmbLoopA" dbForeignKey="people.id_cities" dbField="name" dbParentCombo="cmbLoopB"/>
    <TdbComboBox Name="cmbLoopB" dbForeignKey="people.id_cities" dbField="name" dbParentCombo="cmbLoopA"/>
    <TdbEdit Name="edtName" dbTable="people" dbField="name"/>
    <TdbEdit Name="edtScore" dbTable="people" dbField="score" NumbersOnly="True"/>
    <TdbCheckBox Name="chkMember" dbTable="people" dbField="member" AllowGrayed="True"/>
    <TdbStringGrid Name="gridHidden" dbGeneralTable="people" dbListFields="people.name" dbListFieldsNames="Name"/>
    <TdbTreeView Name="treeRegions" dbForeignKey="regions.id" dbFieldParentID="parent" dbListFields="regions.name"/>
    <TdbButton Name="btnDeleteRegion" Caption="Delete" dbActionType="adbDelete" dbResultControl="treeRegions" dbConfirmDelete="True" Left="300" Top="260" Width="80" Height="25"/>
  </frmPerson>
</main>
)";

class Lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.write("tables.ini", kListTables);
        p.write("forms.xml", kListForms);
        installActions();
        Startup& s = p.start({"no", "no"});
        // The startup must run to completion before any form lookup below.
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        main->show();
        // The seed gives two countries, three regions (Viken in Norway; Lazio and Umbria in Italy)
        // and four cities. Each table's ids follow insert order, so city 3 is Tivoli and region 2
        // is Lazio.
        for (const char* sql : {"INSERT INTO countries (name) VALUES ('Norway')", "INSERT INTO countries (name) VALUES ('Italy')",
                                "INSERT INTO regions (id_countries, name) VALUES (1, 'Viken')",
                                "INSERT INTO regions (id_countries, name) VALUES (2, 'Lazio')",
                                "INSERT INTO regions (id_countries, name) VALUES (2, 'Umbria')",
                                "INSERT INTO cities (id_regions, name) VALUES (1, 'Drammen')",
                                "INSERT INTO cities (id_regions, name) VALUES (2, 'Rome')",
                                "INSERT INTO cities (id_regions, name) VALUES (2, 'Tivoli')",
                                "INSERT INTO cities (id_regions, name) VALUES (3, 'Perugia')"})
            currentConnection()->execute(sql);
        // An empty table name with id -1 reloads every list, so the combo boxes and the tree start
        // filled from the seed.
        FillDictionaries(QString(), -1);
        person = qobject_cast<TAForm*>(FindFormByName("frmPerson"));
        ASSERT_NE(person, nullptr);
    }
    void TearDown() override
    {
        // The form is hidden and the focus cleared, so no widget of this test keeps the focus when
        // its objects are torn down.
        if (person)
            person->hide();
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    }
    TdbComboBox* combo(const char* name) { return person->findChild<TdbComboBox*>(name); }
    // Joins the item texts with commas. An empty first item shows as a leading comma, as in
    // ",Norway,Italy".
    static QString items(TdbComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out.join(u',');
    }

    ProjectFolder p;
    TfrmMainKestro* main = nullptr;
    TAForm* person = nullptr;
};

TEST_F(Lists, ShowingAChildWalksUpItsParents)
{
    // Tivoli (3) is in Lazio (2), which is in Italy (2). The city list is refilled with Lazio's
    // cities, and the region list with Italy's regions.
    SetLinkedComboBoxValue(combo("cmbCity"), 3); // Tivoli, in Lazio, in Italy
    EXPECT_EQ(items(combo("cmbCity")), "Rome,Tivoli");
    EXPECT_EQ(combo("cmbCity")->dbItemID(), 3);
    EXPECT_EQ(items(combo("cmbRegion")), "Lazio,Umbria");
    EXPECT_EQ(combo("cmbRegion")->dbItemID(), 2);
    // The top of the chain is selected, not refilled.
    EXPECT_EQ(items(combo("cmbCountry")), ",Norway,Italy"); // its own list, with the empty first item
    EXPECT_EQ(combo("cmbCountry")->dbItemID(), 2);
}

TEST_F(Lists, ChangingAParentRefillsItsDependents)
{
    SetLinkedComboBoxValue(combo("cmbCity"), 3);
    // Choosing Norway (1) and raising the change refills the regions with Norway's only region.
    combo("cmbCountry")->setdbItemID(1);
    OnComboChange(combo("cmbCountry"));
    EXPECT_EQ(items(combo("cmbRegion")), "Viken");
    // Nothing is chosen in the refilled region, so the city list empties.
    EXPECT_EQ(items(combo("cmbCity")), "");
}

TEST_F(Lists, ACycleOfParentsEnds)
{
    // The two boxes are each other's parent. The test only requires that walking up and refilling
    // down both return.
    SetLinkedComboBoxValue(combo("cmbLoopA"), 1);
    OnComboChange(combo("cmbLoopA"));
    SUCCEED();
}

TEST_F(Lists, RefreshReachesVisibleGridsOnly)
{
    currentConnection()->execute("INSERT INTO people (id_cities, name) VALUES (1, 'Ann')");
    const int id = int(*currentConnection()->lastInsertId());
    // The table name is matched whatever its case. The shown main grid reloads and selects the new
    // id, while the grid on the hidden frmPerson still has no rows.
    FillDictionaries("PEOPLE", id);
    auto* visible = main->findChild<TdbStringGridEx*>("gridPeople");
    EXPECT_EQ(visible->grid()->RowCount(), 1);
    EXPECT_EQ(visible->dbItemID(), id);
    EXPECT_EQ(person->findChild<TdbStringGridEx*>("gridHidden")->grid()->RowCount(), 0);

    // Lookup lists and trees are reloaded on hidden forms too.
    currentConnection()->execute("INSERT INTO countries (name) VALUES ('Peru')");
    // A change to countries reloads the country list even though frmPerson is hidden.
    FillDictionaries("countries", -1);
    EXPECT_EQ(items(combo("cmbCountry")), ",Norway,Italy,Peru");
    auto* tree = person->findChild<TdbTreeView*>("treeRegions");
    EXPECT_EQ(tree->grid()->RowCount(), 3);
    // The new region Roma is nested under Lazio. A refresh for countries leaves the tree at three
    // rows; only the refresh for "Regions" reloads it to four.
    currentConnection()->execute("INSERT INTO regions (id_countries, name, parent) VALUES (2, 'Roma', 2)");
    FillDictionaries("countries", -1);
    EXPECT_EQ(tree->grid()->RowCount(), 3);
    FillDictionaries("Regions", -1);
    EXPECT_EQ(tree->grid()->RowCount(), 4);
}

// The delete button on a tree: asked first, then the record and all its
// descendants go; the tree is reloaded without them.
TEST_F(Lists, TheDeleteButtonOfATreeDeletesTheRecordAndItsDescendants)
{
    // Top (10) has the children Middle (11) and Beside (13), and Middle has Bottom (12), so
    // deleting 10 must remove all four.
    for (const char* sql : {"INSERT INTO regions (id, id_countries, name) VALUES (10, 1, 'Top')",
                            "INSERT INTO regions (id, id_countries, name, parent) VALUES (11, 1, 'Middle', 10)",
                            "INSERT INTO regions (id, id_countries, name, parent) VALUES (12, 1, 'Bottom', 11)",
                            "INSERT INTO regions (id, id_countries, name, parent) VALUES (13, 1, 'Beside', 10)"})
        currentConnection()->execute(sql);
    FillDictionaries("regions", -1);
    auto* tree = person->findChild<TdbTreeView*>("treeRegions");
    person->show();
    tree->ExpandAll();
    tree->setdbItemID(10);
    ASSERT_EQ(tree->dbItemID(), 10);
    // Only ids of 10 and up are counted, which leaves the seed regions 1 to 3 out.
    auto count = [] {
        sql::ResultSet rs = currentConnection()->query("SELECT COUNT(*) FROM regions WHERE id >= 10");
        return rs.next() ? rs.value(0).toInt() : -1;
    };
    auto* button = person->findChild<TdbButton*>("btnDeleteRegion");
    // The confirmation on the first click is answered no, so all four rows stay; the second click
    // is answered yes.
    Ui::setLogForTests(p.log, {"no"});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(count(), 4);
    Ui::setLogForTests(p.log, {"yes"});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(count(), 0);
    const QList<Box> boxes = p.boxes();
    // Each click shows one box, so two are logged, and the second is captioned Confirm.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].caption, "Confirm");
    // The button keeps the id of the record it deleted.
    EXPECT_EQ(button->dbGeneralTableId(), 10);
    EXPECT_EQ(tree->grid()->RowCount(), 3); // the regions of the fixture
    EXPECT_EQ(tree->grid()->rowOfId(10), -1);
}

TEST_F(Lists, ShowingARecordFillsAndResets)
{
    // A score of 1E-5 must show as 0.00001, not in exponent form, and a NULL member must show as
    // grayed.
    currentConnection()->execute("INSERT INTO people (id_cities, name, score, member) VALUES (3, 'Ann', 1E-5, NULL)");
    const struct { int id; const char* name; const char* score; int city; ctl::TCheckBoxState member; } cases[] = {
        {1, "Ann", "0.00001", 3, ctl::cbGrayed},
        // A record that does not exist: the form shows reset controls, and
        // the check box keeps its state.
        {99, "", "", -1, ctl::cbGrayed},
    };
    for (const auto& c : cases) {
        // The zero-delay timer fires while ShowRecordOnForm is still running, so its checks see
        // the form shown, and closing the form lets the call return. The guard drops the callback
        // if the timer has not fired by the end of the pass.
        QObject guard;
        bool shown = false;
        QTimer::singleShot(0, &guard, [&] {
            shown = person->isVisible();
            EXPECT_EQ(person->findChild<TdbEdit*>("edtName")->text(), c.name) << c.id;
            EXPECT_EQ(person->findChild<TdbEdit*>("edtScore")->text(), c.score) << c.id;
            EXPECT_EQ(combo("cmbCity")->dbItemID(), c.city) << c.id;
            EXPECT_EQ(person->findChild<TdbCheckBox*>("chkMember")->State(), c.member) << c.id;
            EXPECT_EQ(person->dbAction(), "ShowRecord");
            person->close();
        });
        ShowRecordOnForm(person, "people", c.id);
        EXPECT_TRUE(shown) << c.id;
        // Once the form is closed its Hint is empty again.
        EXPECT_EQ(person->Hint(), "");
    }
}

// A form's own ShowRecord (what a script's frmPerson.ShowRecord calls)
// reaches the same action through the controls' event sink, with the form
// itself; the main window stands for the caller.
TEST_F(Lists, AFormsShowRecordReachesTheActionThroughTheSink)
{
    currentConnection()->execute("INSERT INTO people (id_cities, name, score, member) VALUES (3, 'Ann', 1E-5, NULL)");
    QObject guard;
    bool shown = false;
    QTimer::singleShot(0, &guard, [&] {
        shown = person->isVisible();
        EXPECT_EQ(person->findChild<TdbEdit*>("edtName")->text(), "Ann");
        EXPECT_EQ(combo("cmbCity")->dbItemID(), 3);
        EXPECT_EQ(person->dbAction(), "ShowRecord");
        // The main window is recorded as the form that called it.
        EXPECT_EQ(person->CalledForm(), main);
        person->close();
    });
    person->ShowRecord("people", 1);
    EXPECT_TRUE(shown);
}

TEST_F(Lists, AFailedReadShowsNoForm)
{
    // The script's error hook first; unhandled, the box names the form.
    struct Hook : ScriptCalls {
        bool handles = false;
        QStringList seen;
        Variant callFunction(const QString& name, const VariantArray& args) override
        {
            seen << name + u'|' + args.value(1).toString().left(5);
            return handles ? Variant(true) : Variant::null();
        }
        Variant callFunction1(const QString& name, VariantArray& args) override { return callFunction(name, args); }
    } hook;
    setScriptCalls(&hook);
    for (bool handles : {false, true}) {
        hook.handles = handles;
        hook.seen.clear();
        // The log is removed so that p.boxes() sees only this pass's boxes.
        QFile::remove(p.log);
        QObject guard;
        bool shown = false;
        QTimer::singleShot(0, &guard, [&] {
            shown = true;
            person->close();
        });
        // There is no table nosuch, so the read fails and the form must never become visible.
        ShowRecordOnForm(person, "nosuch", 1);
        EXPECT_FALSE(shown);
        ASSERT_EQ(hook.seen.size(), 1);
        EXPECT_TRUE(hook.seen[0].startsWith("OnSQLException|"));
        if (handles) {
            EXPECT_TRUE(p.boxes().isEmpty());
        } else {
            ASSERT_FALSE(p.boxes().isEmpty());
            // The box text puts a carriage return between the action's title and the form name.
            EXPECT_TRUE(p.boxes()[0].text.contains("Action (Show Record): \rfrmPerson"));
        }
    }
    // The hook is a local, so it is detached here before it goes out of scope.
    setScriptCalls(nullptr);
}

} // namespace
