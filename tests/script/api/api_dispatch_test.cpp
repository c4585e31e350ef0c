// Which code answers a member when several classes of an instance could:
// every class of the instance that serves the name runs, in the fixed order
// of the classes; a form ends the chain after its own members; a member that
// frees the instance ends it too; a member nothing serves answers 0 and a
// write to it changes nothing; of two registrations of one name the first is
// the one scripts reach.

#include "../HostFixture.h"

#include "platform/handles/HandleTable.h"

#include <gtest/gtest.h>

#include <QTabWidget>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Fixture" Width="700" Height="500" ScriptEnabled="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="300" Height="200">
      <TdbLabel Name="lblA" Caption="a" Left="4" Top="4" Width="40" Height="15"/>
      <TdbEdit Name="edt" Text="abc" Left="4" Top="24" Width="100" Height="21"/>
    </TdbPanel>
    <TdbEditCount Name="cnt" Left="320" Top="10" Width="80" Height="21"/>
    <TdbComboBox Name="cmb" Left="320" Top="40" Width="120" Height="21"/>
    <TdbMemo Name="memo" Left="320" Top="70" Width="120" Height="60"/>
    <TdbPageControl Name="pages" Left="450" Top="10" Width="200" Height="120">
      <TdbTabSheet Name="tabA" Caption="A"/>
      <TdbTabSheet Name="tabB" Caption="B"/>
    </TdbPageControl>
    <TdbStringGrid Name="grid" Left="10" Top="250" Width="300" Height="120"/>
  </frmMain>
  <frmOther Caption="Other" Width="200" Height="100"/>
</main>
)";

const char* kScript = R"(
procedure Form;
begin
  Note(frmMain.Controls[0].Name + ' ' + frmMain.Components[0].Name);
  Note(BoolToStr(frmMain.FindComponent('edt') = frmMain.edt, True) + ' ' + BoolToStr(frmMain.FindComponent('none') = nil, True));
  frmMain.BringToFront;
  frmOther.SendToBack;
  Note(IntToStr(frmMain.pnl.ControlCount) + ' ' + frmMain.pnl.Controls[1].Name);
end;

procedure Unserved;
begin
  Note(IntToStr(frmMain.OnWheel));
  frmMain.OnWheel := 5;
  Note(IntToStr(frmMain.OnWheel));
  frmMain.pnl.ControlCount := 9;
  Note(IntToStr(frmMain.pnl.ControlCount));
end;

procedure FirstRegistrationWins;
begin
  try
    frmMain.pnl.Handle := 5;
    Note('written');
  except
    on E: Exception do Note(E.Message);
  end;
end;

procedure Freed;
var E: TdbEdit;
begin
  E := TdbEdit.Create(frmMain);
  E.Parent := frmMain.pnl;
  Note(E.Parent.Name);
  E.Free;
  try
    Note(E.Name);
  except
    Note('gone');
  end;
end;

procedure Controls;
begin
  frmMain.cmb.dbAddRecord(1, 'one');
  frmMain.cmb.dbAddRecord(2, 'two');
  Note(IntToStr(frmMain.cmb.GetCount));
  frmMain.cmb.Clear;
  Note(IntToStr(frmMain.cmb.GetCount));
  frmMain.cnt.Text := 'abcdef';
  frmMain.cnt.SelStart := 1;
  frmMain.cnt.SelLength := 2;
  Note(frmMain.cnt.SelText + ' ' + IntToStr(frmMain.cnt.GetTextLen));
  Note(frmMain.edt.Parent.Name + ' ' + IntToStr(frmMain.edt.GetTextLen));
  frmMain.memo.Text := 'one';
  Note(IntToStr(frmMain.memo.GetTextLen) + ' ' + IntToStr(frmMain.memo.CaretPosY));
  frmMain.pages.ActivePageIndex := 1;
  Note(IntToStr(frmMain.pages.ActivePageIndex) + ' ' + IntToStr(frmMain.tabB.TabIndex));
  frmMain.pnl.Visible := False;
  Note(BoolToStr(frmMain.pnl.Visible, True));
  frmMain.pnl.Visible := True;
end;

procedure Grid;
begin
  Note(BoolToStr(frmMain.grid.Canvas <> nil, True) + ' ' + BoolToStr(frmMain.grid.Parent = frmMain, True));
  frmMain.grid.VertScrollBar.Visible := False;
  Note(BoolToStr(frmMain.grid.VertScrollBar.Visible, True) + ' ' + BoolToStr(frmMain.grid.Visible, True));
  Note(IntToStr(frmMain.grid.Columns.Count));
end;

procedure ScreenAndApplication;
begin
  Note(BoolToStr(Screen.Forms[0] <> nil, True) + ' ' + BoolToStr(Screen.FormCount > 1, True));
  Application.HintPause := 123;
  Note(IntToStr(Application.HintPause) + ' ' + BoolToStr(Application.User <> nil, True));
end;

procedure Handles(var Form, Panel, Combo: Integer);
begin
  Form := frmMain.Handle;
  Panel := frmMain.pnl.Handle;
  Combo := frmMain.cmb.Handle;
end;

begin
end.
)";

class Dispatch : public ScriptApiTest {
protected:
    Dispatch() : ScriptApiTest(kForms, kScript) {}
};

TEST_F(Dispatch, EachMemberAnsweredByTheClassesThatServeIt)
{
    struct Case {
        const char* procedure;
        const char* notes;
    };
    const Case cases[] = {
        // the form's own members answer and end the chain before the later window-control ones
        {"Form", "pnl pnl\nTrue True\n2 edt"},
        // a member nothing serves reads 0; writing it changes nothing
        {"Unserved", "0\n0\n2"},
        // Handle is registered read-only on the panel before the window control's
        {"FirstRegistrationWins", "Property 'Handle' is read-only"},
        // Free ends the call; the freed edit is not reached again
        {"Freed", "pnl\ngone"},
        {"Controls", "2\n0\nbc 6\npnl 3\n3 0\n1 0\nFalse"},
        // the grid's second reader serves the canvas; the scroll bar's own members serve Visible
        {"Grid", "True True\nFalse True\n0"},
        {"ScreenAndApplication", "True True\n123 True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        EXPECT_EQ(call(QString::fromLatin1(c.procedure)), QString::fromLatin1(c.notes));
    }
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(Dispatch, HandlesAreTheObjectIds)
{
    VariantArray ids{Variant(0), Variant(0), Variant(0)};
    host->CallFunction1(QStringLiteral("Handles"), ids);
    const struct {
        Variant id;
        QWidget* widget;
    } cases[] = {{ids[0], main}, {ids[1], child<QWidget>("pnl")}, {ids[2], child<QWidget>("cmb")}};
    for (const auto& c : cases) {
        EXPECT_NE(c.id.toHandle(), 0u);
        EXPECT_EQ(c.id.toHandle(), HandleTable::instance().find(c.widget));
        // asking for it does not turn the control into a native window
        EXPECT_FALSE(c.widget->testAttribute(Qt::WA_NativeWindow));
    }
}

} // namespace
