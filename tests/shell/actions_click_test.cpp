// The click itself: roles, the dbOnClick cancel, the common end with
// dbOnAfterClick and the one-click dbDontResetID, and the new-record
// button that first stores the unsaved record of its own form.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// notes refer to customers through id_customers, the parent and child pair used by the
// new-child-record tests.
const char* kClickTables = R"([customers]
-name=TEXT

[notes]
+id_customers=customers
_body=TEXT
)";

// The main form holds one button for each action under test. frmCustomer and frmNote are the edit
// forms for a customer and for one of its notes. Counting the "After" calls shows which clicks
// reached their common end.
const char* kClickForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300">
    <TdbButton Name="btnNone" dbActionType="adbNone" dbOnClick="Clicked" dbOnAfterClick="After"/>
    <TdbButton Name="btnCancel" dbActionType="adbShowForm" dbFormName="frmCustomer" dbOnClick="CancelIt" dbOnAfterClick="After"/>
    <TdbButton Name="btnNewCustomer" dbActionType="adbNewRecord" dbFormName="frmCustomer" dbOnAfterClick="After"/>
    <TdbStringGrid Name="gridCustomers" dbGeneralTable="customers" dbListFields="customers.name" dbListFieldsNames="Name" dbAutoExecute="True"/>
  </frmMain>
  <frmCustomer Caption="Customer" Width="400" Height="300">
    <TdbEdit Name="edtName" dbTable="customers" dbField="name"/>
    <TdbButton Name="btnSave" dbActionType="adbSaveRecord" dbGeneralTable="customers" dbListControls="edtName" dbCloseFormAfterSave="False" dbOnAfterClick="After"/>
    <TdbButton Name="btnNewNote" dbActionType="adbNewRecord" dbFormName="frmNote"/>
    <TdbStringGrid Name="gridNotes" dbGeneralTable="notes" dbListFields="notes.body" dbListFieldsNames="Body"/>
  </frmCustomer>
  <frmNote Caption="Note" Width="400" Height="300">
    <TdbEdit Name="edtBody" dbTable="notes" dbField="body"/>
    <TdbButton Name="btnSaveNote" dbActionType="adbSaveRecord" dbGeneralTable="notes" dbListControls="edtBody"/>
  </frmNote>
</main>
)";

// Records each procedure name the buttons call, in order. callFunction1 lets CancelIt set args[1]
// to true, which the cancel test shows stops the click before its action.
class RecordingScript : public ScriptCalls {
public:
    QStringList calls;
    Variant callFunction(const QString& name, const VariantArray&) override
    {
        calls << name;
        return Variant::null();
    }
    Variant callFunction1(const QString& name, VariantArray& args) override
    {
        calls << name;
        if (name == u"CancelIt")
            args[1] = Variant(true);
        return Variant::null();
    }
};

class Click : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.write("tables.ini", kClickTables);
        p.write("forms.xml", kClickForms);
        installActions();
        // Boxes raised during start-up are answered "ok" in order, up to three; SetUp stops if
        // start-up does not complete.
        Startup& s = p.start({"ok", "ok", "ok"});
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        main->show();
        // The script is installed only after start-up, so calls holds nothing but the procedures
        // the test's own clicks run.
        setScriptCalls(&script);
        customer = qobject_cast<TAForm*>(FindFormByName("frmCustomer"));
        note = qobject_cast<TAForm*>(FindFormByName("frmNote"));
    }
    void TearDown() override
    {
        setScriptCalls(nullptr);
        // Tests change Enabled, Role and is_admin on the shared user state, so it is reset; the
        // two edit forms are hidden so none stays shown after the test.
        CurrentUser() = TUserState{};
        for (TAForm* f : {customer, note})
            if (f)
                f->hide();
    }
    TdbButton* button(QWidget* f, const char* name) { return f->findChild<TdbButton*>(name); }
    // NULL cells read as "<null>"; only the first column of each row is taken.
    QStringList column(const QString& sql)
    {
        QStringList out;
        sql::ResultSet rs = currentConnection()->query(sql);
        while (rs.next())
            out << (rs.isNull(0) ? QStringLiteral("<null>") : rs.value(0).toString());
        return out;
    }

    ProjectFolder p;
    RecordingScript script;
    TfrmMainKestro* main = nullptr;
    TAForm* customer = nullptr;
    TAForm* note = nullptr;
};

TEST_F(Click, NoneRunsOnlyItsClickProcedure)
{
    // btnNone names After as its after-click procedure, yet only Clicked is expected: an adbNone
    // click ends before the common end.
    button(main, "btnNone")->click();
    EXPECT_EQ(script.calls, QStringList({"Clicked"}));
}

// A click reaches its action straight from the button, once the main window
// lets forms act: while a login the project requires is missing, nothing runs.
TEST_F(Click, AClickActsOnlyOnceTheRequiredLoginIsDone)
{
    TdbButton* b = button(main, "btnNone");
    // With Enabled set and no one logged in, the main window refuses to let forms act, so the
    // click calls nothing; clearing Enabled lets the same click run.
    CurrentUser().Enabled = true;
    ASSERT_FALSE(main->formsMayAct());
    b->click();
    EXPECT_TRUE(script.calls.isEmpty());
    CurrentUser().Enabled = false;
    b->click();
    EXPECT_EQ(script.calls, QStringList({"Clicked"}));
}

TEST_F(Click, CancelStopsTheActionAndTheCommonEnd)
{
    button(main, "btnCancel")->click();
    EXPECT_EQ(script.calls, QStringList({"CancelIt"}));
    // Only CancelIt is called, so neither the show of frmCustomer nor After runs.
    EXPECT_FALSE(customer->isVisible());
}

TEST_F(Click, RolesRefuseQuietlyOrWithTheMessage)
{
    TdbButton* b = button(main, "btnNone");
    b->setRoles({"Manager"});
    CurrentUser().Enabled = true;
    CurrentUser().Role = "clerk";
    // Called through OnButtonClick, the click is judged by role even with Enabled set, unlike
    // b->click() in the test above. "clerk" is not in {"Manager"}, so by default it is refused
    // with no box.
    OnButtonClick(b);
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_TRUE(p.boxes().isEmpty());

    b->setRoleBtnBehavior(ctl::rbbShowMessage);
    OnButtonClick(b);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "Access denied");

    // "MANAGER" passes, so roles match without regard to case; below, an admin with the refused
    // role passes too, giving the second Clicked.
    CurrentUser().Role = "MANAGER";
    OnButtonClick(b);
    EXPECT_EQ(script.calls, QStringList({"Clicked"}));
    CurrentUser().Role = "clerk";
    CurrentUser().is_admin = true;
    OnButtonClick(b);
    EXPECT_EQ(script.calls.size(), 2);
}

TEST_F(Click, DontResetIdHoldsForOneSave)
{
    TdbButton* save = button(customer, "btnSave");
    auto* name = customer->findChild<TdbEdit*>("edtName");
    // An id of -1 means no current record, so the first save inserts.
    save->setdbGeneralTableId(-1);
    // Traced: "first" is inserted and its id kept; "renamed" updates that row and the id goes back
    // to -1; "second" is inserted as a new row. Each click ends with the flag read back false and
    // with one After call.
    const struct { bool dontReset; const char* text; const char* rows; } clicks[] = {
        {true, "first", "first"},            // inserts and keeps the id
        {false, "renamed", "renamed"},       // updates it, then resets
        {false, "second", "renamed,second"}, // inserts again
    };
    for (const auto& c : clicks) {
        save->setdbDontResetID(c.dontReset);
        name->setText(c.text);
        OnButtonClick(save);
        EXPECT_EQ(column("SELECT name FROM customers ORDER BY id").join(u','), QString(c.rows)) << c.text;
        EXPECT_FALSE(save->dbDontResetID());
    }
    EXPECT_EQ(save->dbGeneralTableId(), -1);
    EXPECT_EQ(script.calls.count("After"), 3);
}

TEST_F(Click, AFailedSaveEndsTheClick)
{
    TdbButton* save = button(customer, "btnSave");
    // With the check off, the empty name reaches the database, so the failure comes from the
    // insert itself and is reported in an "Error" box.
    save->setdbCheckNotNull(false);
    save->setdbGeneralTableId(-1);
    customer->findChild<TdbEdit*>("edtName")->setText(""); // NULL into a NOT NULL column
    OnButtonClick(save);
    EXPECT_TRUE(column("SELECT id FROM customers").isEmpty());
    EXPECT_FALSE(script.calls.contains("After"));
    EXPECT_EQ(customer->Hint(), "");
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes()[0].caption, "Error");

    // The user mends the value; the same save now inserts.
    customer->findChild<TdbEdit*>("edtName")->setText("Ann");
    // The same button works after the failure: no state from the failed save stops the next
    // insert, and After now runs.
    OnButtonClick(save);
    EXPECT_EQ(column("SELECT name FROM customers"), QStringList({"Ann"}));
    EXPECT_TRUE(script.calls.contains("After"));
}

TEST_F(Click, ShowAndCloseForm)
{
    TdbButton* open = button(main, "btnCancel");
    open->setDbOnClick(QString());
    bool shown = false;
    QObject guard;
    // OnButtonClick(open) returns only after the form closes, so this zero-delay timer fires while
    // the form is up; it checks the form was shown with main as its caller, then closes it through
    // a new adbCloseForm button.
    QTimer::singleShot(0, &guard, [&] {
        shown = customer->isVisible();
        EXPECT_EQ(customer->dbAction(), "ShowForm");
        EXPECT_EQ(customer->CalledForm(), main);
        auto* close = new TdbButton(customer);
        close->setdbActionType(ctl::adbCloseForm);
        OnButtonClick(close);
        EXPECT_EQ(customer->dbAction(), "CloseForm");
    });
    OnButtonClick(open);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(customer->isVisible());
    // With dbOnClick cleared, only After runs, showing the show action reached the common end; the
    // added close button names no after-click procedure.
    EXPECT_EQ(script.calls, QStringList({"After"}));
}

TEST_F(Click, NewChildRecordStoresTheUnsavedParentFirst)
{
    // Main -> new customer; on it, "new note" first saves the customer
    // (the customer form stays open), then opens the note form with the
    // customer as parent.
    bool noteShown = false;
    QObject guard; // timers of forms that never show die with the test
    // The outer timer fires once btnNewCustomer has shown frmCustomer. btnNewNote then saves the
    // customer and shows frmNote, and while frmNote is up the inner timer types and saves the
    // note. Closing frmCustomer then lets the first click return.
    QTimer::singleShot(0, &guard, [&] {
        customer->findChild<TdbEdit*>("edtName")->setText("Ann");
        QTimer::singleShot(0, &guard, [&] {
            noteShown = note->isVisible();
            EXPECT_TRUE(customer->isVisible());
            note->findChild<TdbEdit*>("edtBody")->setText("call back");
            button(note, "btnSaveNote")->click();
        });
        button(customer, "btnNewNote")->click();
        customer->close();
    });
    button(main, "btnNewCustomer")->click();
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(column("SELECT name FROM customers"), QStringList({"Ann"}));
    const QString customerId = column("SELECT id FROM customers").value(0);
    // Concatenating with || gives "id:body", so a match shows the note's id_customers is the new
    // customer's id.
    EXPECT_EQ(column("SELECT id_customers || ':' || body FROM notes"), QStringList({customerId + ":call back"}));
    // The customer form's grid of notes was refreshed for the new child.
    EXPECT_EQ(customer->findChild<TdbStringGridEx*>("gridNotes")->grid()->RowCount(), 1);
    // The save of the calling form did not close it and went back to closing.
    EXPECT_TRUE(button(customer, "btnSave")->dbDoCloseForm());
}

TEST_F(Click, NewChildRecordIsNotOpenedWhenTheParentSaveFails)
{
    bool noteShown = false;
    QObject guard; // timers of forms that never show die with the test
    // The customer save fails, so btnNewNote is expected not to show frmNote: noteShown stays
    // false and no customer row exists.
    QTimer::singleShot(0, &guard, [&] {
        // The customer's required name is missing: nothing is inserted.
        button(customer, "btnSave")->setdbCheckNotNull(false);
        customer->findChild<TdbEdit*>("edtName")->setText("");
        QTimer::singleShot(0, &guard, [&] {
            noteShown = note->isVisible();
            note->close();
        });
        button(customer, "btnNewNote")->click();
        customer->close();
    });
    button(main, "btnNewCustomer")->click();
    EXPECT_FALSE(noteShown);
    EXPECT_TRUE(column("SELECT id FROM customers").isEmpty());
}

} // namespace

// ClickButton reports whether the click completed, and for an insert the new id and its table.
// Traced: "Ann" inserts and reports that row's id and "customers"; "Bob" updates the kept id and
// reports -1; the empty name fails; the cancelled click is not completed.
TEST_F(Click, AClickAnswersWhatItsActionDid)
{
    TdbButton* save = button(customer, "btnSave");
    auto* name = customer->findChild<TdbEdit*>("edtName");
    save->setdbCheckNotNull(false);
    // Clears the field and then types the text as key events rather than through setText; type("")
    // only clears it.
    const auto type = [&](const char* text) {
        name->clear();
        QTest::keyClicks(name, text);
    };

    save->setdbGeneralTableId(-1);
    // Keeps the id of the first insert, so the second save becomes an UPDATE of the same row.
    save->setdbDontResetID(true);
    type("Ann");
    const ClickResult inserted = ClickButton(save);
    const QStringList ids = column("SELECT id FROM customers");
    ASSERT_EQ(ids.size(), 1);
    EXPECT_TRUE(inserted.completed);
    EXPECT_EQ(inserted.insertedId, ids[0].toInt());
    EXPECT_EQ(inserted.insertedTable, "customers");

    // The kept id makes the next save an UPDATE: nothing inserted.
    type("Bob");
    const ClickResult updated = ClickButton(save);
    EXPECT_TRUE(updated.completed);
    EXPECT_EQ(updated.insertedId, -1);
    EXPECT_EQ(column("SELECT name FROM customers"), QStringList({"Bob"}));

    // NULL into the NOT NULL name: the action ends the click.
    type("");
    const ClickResult failed = ClickButton(save);
    EXPECT_FALSE(failed.completed);
    EXPECT_EQ(failed.insertedId, -1);

    // dbOnClick cancels before any action.
    EXPECT_FALSE(ClickButton(button(main, "btnCancel")).completed);
}
