// A tree view a script builds on its form: filled through Items, walked
// through its nodes, opened through Expand, Expanded and the view itself
// with OnExpanding asked first, and nodes that stop working once deleted.

#include "../HostFixture.h"

#include "controls/TAForm.h"
#include "script/api/TreeViewMembers.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

using namespace kestro;
using namespace kestro::test;

namespace {

// Runs a script on one scripted form and checks the tree widget it builds, both through the
// script's own notes and through Qt directly. Before each test the fixture calls Build, then finds
// the widget by the name the script gave it. The script's Expanding handler shares the globals
// Refuse, RaiseOn and Asked with SetRules, Open and SetExpanded. SetRules therefore runs before an
// expand, to choose which node is refused or raises and to clear the record of nodes asked. The
// helpers node and opened read the Qt items to confirm what the script did.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Fixture" Width="500" Height="400" ScriptEnabled="True"/>
</main>
)";

// Build makes:  a (a1, a2 (a2x)), b, lazy (no children yet, shows it has some)
const char* kScript = R"(
var T: TTreeView;
    Refuse, RaiseOn, Asked: string;

procedure Expanding(Sender: TObject; Node: TTreeNode; var AllowExpansion: Boolean);
begin
  Asked := Asked + Node.Text + ' ';
  if Node.Text = RaiseOn then raise Exception.Create('no way into ' + Node.Text);
  if Node.Text = Refuse then AllowExpansion := False;
  if (Node.Text = 'lazy') and (Node.Count = 0) then T.Items.AddChild(Node, 'loaded');
end;

procedure Build;
var A, B: TTreeNode;
begin
  T := TTreeView.Create(frmMain);
  T.Name := 'tvScript';
  T.Left := 10; T.Top := 20; T.Width := 200; T.Height := 150;
  T.Parent := frmMain;
  T.OnExpanding := @Expanding;
  A := T.Items.Add(nil, 'a');
  T.Items.AddChild(A, 'a1');
  B := T.Items.AddChild(A, 'a2');
  T.Items.AddChild(B, 'a2x');
  T.Items.Add(A, 'b');
  T.Items.Add(nil, 'lazy').HasChildren := True;
end;

function ParentText(N: TTreeNode): string;
begin
  if N.Parent = nil then Result := '-' else Result := N.Parent.Text;
end;

procedure Walk;
var I: Integer; N: TTreeNode; S: string;
begin
  for I := 0 to T.Items.Count - 1 do begin
    N := T.Items[I];
    Note(N.Text + ' level ' + IntToStr(N.Level) + ' index ' + IntToStr(N.Index) + ' parent ' + ParentText(N)
         + ' count ' + IntToStr(N.Count) + ' ' + BoolToStr(N.HasChildren, True));
  end;
  N := T.Items.GetFirstNode;
  while N <> nil do begin S := S + N.Text + ','; N := N.getNextSibling; end;
  N := T.Items[0].getFirstChild;
  while N <> nil do begin S := S + N.Text + ','; N := N.getNextSibling; end;
  Note(S + ' ' + T.Items[0].Item[1].Item[0].Text + ' ' + BoolToStr(T.Items[1].getFirstChild = nil, True));
  S := '';
  N := T.Items[T.Items.Count - 1];
  while N <> nil do begin S := S + N.Text + ','; N := N.getPrevSibling; end;
  Note(S);
end;

procedure Open(const Text: string; Recurse: Boolean);
var I: Integer;
begin
  Asked := '';
  for I := 0 to T.Items.Count - 1 do
    if T.Items[I].Text = Text then begin
      try
        T.Items[I].Expand(Recurse);
      except
        on E: Exception do Asked := Asked + 'caught ' + E.Message + ' ';
      end;
      Break;
    end;
  Note(Trim(Asked));
end;

procedure SetExpanded(const Text: string; Value: Boolean);
var I: Integer;
begin
  Asked := '';
  for I := 0 to T.Items.Count - 1 do
    if T.Items[I].Text = Text then begin T.Items[I].Expanded := Value; Break; end;
  Note(Trim(Asked));
end;

procedure SetRules(const ARefuse, ARaiseOn: string);
begin
  Refuse := ARefuse;
  RaiseOn := ARaiseOn;
  Asked := '';
end;

procedure Selection;
var B: TTreeNode;
begin
  B := T.Items.GetFirstNode.getNextSibling;
  B.Selected := True;
  Note(T.Selected.Text + ' ' + BoolToStr(B.Selected, True) + ' ' + BoolToStr(T.Items[0].Selected, True));
  T.Selected := T.Items[0];
  Note(T.Selected.Text + ' ' + BoolToStr(B.Selected, True));
  B.Selected := False;
  T.Items[0].Selected := False;
  Note(BoolToStr(T.Selected = nil, True) + ' ' + BoolToStr(T.Items[0].Selected, True));
end;

procedure Misuse;
var Other: TTreeView;
begin
  Other := TTreeView.Create(frmMain);
  try Other.Items.AddChild(T.Items[0], 'x'); except on E: Exception do Note(E.Message); end;
  try Note(T.Items[99].Text); except on E: Exception do Note(E.ClassName); end;
  try Note(T.Items[0].Item[5].Text); except on E: Exception do Note(E.ClassName); end;
  Other.Free;
end;

procedure Deleting;
var A2, X: TTreeNode;
begin
  A2 := T.Items[0].Item[1];
  X := A2.getFirstChild;
  T.Items[0].DeleteChildren;
  Note(IntToStr(T.Items[0].Count) + ' of ' + IntToStr(T.Items.Count));
  try Note(X.Text); except on E: Exception do Note('child gone'); end;
  try Note(A2.Text); except on E: Exception do Note('node gone'); end;
  T.Items.GetFirstNode.Delete;
  Note(T.Items.GetFirstNode.Text + ' of ' + IntToStr(T.Items.Count));
  T.Items.Delete(T.Items[1]);
  Note(T.Items[0].Text + ' of ' + IntToStr(T.Items.Count));
  X := T.Items.GetFirstNode;
  T.Items.Clear;
  try Note(X.Text); except on E: Exception do Note('cleared'); end;
  Note(IntToStr(T.Items.Count));
end;

procedure FreeTree;
var N: TTreeNode;
begin
  N := T.Items[2];
  T.Free;
  try Note(N.Text); except on E: Exception do Note('gone with its tree'); end;
  try N.Expand(True); except on E: Exception do Note('cannot expand'); end;
end;

begin
end.
)";

// Every test starts from the tree Build makes: a with a1 and a2, a2 with a2x, then b, and lazy
// with no children but HasChildren set.
class ScriptTreeView : public ScriptApiTest {
protected:
    ScriptTreeView() : ScriptApiTest(kForms, kScript) {}
    // Runs after the script host is up. It builds the tree and looks the widget up by the object
    // name the script set through Name. If the lookup fails, the ASSERT returns from this function
    // only, so tree stays null.
    void started() override
    {
        call("Build");
        tree = main->findChild<QTreeWidget*>("tvScript");
        ASSERT_NE(tree, nullptr);
    }

    // raiseOn defaults to empty, and no node has empty text, so a call with one argument only sets
    // which node refuses.
    QString rules(const char* refuse, const char* raiseOn = "")
    {
        return call("SetRules", {Variant(QString::fromLatin1(refuse)), Variant(QString::fromLatin1(raiseOn))});
    }
    // Searches at every depth for an exact text match and returns the first hit, or null if there
    // is none. Node texts are unique here, so the first hit is the node itself.
    QTreeWidgetItem* node(const char* text)
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Texts of the open nodes, in display order.
    QStringList opened()
    {
        QStringList out;
        // The iterator visits every item depth first, including children of closed parents, so an
        // open node under a closed one is still listed.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->isExpanded()) out << (*it)->text(0);
        return out;
    }

    QTreeWidget* tree = nullptr;
};

// Checks where the script's tree sits and what Walk reports about its nodes.
TEST_F(ScriptTreeView, BuiltOnItsFormAndWalked)
{
    // on the form's client area, below the main window's menu
    EXPECT_EQ(tree->parentWidget(), clientAreaOf(main));
    // The Qt parent is the client area, but scripts see the form itself as the parent.
    EXPECT_EQ(parentForScripts(tree), main);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->geometry(), QRect(10, 20, 200, 150));
    // Only a, b and lazy are top-level, because Add with a sibling node places the new node beside
    // it.
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    // Items[I] runs in display order, depth first. lazy reports count 0 yet HasChildren True. The
    // seventh line chains top-level siblings, then a's children, then a2x through Item[1].Item[0],
    // then True because b has no first child. The last line walks getPrevSibling from lazy, the
    // last item, back to a.
    EXPECT_EQ(call("Walk"), "a level 0 index 0 parent - count 2 True\n"
                            "a1 level 1 index 0 parent a count 0 False\n"
                            "a2 level 1 index 1 parent a count 1 True\n"
                            "a2x level 2 index 0 parent a2 count 0 False\n"
                            "b level 0 index 1 parent - count 0 False\n"
                            "lazy level 0 index 2 parent - count 0 True\n"
                            "a,b,lazy,a1,a2, a2x True\n"
                            "lazy,b,a,");
}

// Each step sets the rules, expands one node through the script and compares both the nodes the
// handler was asked about and the set of open nodes.
TEST_F(ScriptTreeView, ExpandAsksOnExpandingForEachNodeItOpens)
{
    // asked is the trimmed Asked the script notes. open lists every expanded node in display
    // order.
    struct Step { const char* refuse; const char* raiseOn; const char* node; bool recurse; const char* asked; QStringList open; };
    // Step three opens a2 and asks nothing about a2x, which has no children. Step four asks
    // nothing because b has no children. In step five, Asked holds "lazy " before the raise, so
    // the caught message follows it.
    const Step steps[] = {
        {"", "", "a", false, "a", {"a"}},
        // a is open already and a1 has nothing to open: only a2 is asked, and refuses
        {"a2", "", "a", true, "a2", {"a"}},
        {"", "", "a", true, "a2", {"a", "a2"}},
        {"", "", "b", true, "", {"a", "a2"}},
        // an error in the handler comes back to the script that called Expand
        {"", "lazy", "lazy", false, "lazy caught no way into lazy", {"a", "a2"}},
        // children added by the handler are there once it opens
        {"", "", "lazy", true, "lazy", {"a", "a2", "lazy"}},
    };
    for (const Step& s : steps) {
        // Open also clears Asked itself, so each step's asked value covers that Expand alone.
        rules(s.refuse, s.raiseOn);
        EXPECT_EQ(call("Open", {Variant(QString::fromLatin1(s.node)), Variant(s.recurse)}), QString::fromLatin1(s.asked)) << s.node;
        EXPECT_EQ(opened(), s.open) << s.node;
    }
    // The handler added loaded under lazy because lazy still had count 0 when it was asked.
    ASSERT_NE(node("loaded"), nullptr);
    EXPECT_EQ(node("loaded")->parent(), node("lazy"));
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// Checks that the Expanded property and expanding from the view side both go through OnExpanding,
// and that collapsing does not ask.
TEST_F(ScriptTreeView, ExpandedPropertyAndTheViewAskToo)
{
    // With a refused, setting Expanded to True asks the handler, which answers no, so a stays
    // closed.
    rules("a");
    EXPECT_EQ(call("SetExpanded", {Variant(QStringLiteral("a")), Variant(true)}), "a");
    EXPECT_FALSE(node("a")->isExpanded());
    // opened in the view, as by a click: refused and closed again
    tree->expandItem(node("a"));
    EXPECT_FALSE(node("a")->isExpanded());
    // Clearing the refusal lets the view's expansion of lazy run the handler, which loads a child
    // before the node opens.
    rules("");
    tree->expandItem(node("lazy"));
    EXPECT_TRUE(node("lazy")->isExpanded());
    ASSERT_NE(node("loaded"), nullptr);
    EXPECT_EQ(call("SetExpanded", {Variant(QStringLiteral("a")), Variant(true)}), "a");
    EXPECT_TRUE(node("a")->isExpanded());
    // Closing a does not call the handler, so Asked stays empty.
    EXPECT_EQ(call("SetExpanded", {Variant(QStringLiteral("a")), Variant(false)}), "");
    EXPECT_FALSE(node("a")->isExpanded());
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();

    // an error of the handler with no script waiting: the node stays closed
    // and the error is shown
    rules("", "a");
    tree->expandItem(node("a"));
    EXPECT_FALSE(node("a")->isExpanded());
    const QList<Box> shown = p.boxes();
    ASSERT_EQ(shown.size(), 1) << p.boxDump();
    EXPECT_TRUE(shown[0].text.contains("no way into a")) << p.boxDump();
}

// Setting B.Selected makes b the tree's Selected node. Assigning T.Selected moves the selection to
// a and clears b. Clearing both leaves Selected nil, with a reporting False.
TEST_F(ScriptTreeView, SelectionOfNodesAndOfTheTree)
{
    EXPECT_EQ(call("Selection"), "b True False\na False\nTrue False");
}

// AddChild on another tree's Items with a node of T raises the message shown. Items[99] and
// Item[5] both raise EListError. Afterwards a still has two children, so the failed AddChild added
// nothing.
TEST_F(ScriptTreeView, NodesOfAnotherTreeAndIndicesOutsideAreErrors)
{
    EXPECT_EQ(call("Misuse"), "The node belongs to another tree\nEListError\nEListError");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
}

// DeleteChildren on a removes a1, a2 and a2x, which leaves a, b and lazy. References to a2x and a2
// then raise. Deleting a leaves b first of 2, Items.Delete(Items[1]) removes lazy and leaves b of
// 1, and Clear empties the tree so the held b reference raises.
TEST_F(ScriptTreeView, DeletedNodesStopWorking)
{
    EXPECT_EQ(call("Deleting"), "0 of 3\nchild gone\nnode gone\nb of 2\nb of 1\ncleared\n0");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// Items[2] is a2, since Items counts a, a1, a2 depth first. Freeing the tree makes that node raise
// on read and on Expand, and removes the widget from the form.
TEST_F(ScriptTreeView, FreedTreeTakesItsNodesAlong)
{
    EXPECT_EQ(call("FreeTree"), "gone with its tree\ncannot expand");
    EXPECT_EQ(main->findChild<QTreeWidget*>("tvScript"), nullptr);
}

} // namespace
