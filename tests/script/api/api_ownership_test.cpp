// Who owns a component and who draws it are two things: a control a script
// makes is found by name, counted and freed by its owner from the moment it
// is made, wherever its parent shows it; a container finds what it owns,
// not what it holds. A list of controls stops the script at an index
// outside it.

#include "../HostFixture.h"

#include "controls/TdbEdit.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// The panel holds lblA and edtA, in that order, and the group box holds edtLoaded. The form's own
// controls are therefore pnl at index 0 and grp at index 1.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Owners" Width="600" Height="400" ScriptEnabled="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="250" Height="120">
      <TdbLabel Name="lblA" Caption="a" Left="4" Top="4" Width="40" Height="15"/>
      <TdbEdit Name="edtA" Left="4" Top="24" Width="100" Height="21"/>
    </TdbPanel>
    <TdbGroupBox Name="grp" Caption="Group" Left="270" Top="10" Width="250" Height="120">
      <TdbEdit Name="edtLoaded" Left="10" Top="20" Width="100" Height="21"/>
    </TdbGroupBox>
  </frmMain>
</main>
)";

// Yes turns each comparison into True or False, so one Note line holds several checks. ControlAt
// turns an out-of-range index into the exception's message.
const char* kScript = R"(
function Yes(B: Boolean): string;
begin
  Result := BoolToStr(B, True);
end;

// Made with the form as owner: the form finds and counts it before and
// after it has a parent; the group box that draws it does not own it.
procedure OwnedByTheForm;
var E: TdbEdit; N: Integer;
begin
  N := frmMain.ComponentCount;
  E := TdbEdit.Create(frmMain);
  E.Name := 'edNew';
  Note(Yes(frmMain.FindComponent('edNew') = E) + ' ' + IntToStr(frmMain.ComponentCount - N) + ' '
    + Yes(frmMain.Components[frmMain.ComponentCount - 1] = E) + ' ' + Yes(E.Parent = nil));
  E.Parent := frmMain.grp;
  Note(Yes(frmMain.FindComponent('edNew') = E) + ' ' + IntToStr(frmMain.ComponentCount - N) + ' ' + E.Parent.Name + ' '
    + Yes(frmMain.grp.FindComponent('edNew') = nil) + ' ' + IntToStr(frmMain.grp.ControlCount));
end;

// Made with the group box as owner and drawn on the form: the group box
// finds it, the form does not; a control the group box only holds is the
// form's.
procedure OwnedByTheGroupBox;
var E: TdbEdit;
begin
  E := TdbEdit.Create(frmMain.grp);
  E.Name := 'edGroupOwned';
  Note(Yes(frmMain.grp.FindComponent('edGroupOwned') = E) + ' ' + Yes(frmMain.FindComponent('edGroupOwned') = nil));
  E.Parent := frmMain;
  Note(Yes(frmMain.grp.FindComponent('edGroupOwned') = E) + ' ' + Yes(frmMain.FindComponent('edGroupOwned') = nil) + ' '
    + Yes(frmMain.grp.FindComponent('edtLoaded') = nil) + ' ' + Yes(frmMain.FindComponent('edtLoaded') = frmMain.edtLoaded));
end;

// The owner frees what it owns, wherever that is drawn.
procedure FreedWithItsOwner;
var Owner, E: TdbEdit;
begin
  Owner := TdbEdit.Create(frmMain);
  E := TdbEdit.Create(Owner);
  E.Name := 'edOwnedByAnEdit';
  E.Parent := frmMain.pnl;
  Note(IntToStr(frmMain.pnl.ControlCount));
  Owner.Free;
  Note(IntToStr(frmMain.pnl.ControlCount));
end;

function ControlAt(const Which: string; I: Integer): string;
begin
  try
    if Which = 'form' then Result := frmMain.Controls[I].Name
    else if Which = 'count' then Result := frmMain.pnl.Controls[frmMain.pnl.ControlCount].Name
    else Result := frmMain.pnl.Controls[I].Name;
  except
    on E: Exception do Result := E.Message;
  end;
end;
begin
end.
)";

class Ownership : public ScriptApiTest {
protected:
    // Every test starts from the designed form, so counts such as the group box's two controls
    // begin fresh.
    Ownership() : ScriptApiTest(kForms, kScript) {}
};

TEST_F(Ownership, AControlMadeWithTheFormAsOwnerIsTheFormsFromTheStart)
{
    // The first line is before parenting and the second after. grp's ControlCount of 2 is
    // edtLoaded plus the new edit, yet grp's FindComponent still answers nil.
    EXPECT_EQ(call("OwnedByTheForm"), "True 1 True True\nTrue 1 grp True 2") << p.boxDump();
    auto* made = child<TdbEdit>("edNew");
    ASSERT_NE(made, nullptr);
    // Parent and owner differ here: the widget hierarchy follows Parent, placing the edit inside
    // grp.
    EXPECT_EQ(made->parentWidget(), child<QWidget>("grp"));
    EXPECT_TRUE(made->isVisible());
}

TEST_F(Ownership, AGroupBoxFindsWhatItOwnsNotWhatItHolds)
{
    // edtLoaded sits inside grp on the form, yet only the form's FindComponent finds it.
    EXPECT_EQ(call("OwnedByTheGroupBox"), "True True\nTrue True True True") << p.boxDump();
}

TEST_F(Ownership, TheOwnerFreesWhatItOwnsWhereverItIsDrawn)
{
    // The panel's two designed controls plus E give 3. Freeing Owner frees E, leaving 2.
    EXPECT_EQ(call("FreedWithItsOwner"), "3\n2") << p.boxDump();
    EXPECT_EQ(child<TdbEdit>("edOwnedByAnEdit"), nullptr);
}

TEST_F(Ownership, AControlIndexOutsideTheListStopsTheScript)
{
    // which picks the form's list, the panel's list, or the panel's list indexed at its own count.
    struct Case {
        const char* which;
        int index;
        const char* answer;
    };
    const Case cases[] = {
        {"panel", 0, "lblA"},
        {"panel", 1, "edtA"},
        {"count", 0, "List index out of bounds (2)"},
        {"panel", -1, "List index out of bounds (-1)"},
        {"form", 1, "grp"},
        {"form", 99, "List index out of bounds (99)"},
    };
    // run answers the caught message, and the which and index values print only when a case fails.
    for (const Case& c : cases)
        EXPECT_EQ(run("ControlAt", {Variant(QString::fromLatin1(c.which)), Variant(c.index)}).toString(), c.answer)
            << c.which << " " << c.index;
}

} // namespace
