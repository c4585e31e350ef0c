// The controls' script members on one fixture project over SQLite: small
// procedures grouped by class, called through the host after start-up and
// checked by the widgets' state and the database afterwards.

#include "../HostFixture.h"

#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbMemo.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "script/api/FormMembers.h"
#include "shell/FormBase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace kestro;
using namespace kestro::test;

namespace {

// frmMain puts controls on scripts' reach: edtName and memCity are bound to customers.name and
// customers.city, and btnSave saves those two with BeforeSave as its hook. lbl sits at 10,20
// inside pnl for ToParent. cmbChecks has check boxes. frmDialog is never shown; its cmbPick starts
// on customer id 2 through dbDefaultID.
const char* kFixtureForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Fixture" Width="700" Height="500" ScriptEnabled="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="300" Height="120">
      <TdbLabel Name="lbl" Caption="at 10,20" Left="10" Top="20" Width="60" Height="15"/>
    </TdbPanel>
    <TdbEdit Name="edtName" Left="10" Top="140" Width="200" Height="21" dbTable="customers" dbField="name"/>
    <TdbEditCount Name="edtCount" Left="220" Top="170" Width="80" Height="21"/>
    <TdbDateTimePicker Name="dtpWhen" Left="320" Top="180" Width="120" Height="21"/>
    <TdbComboBox Name="cmbChecks" Left="220" Top="200" Width="100" Height="23" MultiSelect="True"/>
    <TdbMemo Name="memCity" Left="10" Top="170" Width="200" Height="60" dbTable="customers" dbField="city"/>
    <TdbMonthCalendar Name="cal" Left="320" Top="10" Width="250" Height="160" OnGetMonthInfo="MonthInfo"/>
    <TdbComboBox Name="cmbCustomer" Left="10" Top="240" Width="200" Height="23" dbForeignKey="orders.id_customers" dbField="name"/>
    <TdbStringGrid Name="grid" Left="10" Top="270" Width="300" Height="120" dbGeneralTable="customers" dbListFields="customers.name" dbListFieldsNames="Name"/>
    <TdbTreeView Name="tree" Left="320" Top="270" Width="300" Height="120"/>
    <TdbButton Name="btnSave" Caption="Save" Left="220" Top="140" Width="80" Height="25" dbActionType="adbSaveRecord" dbGeneralTable="customers" dbListControls="edtName,memCity" dbCloseFormAfterSave="False" dbOnClick="BeforeSave"/>
  </frmMain>
  <frmDialog Caption="Dialog" Width="300" Height="200">
    <TdbEdit Name="edtOther" Left="10" Top="10" Width="100" Height="21"/>
    <TdbComboBox Name="cmbPick" Left="10" Top="40" Width="200" Height="23" dbForeignKey="orders.id_customers" dbField="name" dbDefaultID="2"/>
  </frmDialog>
</main>
)";

// The procedures the tests call; each notes its findings.
const char* kFixtureScript = R"(
var FailSave: Boolean;

procedure SetFail(B: Boolean); begin FailSave := B; end;

procedure BeforeSave(Sender: TObject; var Cancel: Boolean);
begin
  if FailSave then raise Exception.Create('save refused');
end;

procedure MonthInfo(Sender: TObject; Month: Cardinal; var MonthBoldInfo: Cardinal);
begin
  frmMain.cal.BoldDays([2, 3], MonthBoldInfo);
end;

procedure EditLifetime;
var E: TdbEdit;
begin
  E := TdbEdit.Create(frmMain);
  if E.Parent = nil then Note('no parent');
  E.Parent := frmMain.pnl;
  E.Text := 'made';
  E.Name := 'edtMade';
  Note('parent ' + E.Parent.Name);
  E.Free;
end;

procedure EditSelection;
begin
  frmMain.edtName.Text := 'Hello world';
  frmMain.edtName.SelStart := 6;
  frmMain.edtName.SelLength := 5;
  Note(frmMain.edtName.SelText + ' ' + IntToStr(frmMain.edtName.SelStart) + ' ' + IntToStr(frmMain.edtName.SelLength));
  frmMain.edtName.SelText := 'there';
  Note(frmMain.edtName.Text + ' ' + IntToStr(frmMain.edtName.GetTextLen));
  frmMain.edtName.Clear;
  Note('[' + frmMain.edtName.Text + ']');
end;

procedure EditCountSelection;
begin
  frmMain.edtCount.Text := '123456';
  frmMain.edtCount.SelStart := 2;
  frmMain.edtCount.SelLength := 3;
  Note(IntToStr(frmMain.edtCount.SelStart) + ' ' + IntToStr(frmMain.edtCount.SelLength) + ' ' + IntToStr(frmMain.edtCount.GetTextLen));
end;

procedure OpenCal;
begin
  frmMain.dtpWhen.OpenCalendar;
end;

procedure Checks;
begin
  frmMain.cmbChecks.dbAddRecord(1, 'one');
  frmMain.cmbChecks.dbAddRecord(2, 'two');
  frmMain.cmbChecks.ItemsChecked[1] := True;
  Note(BoolToStr(frmMain.cmbChecks.ItemsChecked[0], True) + ' ' + BoolToStr(frmMain.cmbChecks.ItemsChecked[1], True));
  frmMain.cmbChecks.SetAllCheckBoxes(True);
  Note(BoolToStr(frmMain.cmbChecks.ItemsChecked[0], True));
end;

procedure MemoMembers(const FileName: string);
begin
  frmMain.memCity.Text := 'first' + #13#10 + 'Zürich';
  frmMain.memCity.SelStart := 0;
  Note(IntToStr(frmMain.memCity.CaretPosX) + ',' + IntToStr(frmMain.memCity.CaretPosY));
  frmMain.memCity.SelStart := 8;
  Note(IntToStr(frmMain.memCity.CaretPosX) + ',' + IntToStr(frmMain.memCity.CaretPosY));
  frmMain.memCity.SelLength := 3;
  Note(frmMain.memCity.SelText);
  frmMain.memCity.SaveToFileUTF8(FileName);
end;

procedure MemoLinesNote;
begin
  Note(IntToStr(frmMain.memCity.Lines.Count) + ':' + frmMain.memCity.Lines.Text);
end;

procedure MemoLinesEdit(const FileName: string);
var S: TStringList;
begin
  frmMain.memCity.Lines.Add('Bern');
  frmMain.memCity.Lines[0] := 'Basel';
  S := TStringList.Create;
  try
    S.Add('kept');
    S.AddStrings(frmMain.memCity.Lines);
    frmMain.memCity.Lines := S;
  finally
    S.Free;
  end;
  frmMain.memCity.Lines.Delete(1);
  Note(IntToStr(frmMain.memCity.Lines.Count));
  frmMain.memCity.SaveToFileUTF8(FileName);
end;

procedure SaveThroughClick(const Name: string);
begin
  frmMain.edtName.Text := Name;
  frmMain.memCity.Text := 'Bern';
  try
    frmMain.btnSave.Click;
    Note('clicked');
  except
    on E: Exception do Note('caught: ' + E.Message);
  end;
end;

function Bold(Days: array of Integer; Start: Cardinal): Cardinal;
var M: Cardinal;
begin
  M := Start;
  frmMain.cal.BoldDays(Days, M);
  Result := M;
end;

function ToParent(X, Y: Integer): string;
var OX, OY: Integer;
begin
  OX := -1; OY := -1;
  frmMain.lbl.ClientToParent(X, Y, OX, OY);
  Result := IntToStr(OX) + ',' + IntToStr(OY);
end;

procedure ComboMembers;
begin
  frmMain.cmbCustomer.dbUpdate;
  Note('count ' + IntToStr(frmMain.cmbCustomer.GetCount));
  frmMain.cmbCustomer.dbAddRecord(77, 'Added');
  Note('count ' + IntToStr(frmMain.cmbCustomer.GetCount) + ' id ' + IntToStr(frmMain.cmbCustomer.dbIndexToID(frmMain.cmbCustomer.GetCount - 1)));
end;

procedure PickOnHiddenForm(Index: Integer);
var C: TdbComboBox;
begin
  C := frmDialog.cmbPick;
  Note(IntToStr(C.ItemCount) + ' ' + IntToStr(C.GetCount) + ' ' + IntToStr(C.ItemIndex) + ' [' + C.Text + '] '
       + IntToStr(C.dbItemID) + ' ' + C.sqlValue);
  if Index >= 0 then C.ItemIndex := Index;
  Note(IntToStr(C.ItemIndex) + ' [' + C.Text + '] ' + IntToStr(C.dbItemID));
end;

procedure FormMembers;
begin
  Note('visible ' + IntToStr(frmMain.NewRecord('', -1)));
  Note('dialog ' + IntToStr(frmDialog.FindComponent('edtOther').Tag));
  Note('settings ' + Copy(Application.SettingsFile, Length(Application.SettingsFile) - 11, 12));
end;

procedure Help;
begin
  Note('none ' + IntToStr(Application.HelpContents));
  Application.HelpFile := frmMain.edtName.Text;
  Note('contents ' + IntToStr(Application.HelpContents) + ' search ' + IntToStr(Application.HelpSearch)
       + ' index ' + IntToStr(Application.HelpIndex('x')) + ' keyword ' + BoolToStr(Application.HelpKeyword('x'), True));
end;

begin
end.
)";

// Each test starts from the fixture project built from the two strings above and calls the
// script's procedures through host.
class ControlsApi : public ScriptApiTest {
protected:
    ControlsApi() : ScriptApiTest(kFixtureForms, kFixtureScript) {}
    // Puts back the help opener after every test, so the recording opener of the help test reaches
    // no later test.
    void TearDown() override { api::setHelpOpenerForTests({}); }

    // The customers' names in id order, read straight from the database, to show which saves
    // reached it.
    QStringList names()
    {
        QStringList out;
        sql::ResultSet rs = currentConnection()->query(QStringLiteral("SELECT name FROM customers ORDER BY id"));
        while (rs.next()) out << rs.value(0).toString();
        return out;
    }
};

TEST_F(ControlsApi, CreatedEditGetsItsParentAndFreeRemovesIt)
{
    // The edit has no parent until the script gives it pnl; the two notes arrive joined by a
    // newline in call order.
    EXPECT_EQ(call("EditLifetime"), "no parent\nparent pnl");
    // After Free, no child named edtMade is left under the main form, though the script named it
    // before freeing it.
    EXPECT_EQ(main->findChild<TdbEdit*>("edtMade"), nullptr);
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ControlsApi, EditSelectionReadsAndReplaces)
{
    // SelStart 6 with SelLength 5 in 'Hello world' selects 'world'. Writing SelText replaces only
    // that part, giving 'Hello there' of length 11. Clear then leaves the brackets empty.
    EXPECT_EQ(call("EditSelection"), "world 6 5\nHello there 11\n[]");
    EXPECT_EQ(child<TdbEdit>("edtName")->text(), "");
}

TEST_F(ControlsApi, CounterEditSelectionReadsAndWrites)
{
    EXPECT_EQ(call("EditCountSelection"), "2 3 6");
    // The selection the script set, start 2 and length 3 of '123456', is the one the Qt line edit
    // shows.
    EXPECT_EQ(main->findChild<QLineEdit*>("edtCount")->selectedText(), "345");
}

TEST_F(ControlsApi, OpenCalendarDropsTheCalendarDown)
{
    // No popup may be open beforehand, or the check after the call could pass on an old one.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    call("OpenCal");
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Closed here so the open popup cannot catch input in later tests.
    popup->close();
}

TEST_F(ControlsApi, CheckedItemsOfALookupWithCheckBoxes)
{
    // Only index 1 was checked, so index 0 reads False until SetAllCheckBoxes checks every item.
    EXPECT_EQ(call("Checks"), "False True\nTrue");
    EXPECT_TRUE(child<TdbComboBox>("cmbChecks")->GetChecked(1));
}

TEST_F(ControlsApi, MemoCaretSelectionAndUtf8File)
{
    const QString file = p.dir + "memo.txt";
    EXPECT_EQ(call("MemoMembers", {Variant(file)}), "0,0\n2,1\nric");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds a UTF-8 byte order mark, ü as two UTF-8 bytes, and a CR LF after every line
    // including the last.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "first\r\nZ\xC3\xBCrich\r\n"));
}

// The memo's lines and its text are one: what the user types the script
// reads as lines, what the script does to them the user sees and a save
// stores.
TEST_F(ControlsApi, MemoLinesFollowTheTextBothWays)
{
    auto* memo = child<TdbMemo>("memCity");
    // An empty memo has no lines and empty text.
    EXPECT_EQ(call("MemoLinesNote"), "0:");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Zug"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Chur"));
    // Return splits the typed text into two lines. Lines.Text joins them with a newline and adds
    // none after the last.
    EXPECT_EQ(call("MemoLinesNote"), "2:Zug\nChur");

    const QString file = p.dir + "lines.txt";
    // Add gives Zug, Chur, Bern, and Lines[0] turns Zug into Basel. Assigning the list with 'kept'
    // in front gives four lines. Delete(1) drops Basel, leaving three.
    EXPECT_EQ(call("MemoLinesEdit", {Variant(file)}), "3");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("kept\nChur\nBern"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds what the memo shows: a byte order mark and CR LF line ends, including one
    // after the last line.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "kept\r\nChur\r\nBern\r\n"));

    QTest::keyClicks(child<TdbEdit>("edtName"), QStringLiteral("Ann"));
    // A real mouse click on btnSave, so the save runs as it does for a user.
    QTest::mouseClick(child<QWidget>("btnSave"), Qt::LeftButton);
    // The city column holds the memo's lines joined by plain newlines, not by the CR LF of the
    // saved file.
    EXPECT_EQ(firstRow(currentConnection(), QStringLiteral("SELECT name, city FROM customers")),
              QStringList({"Ann", "kept\nChur\nBern"}));
}

TEST_F(ControlsApi, MemoFileThatCannotBeWrittenStopsTheScript)
{
    // Called on host directly so the exception of the failed write reaches the test; the missing
    // directory makes the file unwritable.
    EXPECT_THROW(host->CallFunction(QStringLiteral("MemoMembers"), {Variant(p.dir + "missing/dir/memo.txt")}),
                 std::exception);
}

TEST_F(ControlsApi, ClickRunsTheSaveAndAnErrorReachesTheCaller)
{
    // FailSave starts false, so BeforeSave lets the first save through and exactly one row is
    // stored.
    EXPECT_EQ(call("SaveThroughClick", {Variant(QStringLiteral("Alice"))}), "clicked");
    EXPECT_EQ(names(), QStringList({"Alice"}));

    host->CallFunction(QStringLiteral("SetFail"), {Variant(true)});
    // With FailSave set, BeforeSave raises inside Click. The script's own except catches it with
    // its message, and no Bob row is written.
    EXPECT_EQ(call("SaveThroughClick", {Variant(QStringLiteral("Bob"))}), "caught: save refused");
    EXPECT_EQ(names(), QStringList({"Alice"}));
}

TEST_F(ControlsApi, VarWriteBacks)
{
    struct Case {
        const char* proc;
        VariantArray args;
        Variant expected;
    };
    // Every case passes the var argument's start value and expects what the procedure returns
    // after the call wrote it.
    const Case cases[] = {
        // bold days: day d sets bit d - 1, days outside 1..31 ignored, the mask replaced
        {"Bold", {Variant(VariantArray{Variant(1), Variant(15), Variant(40)}), Variant(0)}, Variant(16385)},
        {"Bold", {Variant(VariantArray{}), Variant(12345)}, Variant(0)},
        {"Bold", {Variant(VariantArray{Variant(31), Variant(0), Variant(-3)}), Variant(7)}, Variant(std::int64_t(0x40000000))},
        {"Bold", {Variant(VariantArray{Variant(1), Variant(1), Variant(2)}), Variant(0)}, Variant(3)},
        // a point of the label (placed at 10,20 in the panel) in the panel's coordinates
        {"ToParent", {Variant(0), Variant(0)}, Variant(QStringLiteral("10,20"))},
        {"ToParent", {Variant(5), Variant(-4)}, Variant(QStringLiteral("15,16"))},
    };
    for (const Case& c : cases) {
        const Variant r = host->CallFunction(QString::fromLatin1(c.proc), c.args);
        // Comparing as strings lets integer and string results share one check, whatever numeric
        // kind the host returns.
        EXPECT_EQ(r.toString(), c.expected.toString()) << c.proc;
    }
}

TEST_F(ControlsApi, LookupComboListsAndAddsRecords)
{
    // The two inserted customers are what dbUpdate lists in cmbCustomer.
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name) VALUES ('Ann'), ('Ben')"));
    const QString out = call("ComboMembers");
    auto* combo = child<TdbComboBox>("cmbCustomer");
    const int n = combo->count();
    // The count is derived from the box itself, not fixed: before the add it was one less. The
    // last item, just added, maps back to id 77.
    EXPECT_EQ(out, QStringLiteral("count %1\ncount %2 id 77").arg(n - 1).arg(n));
    EXPECT_EQ(combo->itemText(n - 1), "Added");
}

// The first fill at start-up leaves a box on a form never shown to read
// when a script first reaches it: what the script reads and writes is as
// if the box had been filled at once.
TEST_F(ControlsApi, LookupOnAFormNeverShownAnswersAfterStartUp)
{
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name) VALUES ('Ann'), ('Ben')"));
    // The project is started again here, after the rows exist, so cmbPick's first fill at start-up
    // can see Ann and Ben.
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
    // host is taken again after this start, so calls go to the host it set up.
    host = scriptHost();
    auto* combo = FindFormByName(QStringLiteral("frmDialog"))->findChild<TdbComboBox*>("cmbPick");
    ASSERT_NE(combo, nullptr);
    // With the default id 2, Ben is at index 2 of three items, and dbItemID and sqlValue both give
    // 2. Choosing index 1 then gives Ann, id 1.
    EXPECT_EQ(call("PickOnHiddenForm", {Variant(1)}), "3 3 2 [Ben] 2 2\n1 [Ann] 1");
    // A refresh after a change keeps the record chosen.
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name) VALUES ('Cid')"));
    // Refills the lists that draw on customers after Cid is added.
    FillDictionaries(QStringLiteral("customers"), -1);
    // Four items now, and Ann, chosen before the refill, is still at index 1 with id 1. Passing -1
    // skips the write.
    EXPECT_EQ(call("PickOnHiddenForm", {Variant(-1)}), "4 4 1 [Ann] 1 1\n1 [Ann] 1");
    // All of this happened while the dialog's box stayed hidden.
    EXPECT_FALSE(combo->isVisible());
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ControlsApi, FormsAndApplication)
{
    // Copy from Length - 11 for 12 characters takes the last 12 of the settings file's path, the
    // 12 of 'settings.ini'.
    EXPECT_EQ(call("FormMembers"), "visible 0\ndialog 0\nsettings settings.ini");
}

TEST_F(ControlsApi, HelpOpensTheFileWithTheDesktopProgram)
{
    QList<QUrl> opened;
    // The opener records each URL and reports success, so no desktop program is started.
    api::setHelpOpenerForTests([&](const QUrl& u) { opened << u; return true; });
    const QString help = p.dir + "manual.chm";
    // The help file is written so it exists at the path the script names.
    p.write("manual.chm", "help");
    // The script reads the help file's path from edtName, since Help takes no argument.
    child<TdbEdit>("edtName")->setText(help);
    // Before HelpFile is set, HelpContents answers 0. After it, contents, search, index and
    // keyword each answer success.
    EXPECT_EQ(call("Help"), "none 0\ncontents 1 search 1 index 1 keyword True");
    // Only the four calls made after HelpFile was set reached the opener.
    ASSERT_EQ(opened.size(), 4);
    // The first opening is the help file itself as a local-file URL.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(help));
}

} // namespace
