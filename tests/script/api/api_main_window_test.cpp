// The main window's controls live below its menu bar: scripts read and set
// their places, the window's client size and its mouse positions as on any
// other form, while the widgets really sit below the menu.

#include "../HostFixture.h"

#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True" dbOnMouseDown="FormDown">
    <TdbPanel Name="pnl" Left="20" Top="10" Width="200" Height="100">
      <TdbLabel Name="lbl" Caption="a" Left="4" Top="6" Width="40" Height="15"/>
    </TdbPanel>
    <TdbEdit Name="edtBottom" Left="8" Top="270" Width="100" Height="20" dbAnchors="2002"/>
  </frmMain>
  <frmOther Caption="Other" Width="200" Height="100"/>
</main>
)";

const char* kScript = R"(
function Pair(X, Y: Integer): string;
begin
  Result := IntToStr(X) + ',' + IntToStr(Y);
end;

procedure Places;
var X, Y: Integer;
begin
  Note('client ' + Pair(frmMain.ClientWidth, frmMain.ClientHeight));
  Note('pnl ' + Pair(frmMain.pnl.Left, frmMain.pnl.Top));
  frmMain.pnl.ClientToParent(0, 0, X, Y);
  Note('pnl to parent ' + Pair(X, Y));
  frmMain.lbl.ClientToParent(1, 2, X, Y);
  Note('lbl to parent ' + Pair(X, Y));
  Note('edit ' + IntToStr(frmMain.edtBottom.Top));
end;

procedure MoveAndResize;
begin
  frmMain.pnl.Top := 0;
  frmMain.ClientHeight := 400;
  Note('client ' + Pair(frmMain.ClientWidth, frmMain.ClientHeight));
  Note('edit ' + IntToStr(frmMain.edtBottom.Top));
end;

procedure FormDown(Sender: TObject; Left, Right, Middle, Shift, Alt, Ctrl: Boolean; X, Y: Integer);
begin
  Note('down ' + Pair(X, Y));
end;

procedure Dummy;
begin
end;

begin
end.
)";

class MainWindowClient : public ScriptApiTest {
protected:
    MainWindowClient() : ScriptApiTest(kForms, kScript) {}
    int menuHeight() { return static_cast<TfrmMainKestro*>(main)->mainMenu()->height(); }
    // Where a control really is in the window.
    QPoint inWindow(const char* name) { return child<QWidget>(name)->mapTo(main, QPoint(0, 0)); }
};

TEST_F(MainWindowClient, ScriptsSeeTheDesignedPlacesBelowTheMenu)
{
    ASSERT_GT(menuHeight(), 0);
    EXPECT_EQ(call("Places"), "client 400,300\npnl 20,10\npnl to parent 20,10\nlbl to parent 5,8\nedit 270");
    // the window holds the menu and the designed client area below it
    EXPECT_EQ(main->height(), 300 + menuHeight());
    EXPECT_EQ(inWindow("pnl"), QPoint(20, 10 + menuHeight()));
    EXPECT_EQ(inWindow("edtBottom").y() + 20 + 10, main->height());
}

TEST_F(MainWindowClient, PlacesAndSizesWrittenByScriptsCountFromBelowTheMenu)
{
    // the bottom-anchored edit keeps its 10 pixels to the client area's bottom
    EXPECT_EQ(call("MoveAndResize"), "client 400,400\nedit 370");
    EXPECT_EQ(inWindow("pnl").y(), menuHeight());
    EXPECT_EQ(main->height(), 400 + menuHeight());
    EXPECT_EQ(inWindow("edtBottom").y(), 370 + menuHeight());
    // nothing the script placed at the top hides under the menu
    EXPECT_EQ(static_cast<TfrmMainKestro*>(main)->mainMenu()->geometry().bottom() + 1, inWindow("pnl").y());
}

TEST_F(MainWindowClient, MousePositionsOnTheFormCountFromTheClientArea)
{
    // a press on the form's empty client area, as the user makes it
    QWidget* area = static_cast<TAForm*>(main)->clientArea();
    ASSERT_NE(area, main);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_EQ(run("Report").toString(), "down 300,150");
    // a press on a control is the control's, not the form's
    QTest::mouseClick(child<QWidget>("pnl"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(run("Report").toString(), "");
}

} // namespace
