// A form a script closes: a click on the Close button, by the user or by a
// procedure, closes the form as its action says, with no question, whatever
// values were set on it.

#include "HostFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/FormComponents.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True"/>
  <frmEdit Caption="Edit" Width="300" Height="200" dbOnClose="EditClosed">
    <TdbEdit Name="edtName" Left="10" Top="10" Width="200" Height="21" dbTable="customers" dbField="name" TabOrder="0"/>
    <TdbButton Name="btnDone" Caption="Done" Left="10" Top="100" Width="80" Height="25" dbActionType="adbNone" dbOnClick="SetAndClose" TabOrder="1"/>
    <TdbButton Name="btnClose" Caption="Close" Cancel="True" Left="100" Top="100" Width="80" Height="25" dbActionType="adbCloseForm" TabOrder="2"/>
    <TdbButton Name="btnSave" Caption="Save" Left="190" Top="100" Width="80" Height="25" dbActionType="adbSaveRecord" dbGeneralTable="customers" dbListControls="edtName" TabOrder="3"/>
    <TdbButton Name="btnGone" Caption="Gone" Left="10" Top="140" Width="80" Height="25" dbActionType="adbNone" dbOnClick="SaveAfterDelete" TabOrder="4"/>
  </frmEdit>
</main>
)";

const char* kScript = R"(
procedure SetAndClose(Sender: TObject; var Cancel: Boolean);
begin
  frmEdit.edtName.Text := 'Set by the script';
  frmEdit.btnClose.Click;
end;

// The record goes from the database while the form shows it; the script
// then saves the form.
procedure SaveAfterDelete(Sender: TObject; var Cancel: Boolean);
begin
  SQLExecute('DELETE FROM customers WHERE id = 1');
  frmEdit.edtName.Text := 'Saved by the script';
  frmEdit.btnSave.Click;
  Note('after save');
end;

procedure EditClosed(Sender: TObject; Action: string);
begin
  Note('closed by ' + Action);
end;

procedure Open(Id: Integer);
begin
  ShowRecord(frmEdit, 'customers', Id);
  Note('back');
end;

begin
end.
)";

class CloseForm : public ScriptApiTest {
protected:
    CloseForm() : ScriptApiTest(kForms, kScript) {}
    void started() override
    {
        currentConnection()->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Porto')"));
    }
};

// The user types, then clicks a button whose procedure sets another value
// and clicks Close: the form closes at once as "CloseForm", unasked, and
// nothing is stored.
TEST_F(CloseForm, AScriptsClickOnCloseClosesWithoutAsking)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName(QStringLiteral("frmEdit")));
    ASSERT_NE(form, nullptr);
    QObject guard;
    bool closed = false;
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_TRUE(form->isVisible());
        QCoreApplication::sendPostedEvents();
        auto* name = form->findChild<TdbEdit*>("edtName");
        name->setFocus();
        QTest::keyClicks(name, "e");
        QTest::mouseClick(form->findChild<TdbButton*>("btnDone"), Qt::LeftButton);
        closed = !form->isVisible();
        if (form->isVisible())
            form->hide();
    });
    EXPECT_EQ(call(QStringLiteral("Open"), {Variant(1)}), QStringLiteral("closed by CloseForm\nback"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    EXPECT_EQ(firstRow(currentConnection(), "SELECT name FROM customers"), QStringList{"Ann"});
}

// A script that saves a record deleted elsewhere meets the save's failure
// box and nothing else (no question), the form stays open, and no record is
// made in place of the deleted one.
TEST_F(CloseForm, AScriptSavingADeletedRecordMeetsOnlyTheSavesFailureBox)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName(QStringLiteral("frmEdit")));
    ASSERT_NE(form, nullptr);
    QObject guard;
    bool stayedOpen = false;
    QTimer::singleShot(0, &guard, [&] {
        QCoreApplication::sendPostedEvents();
        QTest::mouseClick(form->findChild<TdbButton*>("btnGone"), Qt::LeftButton);
        stayedOpen = form->isVisible();
        if (form->isVisible())
            form->hide();
    });
    EXPECT_EQ(call(QStringLiteral("Open"), {Variant(1)}), QStringLiteral("after save\nback"));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(p.boxes().size(), 1) << p.boxDump();
    EXPECT_TRUE(p.boxes()[0].text.contains(QStringLiteral("This record no longer exists"))) << p.boxDump();
    EXPECT_EQ(firstRow(currentConnection(), "SELECT COUNT(*) FROM customers"), QStringList{"0"});
}

} // namespace
