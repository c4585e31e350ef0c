// The grid's and the tree's script members: search through dbUpdate, the
// tree's navigation over a three-level fixture, rows written by scripts,
// and the text and HTML files.

#include "../HostFixture.h"

#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "platform/grid/GridModel.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QXmlStreamReader>

using namespace kestro;
using namespace kestro::test;

namespace {

// Runs script functions against a form's grid and tree views and checks what they return against
// the Qt model and view underneath. kGridForms lays out the form and its controls. kGridScript
// holds one script function per scenario, and each function joins what it observed into a single
// string. Each test may first prepare the model or the database, then calls a function through the
// fixture's run and compares the returned string and the model's state afterwards. The GridApi
// fixture adds a nodes table to the table definitions, looks up the grid and tree once the form
// has started, and offers helpers that add plain columns, pass a control to a script, or fill the
// tree with a fixed seven-row hierarchy.
const char* kGridForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Grids" Width="700" Height="500" ScriptEnabled="True">
    <TdbStringGrid Name="grid" Left="10" Top="10" Width="300" Height="200" dbGeneralTable="customers" dbListFields="customers.name,customers.city" dbListFieldsNames="Name,City"/>
    <TdbStringGrid Name="gridBad" Left="10" Top="220" Width="300" Height="100" dbGeneralTable="customers" dbListFields="customers.nosuch" dbListFieldsNames="Nothing"/>
    <TdbTreeView Name="tree" Left="320" Top="10" Width="300" Height="300"/>
    <TdbTreeView Name="nodes" Left="320" Top="320" Width="300" Height="150" dbForeignKey="nodes.id" dbFieldParentID="parent_id" dbListFields="nodes.name" dbListFieldsNames="Name"/>
    <TdbButton Name="btnDelete" Caption="Delete" dbActionType="adbDelete" dbResultControl="grid" dbConfirmDelete="False" Left="10" Top="440" Width="80" Height="25"/>
  </frmMain>
</main>
)";

// Each function packs its readings into one string, split by '|' or spaces, so a test can compare
// a whole scenario in one expectation. The expected strings in the tests follow the order in which
// each function appends its readings.
const char* kGridScript = R"(
function Update(G: TdbStringGridEx): string;
var I: Integer;
begin
  Result := G.dbUpdate + '|' + IntToStr(G.RowCount);
  for I := 0 to G.RowCount - 1 do
    Result := Result + '|' + IntToStr(G.dbIndexToID(I)) + ':' + G.Cells[0, I];
end;

function Nav(What: string; I: Integer): string;
var T: TdbTreeView;
begin
  T := frmMain.tree;
  if What = 'parent' then Result := IntToStr(T.GetParent(I));
  if What = 'level' then Result := IntToStr(T.GetLevel(I));
  if What = 'first' then Result := IntToStr(T.GetFirstChild(I));
  if What = 'last' then Result := IntToStr(T.GetLastChild(I));
  if What = 'next' then Result := IntToStr(T.GetNextSibling(I));
  if What = 'prev' then Result := IntToStr(T.GetPrevSibling(I));
  if What = 'all' then Result := IntToStr(T.GetChildCount(I));
  if What = 'direct' then Result := IntToStr(T.GetChildCount(I, False));
  if What = 'has' then Result := BoolToStr(T.HasChildren(I), True);
  if What = 'id' then Result := IntToStr(T.dbIndexToID(I));
  if What = 'shown' then Result := BoolToStr(T.Row[I].Shown, True);
  if What = 'visible' then Result := BoolToStr(T.RowVisible[I], True);
  if What = 'hide' then T.RowVisible[I] := False;
  if What = 'rowat' then Result := IntToStr(T.GetRowAtPos(I, 5));
end;

procedure ExpandOne(I: Integer);
begin
  frmMain.tree.CollapseAll;
  frmMain.tree.ExpandNode(I);
end;

function RowWrites: string;
var T: TdbTreeView;
begin
  T := frmMain.tree;
  T.Row[3].AddChild;
  T.Row[0].ID := 99;
  T.Row[4].Selected := True;
  Result := BoolToStr(T.Row[3].HasChildren, True) + ' ' + IntToStr(T.Row[3].ChildCount) + ' '
    + BoolToStr(T.HasChildren(3), True) + ' ' + IntToStr(T.Row[0].ID) + ' ' + IntToStr(T.dbIndexToID(0)) + ' '
    + BoolToStr(T.Row[4].Selected, True) + ' ' + BoolToStr(T.Selected[4], True) + ' ' + IntToStr(T.RowCount);
  T.Row[3].DeleteChild;
  T.Row[3].DeleteChild;
  Result := Result + ' ' + IntToStr(T.Row[3].ChildCount) + ' ' + BoolToStr(T.Row[3].HasChildren, True);
end;

procedure SaveText(const FileName: string);
begin
  frmMain.grid.SaveToTextFile(FileName, ';', '|');
  frmMain.grid.ClearRows;
  frmMain.grid.LoadFromTextFile(FileName, ';', '|');
end;

procedure SaveHtml(const FileName: string);
begin
  frmMain.grid.SaveToHtml(FileName);
end;

procedure SetCells;
begin
  frmMain.grid.AddRow(2);
  frmMain.grid.Cells[0, 0] := 'a;b "quoted"';
  frmMain.grid.Cells[1, 0] := 'two' + #10 + 'lines';
  frmMain.grid.Cells[0, 1] := '<b>Tom & Jerry</b>';
  frmMain.grid.Cells[1, 1] := '';
end;

function CellValues: string;
begin
  frmMain.grid.Cell[0, 0].AsFloat := 1234.5;
  Result := frmMain.grid.Cells[0, 0] + ' ' + FloatToStr(frmMain.grid.Cell[0, 0].AsFloat) + ' '
    + BoolToStr(frmMain.grid.Cell[0, 1].Empty, True);
  frmMain.grid.Cell[0, 1].AsInteger := 7;
  Result := Result + ' ' + frmMain.grid.Cells[0, 1] + ' ' + BoolToStr(frmMain.grid.Cell[0, 1].Empty, True);
end;

function FreeSql: string;
begin
  frmMain.grid.dbSQL := 'SELECT id, name FROM customers WHERE city = ''Rome''';
  frmMain.grid.dbSQLExecute;
  Result := IntToStr(frmMain.grid.RowCount) + ' ' + frmMain.grid.Cells[1, 0] + ' ' + IntToStr(frmMain.grid.dbIndexToID(0));
end;

function Scroll: string;
var B: TNxScrollBar;
begin
  frmMain.grid.AddRow(200);
  B := frmMain.grid.VertScrollBar;
  B.SmallChange := 3;
  B.First;
  B.Next;
  B.Next;
  Result := IntToStr(B.Position) + ' ' + IntToStr(B.OldPosition) + ' ' + BoolToStr(B.IsFirst, True);
  B.Last;
  Result := Result + ' ' + BoolToStr(B.IsLast, True) + ' ' + BoolToStr(B.Max > 0, True) + ' ' + IntToStr(B.BarFlag);
end;

function Range: string;
begin
  frmMain.grid.AddRow(5);
  frmMain.grid.SelectRange(3, 1, True);
  Result := IntToStr(frmMain.grid.SelectedCount) + ' ' + BoolToStr(frmMain.grid.Selected[2], True);
  frmMain.grid.SelectRange(2, 2, False);
  Result := Result + ' ' + IntToStr(frmMain.grid.SelectedCount) + ' ' + BoolToStr(frmMain.grid.Selected[2], True);
end;

// Rows far below those the view was handed yet.
function FarRange: string;
begin
  frmMain.grid.SelectRange(1502, 1500, True);
  frmMain.grid.Selected[1800] := True;
  Result := IntToStr(frmMain.grid.SelectedCount) + ' ' + BoolToStr(frmMain.grid.Selected[1501], True) + ' '
    + BoolToStr(frmMain.grid.Selected[1800], True) + ' ' + BoolToStr(frmMain.grid.Selected[1700], True);
end;

function TreeRecords(Del: Integer): string;
var T: TdbTreeView; I: Integer;
begin
  T := frmMain.nodes;
  Result := IntToStr(Length(T.dbUpdate) div 1000);
  if Del > 0 then T.DeleteRecord(Del);
  for I := 0 to T.RowCount - 1 do
    Result := Result + ' ' + IntToStr(T.GetLevel(I)) + ':' + IntToStr(T.dbIndexToID(I));
end;

function Cols: string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  frmMain.grid.dbUpdate;
  Cs := frmMain.grid.Columns;
  C := Cs[1];
  C.Width := 77;
  C.Header.Caption := 'Town';
  C.TagString := 'kept';
  Result := IntToStr(Cs.Count) + ' ' + C.TableName + '.' + C.FieldName + ' ' + C.Header.Caption + ' '
    + IntToStr(Cs[1].Width) + ' ' + IntToStr(C.Index) + ' ' + Cs[1].TagString + ' ' + BoolToStr(C.Visible, True);
  C.Visible := False;
  Result := Result + ' ' + BoolToStr(Cs[1].Visible, True) + ' ' + IntToStr(Cs.LastAdded.Index);
end;
function Footer(I: Integer): string;
begin
  Result := FloatToStr(frmMain.grid.Columns[I].Footer.FormulaValue);
end;
function ColumnsAdded: string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  frmMain.grid.dbUpdate;
  Cs := frmMain.grid.Columns;
  C := Cs.InsertCheckBoxColumn(0);
  Cs[2].Width := 55;
  Result := IntToStr(Cs.Count) + ' ' + IntToStr(C.Index) + ' ' + Cs[1].FieldName;
  C := Cs.Add(Cs[2]);
  Result := Result + ' ' + IntToStr(Cs.Count) + ' ' + IntToStr(C.Index) + ' ' + C.FieldName + ' ' + IntToStr(C.Width)
    + ' ' + IntToStr(Cs.LastAdded.Index);
end;
function ColumnAfterDelete: string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  Cs := frmMain.grid.Columns;
  C := Cs[1];
  Cs[0] := C;
  frmMain.grid.Columns.Delete(0);
  Result := IntToStr(frmMain.grid.Columns.Count);
  Result := Result + ' [' + C.FieldName + '] ' + IntToStr(C.Index);
end;
function Looks: string;
var C: TCell; Cs: TNxColumns;
begin
  C := frmMain.grid.Cell[1, 0];
  Result := IntToStr(C.Color) + ' ' + IntToStr(C.TextColor) + ' ' + BoolToStr(fsBold in C.FontStyle, True) + ' [' + C.Hint + ']';
  C.Color := clRed;
  C.TextColor := clBlue;
  C.FontStyle := [fsBold, fsUnderline];
  C.Hint := 'note';
  Cs := frmMain.grid.Columns;
  frmMain.grid.Columns[0].Color := clYellow;
  C := frmMain.grid.Cell[1, 0];
  Result := Result + ' ' + IntToStr(C.Color) + ' ' + IntToStr(C.TextColor) + ' '
    + BoolToStr(fsBold in C.FontStyle, True) + BoolToStr(fsItalic in C.FontStyle, True)
    + BoolToStr(fsUnderline in C.FontStyle, True) + ' [' + C.Hint + '] '
    + IntToStr(frmMain.grid.Cell[0, 1].Color) + ' ' + IntToStr(Cs[0].Color) + ' ' + IntToStr(frmMain.grid.Cell[1, 1].Color);
end;
function NoneRow: string;
var T: TdbTreeView;
begin
  T := frmMain.nodes;
  T.FirstEmptyItem := True;
  T.dbUpdate;
  Result := T.Cells[0, 0] + ' ' + IntToStr(T.dbIndexToID(0)) + ' ' + IntToStr(T.Cell[0, 0].TextColor) + ' '
    + IntToStr(T.Cell[0, 1].TextColor);
end;
function Moves: string;
var G: TdbStringGridEx; I: Integer;
begin
  G := frmMain.grid;
  G.AddRow(4);
  for I := 0 to 3 do G.Cells[0, I] := Chr(Ord('a') + I);
  G.Cell[0, 1].Color := clRed;
  G.MoveRow(1, 3);
  G.SwapRows(0, 1);
  for I := 0 to G.RowCount - 1 do Result := Result + G.Cells[0, I];
  Result := Result + ' ' + IntToStr(G.Cell[0, 3].Color);
end;
function TreeColumn(G: TdbStringGridEx; Pos: Integer): string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  Cs := G.Columns;
  C := Cs.InsertTreeColumn(Pos);
  C.Header.Caption := 'Tree';
  Result := IntToStr(C.Index) + ' ' + IntToStr(C.Position) + ' ' + IntToStr(Cs.Count);
end;
function ColumnMoves: string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  Cs := frmMain.grid.Columns;
  C := Cs[0];
  C.Index := 1;
  Result := IntToStr(C.Index) + ' ' + IntToStr(C.Position) + ' ' + C.Header.Caption + ' ' + Cs[0].Header.Caption + ' '
    + frmMain.grid.Cells[1, 0];
  Cs[1].Footer.FormulaValue := 12.5;
  Result := Result + ' ' + FloatToStr(Cs[1].Footer.FormulaValue);
  frmMain.grid.CalculateFooter;
  Result := Result + ' ' + FloatToStr(Cs[1].Footer.FormulaValue);
end;
function ColumnAt(X, Y: Integer): string;
var C: TNxCustomColumn;
begin
  C := frmMain.grid.GetColumnAtPos(X, Y);
  if C = nil then Result := 'none' else Result := C.Header.Caption;
end;
function SortBy(I: Integer; Asc: Boolean): string;
var J: Integer;
begin
  frmMain.grid.SortColumn(frmMain.grid.Columns[I], Asc);
  for J := 0 to frmMain.grid.RowCount - 1 do Result := Result + frmMain.grid.Cells[0, J];
  Result := Result + ' ' + frmMain.grid.SortedColumn.Header.Caption;
end;
function TreeRows: string;
var T: TdbTreeView; I: Integer;
begin
  T := frmMain.tree;
  T.AddChildRow(0, crLast);
  T.Cells[0, 5] := 'N1';
  T.AddChildRow(6, crFirst);
  T.Cells[0, 7] := 'N2';
  T.InsertRow(1);
  T.Cells[0, 1] := 'N3';
  T.AddRow;
  T.Cells[0, T.RowCount - 1] := 'N4';
  for I := 0 to T.RowCount - 1 do
    Result := Result + T.Cells[0, I] + '/' + IntToStr(T.GetLevel(I)) + '/' + IntToStr(T.GetParent(I)) + ' ';
  T.DeleteRow(2);
  Result := Result + '|';
  for I := 0 to T.RowCount - 1 do Result := Result + ' ' + T.Cells[0, I];
end;
function LastAdded: string;
var T: TdbTreeView;
begin
  T := frmMain.tree;
  T.AddChildRow(0, crFirst);
  Result := IntToStr(T.LastAddedRow);
  T.InsertRow(3);
  Result := Result + ' ' + IntToStr(T.LastAddedRow);
  T.DeleteRow(1);
  Result := Result + ' ' + IntToStr(T.LastAddedRow);
  T.DeleteRow(2);
  Result := Result + ' ' + IntToStr(T.LastAddedRow);
  T.AddRow(2);
  Result := Result + ' ' + IntToStr(T.LastAddedRow - T.RowCount);
  T.ClearRows;
  Result := Result + ' ' + IntToStr(T.LastAddedRow);
end;
function Heights: string;
var G: TdbStringGridEx;
begin
  G := frmMain.grid;
  G.AddRow(3);
  G.Cells[0, 1] := 'one' + #10 + 'two' + #10 + 'three';
  G.RowHeight[2] := 40;
  G.BestFitRow(1);
  Result := IntToStr(G.RowHeight[2]) + ' ' + IntToStr(G.Row[2].RowHeight) + ' '
    + BoolToStr(G.RowHeight[1] > 2 * G.RowHeight[0], True) + ' ' + BoolToStr(G.RowHeight[0] > 0, True);
  G.Row[0].RowHeight := 99;
  Result := Result + ' ' + IntToStr(G.Row[0].RowHeight) + ' ' + BoolToStr(G.RowHeight[0] < 99, True);
end;
function MadeGrid(const Dir: string): string;
var G: TNextGrid; C: TNxCustomColumn;
begin
  G := TNextGrid.Create(frmMain);
  G.Name := 'gridMade';
  G.Parent := frmMain;
  G.Left := 20;
  G.Top := 330;
  G.Width := 250;
  G.Height := 100;
  C := G.Columns.InsertTreeColumn(0);
  C.Header.Caption := 'Name';
  C := G.Columns.InsertCheckBoxColumn(1);
  C.Header.Caption := 'Member';
  G.AddRow(2);
  G.Cells[0, 0] := 'Ann';
  G.Cells[1, 0] := 'True';
  G.Cells[0, 1] := 'Ben';
  G.Cell[1, 1].AsBoolean := False;
  G.SaveToTextFile(Dir + 'made.txt', ';');
  G.SaveToHtml(Dir + 'made.html');
  Result := G.Parent.Name + ' ' + IntToStr(G.Columns.Count) + ' ' + G.Columns.LastAdded.Header.Caption + ' '
    + IntToStr(G.RowCount) + ' ' + G.Cells[0, 1] + ' ' + BoolToStr(G.Cell[1, 0].AsBoolean, True) + ' '
    + BoolToStr(frmMain.FindComponent('gridMade') = G, True);
end;

// The record id written into a row is the grid's: every reader sees it,
// and it stays with its row.
function RowIds: string;
var G: TdbStringGridEx;
begin
  G := frmMain.grid;
  G.dbUpdate;
  G.Row[1].ID := 77;
  G.SelectedRow := 1;
  Result := IntToStr(G.dbIndexToID(1)) + ' ' + IntToStr(G.Row[1].ID) + ' ' + IntToStr(G.dbItemID);
  G.dbItemID := -1;
  G.dbItemID := 77;
  Result := Result + ' ' + IntToStr(G.SelectedRow);
  G.DeleteRow(0);
  Result := Result + ' ' + IntToStr(G.dbIndexToID(0)) + ' ' + IntToStr(G.Row[0].ID) + ' ' + IntToStr(G.dbIndexToID(1))
    + ' ' + G.Cells[0, 0];
end;

procedure PointRowAt(Row, Id: Integer);
begin
  frmMain.grid.dbUpdate;
  frmMain.grid.Row[Row].ID := Id;
  frmMain.grid.SelectedRow := Row;
end;

function LastAddedColumn: string;
var Cs: TNxColumns; C: TNxCustomColumn;
begin
  frmMain.grid.dbUpdate;
  Cs := frmMain.grid.Columns;
  C := Cs.InsertTreeColumn(0);
  C.Header.Caption := 'Tree';
  Result := Cs.LastAdded.Header.Caption + ' ' + IntToStr(Cs.LastAdded.Index);
  Cs[0].Index := 2;
  Result := Result + ' ' + Cs.LastAdded.Header.Caption + ' ' + IntToStr(Cs.LastAdded.Index);
  Cs.Delete(2);
  Result := Result + ' ' + BoolToStr(Cs.LastAdded = nil, True);
end;
begin
end.
)";

// Every test gets a fresh form and database from ScriptApiTest. Helpers that touch grid or tree
// must run after started has set them.
class GridApi : public ScriptApiTest {
protected:
    GridApi() : ScriptApiTest(kGridForms, kGridScript)
    {
        // Appends a nodes table with name and parent_id fields after the shared definitions. The
        // nodes tree and the tests that insert into nodes depend on it.
        p.write("tables.ini", QByteArray(kTables) + "\n[nodes]\n-name=TEXT\n_parent_id=INTEGER\n");
    }
    // Runs once the form is up. The ASSERT ends the test early if the form has no grid or tree, so
    // later helpers never see null pointers.
    void started() override
    {
        grid = child<TdbStringGridEx>("grid");
        tree = child<TdbTreeView>("tree");
        ASSERT_TRUE(grid && tree);
    }
    // Adds two plain columns captioned Name and City straight to the model, without dbUpdate.
    // Tests that only need cells to exist use this, and their columns carry no table or field
    // name.
    void addColumns()
    {
        for (const char* caption : {"Name", "City"}) {
            grid::GridColumn col;
            col.caption = QString::fromLatin1(caption);
            grid->gridModel()->addColumn(col);
        }
    }
    // Registers the control with HandleTable and passes the returned handle as an integer Variant.
    // A script parameter such as G in Update receives the control this way.
    Variant object(QObject* o) { return Variant(int(HandleTable::instance().add(o))); }

    // A  (10)          row 0
    //   A1 (11)        row 1
    //     A1a (12)     row 2
    //     A1b (13)     row 3
    //   A2 (14)        row 4
    // B  (20)          row 5
    //   B1 (21)        row 6
    void fillTree()
    {
        // Any earlier rows and columns are cleared first, so a test can refill the tree after
        // using it for something else, as the tree-column test does.
        grid::GridModel* m = tree->gridModel();
        m->clearRows();
        m->clearColumns();
        grid::GridColumn col;
        col.caption = QStringLiteral("Name");
        m->addColumn(col);
        // Turns the model into a tree before any row is added, so the parents set below take
        // effect.
        m->setTree(true);
        // A parent is a row index, not an id. For example, A1a's parent 1 is the row of A1 (id
        // 11), and -1 marks a root.
        const struct { const char* name; int id; int parent; } rows[] = {
            {"A", 10, -1}, {"A1", 11, 0}, {"A1a", 12, 1}, {"A1b", 13, 1}, {"A2", 14, 0}, {"B", 20, -1}, {"B1", 21, 5}};
        // Rows are appended between beginFill and endFill. Each row's parent is always an earlier
        // row, so it already exists when setRowParent runs.
        m->beginFill();
        for (const auto& r : rows) {
            const int i = m->appendRow(r.id);
            m->setCell(0, i, QString::fromLatin1(r.name));
            m->setRowParent(i, r.parent);
        }
        m->endFill();
    }

    // Set in started. Null until the form has started.
    TdbStringGridEx* grid = nullptr;
    TdbTreeView* tree = nullptr;
};

// Ann and Ben get ids 1 and 2. Update returns the statement, the row count and one id:name pair
// per row, so the split gives four parts as long as the statement itself holds no '|'.
TEST_F(GridApi, DbUpdateFillsTheGridAndReturnsItsStatement)
{
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Ben', 'Rome')"));
    const QStringList parts = run("Update", {object(grid)}).toString().split(u'|');
    ASSERT_EQ(parts.size(), 4) << parts.join(u'|').toStdString();
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("SELECT"))) << parts[0].toStdString();
    EXPECT_EQ(parts.mid(1), QStringList({"2", "1:Ann", "2:Ben"}));
}

// gridBad lists a field the customers table lacks. dbUpdate still returns the statement naming
// that field, the grid ends with 0 rows, and the fixture records the message box the grid raised.
TEST_F(GridApi, DbUpdateReturnsTheStatementAlsoWhenItFails)
{
    const QStringList parts = run("Update", {object(main->findChild<QObject*>("gridBad"))}).toString().split(u'|');
    ASSERT_GE(parts.size(), 2);
    EXPECT_TRUE(parts[0].contains(QStringLiteral("nosuch"))) << parts[0].toStdString();
    EXPECT_EQ(parts[1], "0");
    EXPECT_FALSE(p.boxes().isEmpty());   // the grid reported the error itself
}

// The query returns only Ben. Cells[1, 0] is the name because the statement's first column is id,
// and id 2 comes out as the row's record id. No message box may appear.
TEST_F(GridApi, DbSQLExecuteFillsTheGridFromItsStatement)
{
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Ben', 'Rome')"));
    EXPECT_EQ(run("FreeSql").toString(), "1 Ben 2");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// Traced: 200 rows, SmallChange 3, First, then two Next calls give Position 6 and OldPosition 3,
// the position before the last step. Last then sets IsLast. The final check shows the script's
// Last moved the real Qt scroll bar to its maximum.
TEST_F(GridApi, ScrollBarMovesTheView)
{
    addColumns();
    EXPECT_EQ(run("Scroll").toString(), "6 3 False True True 1");
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
}

// Extended selection lets several rows be selected at once. SelectRange(3, 1, True) selects rows 1
// to 3, giving a count of 3. SelectRange(2, 2, False) then deselects row 2 alone, leaving 2.
TEST_F(GridApi, SelectRangeSelectsAndDeselectsRows)
{
    addColumns();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(run("Range").toString(), "3 True 2 False");
}

// The model is filled as a search fills it, and the assertion makes sure rows 1500 and beyond have
// not yet been handed to the view. The script's selection of rows 1500 to 1502 plus 1800 must
// still take, giving a count of 4, with row 1700 unselected and the view reporting the rows in
// ascending order.
TEST_F(GridApi, SelectingRowsBeyondThoseShownSoFarSelectsThem)
{
    addColumns();
    grid::GridModel* m = grid->gridModel();
    m->beginFill(2000); // as a search fills it: the view is handed the first rows only
    for (int r = 0; r < 2000; ++r)
        m->appendRow(r);
    m->endFill();
    ASSERT_LT(m->servedRows(), 1500);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(run("FarRange").toString(), "4 True True False");
    EXPECT_EQ(grid->selectedRows(), (QList<int>{1500, 1501, 1502, 1800}));
}

// Fixture: root(1), mid(2) under 1, leaf(3) under 2, other(4) under 1. The first run lists
// level:id in depth-first row order, and its leading 0 means the statement is shorter than 1000
// characters. The second run selects other's row first, yet DeleteRecord(2) removes mid and its
// descendant leaf by id, leaving 1 and 4.
TEST_F(GridApi, TreeDeletesTheRecordOfTheGivenIdWithItsDescendants)
{
    sql::Connection* db = currentConnection();
    db->execute(QStringLiteral("INSERT INTO nodes (id, name, parent_id) VALUES (1, 'root', NULL), (2, 'mid', 1), (3, 'leaf', 2), (4, 'other', 1)"));
    EXPECT_EQ(run("TreeRecords", {Variant(0)}).toString(), "0 0:1 1:2 2:3 1:4");
    auto* nodes = main->findChild<TdbTreeView*>("nodes");
    nodes->selectRow(nodes->gridModel()->rowOfId(4));
    run("TreeRecords", {Variant(2)});
    sql::ResultSet rs = db->query(QStringLiteral("SELECT id FROM nodes ORDER BY id"));
    QStringList left;
    while (rs.next()) left << rs.value(0).toString();
    EXPECT_EQ(left, QStringList({"1", "4"}));
}

// The expected values trace the fixture drawn above fillTree. next of 0 is 5 because siblings skip
// A's subtree. next of 3 is -1 because A1b is A1's last child. all of 0 counts the four rows below
// A, while direct counts only A1 and A2.
TEST_F(GridApi, TreeNavigation)
{
    fillTree();
    struct Case {
        const char* what;
        int row;
        const char* expected;
    };
    const Case cases[] = {
        {"parent", 0, "-1"}, {"parent", 2, "1"}, {"parent", 6, "5"},
        {"level", 0, "0"}, {"level", 2, "2"}, {"level", 4, "1"},
        {"first", 0, "1"}, {"first", 1, "2"}, {"first", 2, "-1"}, {"first", 5, "6"},
        {"last", 0, "4"}, {"last", 1, "3"},
        {"next", 0, "5"}, {"next", 1, "4"}, {"next", 2, "3"}, {"next", 3, "-1"}, {"next", 5, "-1"},
        {"prev", 5, "0"}, {"prev", 4, "1"}, {"prev", 3, "2"}, {"prev", 0, "-1"},
        {"all", 0, "4"}, {"direct", 0, "2"}, {"all", 5, "1"}, {"all", 2, "0"},
        {"has", 1, "True"}, {"has", 3, "False"},
        {"id", 3, "13"}, {"id", 6, "21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("Nav", {Variant(QString::fromLatin1(c.what)), Variant(c.row)}).toString(), c.expected)
            << c.what << " " << c.row;

    // The fixture has rows 0 to 6, so row 7 is out of range and the script's error surfaces as a
    // C++ exception.
    EXPECT_THROW(run("Nav", {Variant(QStringLiteral("parent")), Variant(7)}), std::exception);
    // a point's x is no row index: a tree finds the row under any point of its view
    tree->show();
    tree->setColumnWidth(0, 150);
    const int x = 140;
    EXPECT_EQ(run("Nav", {Variant(QStringLiteral("rowat")), Variant(x)}).toString(),
              run("Nav", {Variant(QStringLiteral("rowat")), Variant(1)}).toString());
}

// A tree row is shown when every row above it is open and the script has
// not hidden it; the view lists only the shown rows, so a row's index is
// not its place there.
TEST_F(GridApi, TreeRowsShownAndHiddenByTheirOwnIndex)
{
    // ExpandOne collapses everything and then opens only the ancestors of row 1, that is row 0. A1
    // therefore stays closed, and B was closed by the collapse.
    fillTree();
    run("ExpandOne", {Variant(1)});
    const auto nav = [&](const char* what, int row) {
        return run("Nav", {Variant(QString::fromLatin1(what)), Variant(row)}).toString();
    };
    // Rows 2 and 3 sit under the closed A1, and row 6 under the closed B. Rows 0 and 5 are roots,
    // and row 4 is under the open A.
    const char* shown[] = {"True", "True", "False", "False", "True", "True", "False"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(nav("shown", r), shown[r]) << r;
    // Hiding row 5 makes it neither shown nor visible, and row 4 is untouched. Row 2 is not shown
    // but stays visible, because RowVisible reflects only the script's hiding.
    nav("hide", 5);
    EXPECT_EQ(nav("shown", 5), "False");
    EXPECT_EQ(nav("visible", 5), "False");
    EXPECT_EQ(nav("shown", 4), "True");
    EXPECT_EQ(nav("visible", 4), "True");
    EXPECT_EQ(nav("visible", 2), "True"); // under a closed row, not hidden
}

// ExpandNode opens the rows above the given row, not the row itself. ExpandNode(2) opens 0 and 1,
// while ExpandNode(1), after the collapse, opens 0 and leaves 1 closed.
TEST_F(GridApi, ExpandNodeOpensTheAncestorsOnly)
{
    fillTree();
    grid::GridModel* m = tree->gridModel();
    run("ExpandOne", {Variant(2)});
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(0)));
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(1)));
    EXPECT_FALSE(tree->isExpanded(m->indexOfRow(5)));
    run("ExpandOne", {Variant(1)});
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(0)));
    EXPECT_FALSE(tree->isExpanded(m->indexOfRow(1)));
}

// A written id is the row's record id; the other values a row takes stay
// with the script's row object, the grid neither told nor repainted.
TEST_F(GridApi, RowWritesReachTheGridOnlyForTheId)
{
    // Traced: AddChild gives the script's row 3 one child, yet the tree's HasChildren(3) stays
    // False. ID 99 reaches dbIndexToID(0). Selected is True on the row object but False on the
    // tree, and RowCount stays 7. Two DeleteChild calls take the row object's count from 1 to -1,
    // and HasChildren to False.
    fillTree();
    EXPECT_EQ(run("RowWrites").toString(), "True 1 False 99 99 True False 7 -1 False");
    EXPECT_EQ(tree->gridModel()->RowCount(), 7);
    EXPECT_EQ(tree->gridModel()->rowId(0), 99);
    EXPECT_TRUE(tree->selectedRows().isEmpty());
}

TEST_F(GridApi, AnIdWrittenIntoARowIsTheRecordIdOfThatRow)
{
    // Rows are Ann(1), Ben(2) and Cy(3). Writing 77 into row 1 is seen by dbIndexToID, Row.ID and
    // dbItemID alike. Writing dbItemID -1 and then 77 selects row 1 again by that id. After
    // DeleteRow(0), Ben's row moves up to row 0 with its 77, and Cy's id 3 follows to row 1.
    currentConnection()->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Ben', 'Rome'), ('Cy', 'Bern')"));
    EXPECT_EQ(run("RowIds").toString(), "77 77 77 1 77 77 3 Ben") << p.boxDump();
    grid::GridModel* m = grid->gridModel();
    EXPECT_EQ(m->rowId(0), 77);
    EXPECT_EQ(grid->dbItemID(), 77);
}

// The delete button deletes the record whose id the script gave the
// selected row, not the one the row was filled with.
TEST_F(GridApi, TheDeleteButtonDeletesTheRecordOfTheWrittenId)
{
    // The button deletes without asking, since dbConfirmDelete is False, and acts on the grid
    // named in dbResultControl. Pointing Ben's selected row at id 3 makes the click remove Cy's
    // record, leaving Ann and Ben.
    sql::Connection* db = currentConnection();
    db->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Ben', 'Rome'), ('Cy', 'Bern')"));
    run("PointRowAt", {Variant(1), Variant(3)}); // Ben's row names Cy's record
    QTest::mouseClick(main->findChild<QWidget*>("btnDelete"), Qt::LeftButton);
    sql::ResultSet rs = db->query(QStringLiteral("SELECT name FROM customers ORDER BY id"));
    QStringList left;
    while (rs.next()) left << rs.value(0).toString();
    EXPECT_EQ(left, QStringList({"Ann", "Ben"}));
}

// The column added last is the one a script just inserted at the front,
// followed as it moves and forgotten when it goes.
TEST_F(GridApi, LastAddedIsTheColumnAddedLastWhereverItStands)
{
    // dbUpdate leaves two columns, so inserting at the front makes three. Moving the new column to
    // index 2 still reports it as LastAdded, and deleting it leaves LastAdded nil.
    EXPECT_EQ(run("LastAddedColumn").toString(), "Tree 0 Tree 2 True") << p.boxDump();
}

// A grid the script makes is owned by the form, shown where the script puts
// it, and takes columns, rows, cells and files like a loaded one.
TEST_F(GridApi, AGridTheScriptMakesIsOwnedPlacedAndUsable)
{
    // The grid is created with frmMain as owner and parent, and placed by the script. Its last
    // added column is the checkbox column Member. The text 'True' written into a checkbox cell
    // reads back through AsBoolean as True. FindComponent finds the grid by its Name on the form.
    EXPECT_EQ(run("MadeGrid", {Variant(p.dir)}).toString(), "frmMain 2 Member 2 Ben True True") << p.boxDump();
    auto* made = main->findChild<grid::GridView*>("gridMade");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->geometry(), QRect(20, 330, 250, 100));
    EXPECT_EQ(made->window(), main);
    EXPECT_EQ(made->gridModel()->cell(0, 1).toString(), "Ben");
    EXPECT_EQ(made->gridModel()->column(1).kind, grid::ColumnKind::CheckBox);

    QFile text(p.dir + "made.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Skips the two leading bytes, the mark the text test checks for, and decodes the rest as
    // UTF-16. The check shows checkbox cells are saved as 1 and 0 and lines end in CRLF.
    const QString lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.readAll().constData() + 2));
    EXPECT_TRUE(lines.startsWith(QStringLiteral("Ann;1\r\nBen;0\r\n"))) << lines.toStdString();
    QFile html(p.dir + "made.html");
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray page = html.readAll();
    // The page lists headers in column order and writes cells as plain td elements.
    EXPECT_TRUE(page.contains("<th>Name</th><th>Member</th>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>Ben</td>")) << page.toStdString();
}

// A Number column with mask 0.00 over two empty rows. Traced: writing AsFloat 1234.5 shows as
// "1234.50" in Cells but reads back as 1234.5. Cell [0, 1] is Empty until AsInteger writes 7,
// shown as "7.00". The model stores the double, not the text.
TEST_F(GridApi, CellsShowTheFormattedTextAndCellTheValue)
{
    grid::GridColumn col;
    col.kind = grid::ColumnKind::Number;
    col.formatMask = QStringLiteral("0.00");
    grid->gridModel()->addColumn(col);
    grid->gridModel()->insertRow(0);
    grid->gridModel()->insertRow(1);
    EXPECT_EQ(run("CellValues").toString(), "1234.50 1234.5 True 7.00 False");
    EXPECT_EQ(grid->gridModel()->cell(0, 0).toDouble(), 1234.5);
}

TEST_F(GridApi, ColumnsReachTheGridsColumns)
{
    // dbUpdate builds the two columns from dbListFields, so Cs[1] is customers.city. Its new
    // width, caption and TagString read back at index 1, and hiding it hides the header section.
    // LastAdded is column 1, the last one dbUpdate made.
    EXPECT_EQ(run("Cols").toString(), "2 customers.city Town 77 1 kept True False 1") << p.boxDump();
    grid::GridModel* m = grid->gridModel();
    EXPECT_EQ(m->column(1).caption, "Town");
    EXPECT_EQ(m->column(1).TagString, "kept");
    EXPECT_TRUE(grid->isColumnHidden(1));
}

TEST_F(GridApi, ColumnsInsertAndAdd)
{
    // Inserting the checkbox column at 0 shifts name to 1 and city to 2, and the width 55 is set
    // on city. Add(Cs[2]) appends a copy at index 3 that keeps city's field, table and width, and
    // becomes LastAdded.
    EXPECT_EQ(run("ColumnsAdded").toString(), "3 0 name 4 3 city 55 3") << p.boxDump();
    grid::GridModel* m = grid->gridModel();
    EXPECT_EQ(m->column(0).kind, grid::ColumnKind::CheckBox);
    EXPECT_EQ(m->column(3).TableName, "customers");
}

TEST_F(GridApi, ColumnFooterGivesItsFormulaValue)
{
    grid::GridColumn col;
    col.kind = grid::ColumnKind::Number;
    col.footer = grid::FooterFormula::Sum;
    grid::GridModel* m = grid->gridModel();
    m->addColumn(col);
    // insertRow at RowCount() appends a row and returns its index, which setCell uses. The Sum
    // footer over 2.5 and 4.0 gives 6.5.
    for (double v : {2.5, 4.0}) m->setCell(0, m->insertRow(m->RowCount()), v);
    EXPECT_EQ(run("Footer", {Variant(0)}).toString(), "6.5");
}

// Columns are Name and City. The script writes City into item 0 and then deletes column 0. One
// column remains, and it is City, so the item write did not replace Name and the delete removed
// Name. Footer(5) then names a column the grid lacks and raises.
TEST_F(GridApi, ColumnsOutsideTheGridRaise)
{
    addColumns();
    // writing an item changes nothing; a column a script still holds after
    // its deletion reads as empty
    EXPECT_EQ(run("ColumnAfterDelete").toString(), "1 [] -1");
    EXPECT_EQ(grid->gridModel()->column(0).caption, "City");
    EXPECT_ANY_THROW(run("Footer", {Variant(5)}));
}

TEST_F(GridApi, CellAndColumnLooksAreTheGridsOwn)
{
    addColumns();
    grid::GridModel* m = grid->gridModel();
    m->insertRow(0);
    m->insertRow(1);
    // clWindow and clWindowText until a script sets a look
    EXPECT_EQ(run("Looks").toString(), "-16777211 -16777208 False [] 255 16711680 TrueFalseTrue [note] 65535 65535 -16777211")
        << p.boxDump();
    // The model's cell getters take column then row, like the script's Cell, while index takes row
    // then column. The two styles the script set are kept as the bits 1 | 4, and the yellow column
    // colour shows as the background brush.
    EXPECT_EQ(m->cellColor(1, 0), 0x0000FF);
    EXPECT_EQ(m->cellFontStyle(1, 0), 1 | 4);
    EXPECT_EQ(m->data(m->index(0, 1), Qt::ToolTipRole).toString(), "note");
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    // the look stays with its row when the rows move
    m->insertRow(0);
    EXPECT_EQ(m->cellHint(1, 1), "note");
    EXPECT_EQ(m->cellColor(0, 0), 0x00FFFF);
    EXPECT_EQ(m->cellColor(1, 0), -16777211);
}

TEST_F(GridApi, TheTreesNoneRowIsGrey)
{
    // With FirstEmptyItem set, dbUpdate puts an extra row 0 with id -1 above the single record.
    // Its text colour differs from the record row's, and its text is not empty, so the string does
    // not start with a space.
    currentConnection()->execute(QStringLiteral("INSERT INTO nodes (id, name, parent_id) VALUES (1, 'root', NULL)"));
    const QString none = run("NoneRow").toString();
    EXPECT_TRUE(none.endsWith(QStringLiteral(" -1 -16777199 -16777208"))) << none.toStdString() << p.boxDump();
    EXPECT_FALSE(none.startsWith(u' '));
}

TEST_F(GridApi, MovedAndSwappedRowsKeepEverythingTheyHold)
{
    addColumns();
    // Traced: a b c d with b coloured. MoveRow(1, 3) gives a c d b, and SwapRows(0, 1) gives c a d
    // b. Row 3 still holds b's colour 255.
    EXPECT_EQ(run("Moves").toString(), "cadb 255") << p.boxDump();
}

TEST_F(GridApi, InsertTreeColumnPutsTheColumnAtItsIndexAndScreenPosition)
{
    addColumns();
    // Moving the header section makes City show first while keeping its model index 1. Inserting
    // the tree column at 0 must put it first both in the model and on screen, with City shown
    // second.
    grid->header()->moveSection(1, 0); // City shows first
    EXPECT_EQ(run("TreeColumn", {object(grid), Variant(0)}).toString(), "0 0 3") << p.boxDump();
    grid::GridModel* m = grid->gridModel();
    EXPECT_EQ(m->column(0).kind, grid::ColumnKind::Tree);
    EXPECT_EQ(grid->header()->logicalIndex(0), 0);
    EXPECT_EQ(m->column(grid->header()->logicalIndex(1)).caption, "City");

    // in a tree the branches move to the tree column
    fillTree();
    EXPECT_EQ(run("TreeColumn", {object(tree), Variant(1)}).toString(), "1 1 2") << p.boxDump();
    EXPECT_EQ(tree->treePosition(), 1);
    EXPECT_EQ(tree->gridModel()->column(1).caption, "Tree");
    EXPECT_ANY_THROW(run("TreeColumn", {object(tree), Variant(5)}));
}

TEST_F(GridApi, WritingIndexMovesTheColumnAndWritingTheFooterShowsTheValue)
{
    addColumns();
    grid::GridModel* m = grid->gridModel();
    m->insertRow(0);
    m->setCell(0, 0, QStringLiteral("Ann"));
    m->setCell(1, 0, QStringLiteral("Oslo"));
    m->column(0).footer = grid::FooterFormula::Count;
    // Writing Index 1 moves Name in the model with its cells, so Cells[1, 0] is Ann, and the
    // header's logical order follows. A written footer value reads back as 12.5 until
    // CalculateFooter recomputes the Count formula over the one row, giving 1.
    EXPECT_EQ(run("ColumnMoves").toString(), "1 1 Name City Ann 12.5 1") << p.boxDump();
    EXPECT_EQ(m->column(1).caption, "Name");
    EXPECT_EQ(grid->header()->logicalIndex(1), 1);
}

TEST_F(GridApi, GetColumnAtPosFindsTheColumnUnderThePoint)
{
    addColumns();
    grid->gridModel()->insertRow(0);
    grid->setColumnWidth(0, 50);
    grid->setColumnWidth(1, 60);
    grid->header()->moveSection(1, 0); // City shows first
    struct Case { int x, y; const char* column; };
    // City is shown first and is 60 wide, so x from 0 to 59 is City and 60 to 109 is Name. x 111
    // lies past both columns, and a negative y gives none.
    const Case cases[] = {{5, 5, "City"}, {59, 5, "City"}, {60, 5, "Name"}, {109, 40, "Name"}, {111, 5, "none"}, {5, -3, "none"}};
    for (const Case& c : cases)
        EXPECT_EQ(run("ColumnAt", {Variant(c.x), Variant(c.y)}).toString(), c.column) << c.x << "," << c.y;
}

TEST_F(GridApi, SortColumnSortsTheRowsWithTheirLooks)
{
    addColumns();
    grid::GridModel* m = grid->gridModel();
    // Rows hold b, c and a in column 0, and b's row gets colour 42 in column 1. Sorted either way,
    // b lands in row 1, so the colour staying at (1, 1) shows that the looks travel with their
    // rows.
    for (const char* name : {"b", "c", "a"}) m->setCell(0, m->insertRow(m->RowCount()), QString::fromLatin1(name));
    m->setCellColor(1, 0, 42);
    EXPECT_EQ(run("SortBy", {Variant(0), Variant(true)}).toString(), "abc Name") << p.boxDump();
    EXPECT_EQ(m->cellColor(1, 1), 42);
    EXPECT_EQ(run("SortBy", {Variant(0), Variant(false)}).toString(), "cba Name");
    EXPECT_EQ(m->cellColor(1, 1), 42);
    EXPECT_EQ(grid->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(GridApi, TreeRowsAddedInsertedAndDeletedByScript)
{
    fillTree();
    tree->expandAll();
    // Traced: N1 becomes A's last child after A2, and N2 becomes B's first child. N3 is inserted
    // at row 1 as a sibling under A, and N4 is a new root at the end. DeleteRow(2) then removes A1
    // together with A1a and A1b.
    EXPECT_EQ(run("TreeRows").toString(),
              "A/0/-1 N3/1/0 A1/1/0 A1a/2/2 A1b/2/2 A2/1/0 N1/1/0 B/0/-1 N2/1/7 B1/1/7 N4/0/-1 "
              "| A N3 A2 N1 B N2 B1 N4")
        << p.boxDump();
    grid::GridModel* m = tree->gridModel();
    // the view shows every row of the tree the model holds, in row order, and B stayed open
    ASSERT_EQ(m->rowCount(), m->RowCount());
    for (int r = 0; r < m->RowCount(); ++r)
        EXPECT_EQ(m->rowOf(m->index(r, 0)), r);
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(4)));
    EXPECT_EQ(m->data(m->indexOfRow(5), Qt::DisplayRole).toString(), "N2");
}

// The row added last, followed through deletes above it and forgotten when
// it goes or the rows are cleared.
TEST_F(GridApi, LastAddedRowIsTheRowTheScriptAddedLast)
{
    fillTree();
    // Traced: the first child of A is row 1. InsertRow(3) gives 3, and deleting row 1 above it
    // shifts it to 2. Deleting row 2 itself gives -1. After AddRow(2), the last added row is
    // RowCount - 1. ClearRows resets it to -1.
    EXPECT_EQ(run("LastAdded").toString(), "1 3 2 -1 -1 -1") << p.boxDump();
}

TEST_F(GridApi, RowHeightsAreTheViewsRealHeights)
{
    addColumns();
    // The height 40 written into row 2 reads back through both RowHeight and Row. BestFitRow makes
    // the three-line row 1 more than twice row 0. Row[0].RowHeight 99 stays with the row object,
    // and the grid's row 0 stays lower.
    EXPECT_EQ(run("Heights").toString(), "40 40 True True 99 True") << p.boxDump();
    grid::GridModel* m = grid->gridModel();
    // The heights the script reads are the heights of the view's own row rectangles.
    EXPECT_EQ(grid->visualRect(m->index(2, 0)).height(), 40);
    EXPECT_EQ(grid->visualRect(m->index(1, 0)).height(), grid->rowHeightAt(1));
}

TEST_F(GridApi, TextFileRoundTrip)
{
    addColumns();
    // SetCells writes the separator, quotes, a newline, HTML markup and an empty cell, the values
    // a text format most easily breaks on.
    run("SetCells");
    const QString file = p.dir + "grid.txt";
    grid::GridModel* m = grid->gridModel();
    QStringList before;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) before << m->cell(c, r).toString();
    run("SaveText", {Variant(file)});   // saves, clears the rows, loads them back
    ASSERT_EQ(m->RowCount(), 2);
    QStringList after;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) after << m->cell(c, r).toString();
    EXPECT_EQ(after, before);
    // The embedded newline survives the round trip inside the cell, and the file begins with the
    // two bytes FF FE.
    EXPECT_EQ(after[1], "two\nlines");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("\xFF\xFE"));
}

TEST_F(GridApi, HtmlExportIsWellFormedWithEveryTextEscaped)
{
    addColumns();
    run("SetCells");
    const QString file = p.dir + "grid.html";
    run("SaveHtml", {Variant(file)});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Parsing the page as XML fails on any raw ampersand or unbalanced tag. IncludeChildElements
    // would drop tags that had been written as elements, so cells[2] matching the literal markup
    // shows the text was escaped. Cells come row by row, which puts row 1 column 0 at index 2.
    QXmlStreamReader xml(&f);
    QStringList headers, cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"th") headers << xml.readElementText();
        if (xml.isStartElement() && xml.name() == u"td")
            cells << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(headers, QStringList({"Name", "City"}));
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], "a;b \"quoted\"");
    EXPECT_EQ(cells[2], "<b>Tom & Jerry</b>");
}

} // namespace
