// Control members a script reaches on one fixture project over SQLite: the
// database picture's load from a record, the canvases of panels and grids,
// menu separators, the counter edit's selection and the next control in tab
// order. Each procedure notes its findings.

#include "../HostFixture.h"

#include "controls/TdbEditCount.h"
#include "controls/TdbImageDataBase.h"
#include "controls/TdbPanel.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "platform/grid/GridModel.h"
#include "platform/sql/Connection.h"
#include "script/api/CanvasMembers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>

using namespace kestro;
using namespace kestro::test;

namespace {

// The call in PictureLoadsFromItsRecord writes to the columns pic and pic_filename of photos, so
// the test depends on the IMAGE field declared here coming with a file-name column beside it.
const char* kTablesIni = "[photos]\n_title=TEXT\n_pic=IMAGE\n";

// Which edits FindNextControl may return depends on the layout here. edtB has no TabStop="True",
// edtC has dbEnabled="False", and edtD sits one level down in pnlInner. edtCount is outside pnl,
// and pnlGone exists only to be freed by Canvases.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Fixture" Width="700" Height="500" ScriptEnabled="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="300" Height="200" TabOrder="0">
      <TdbEdit Name="edtA" Left="10" Top="10" Width="100" Height="21" TabOrder="0" TabStop="True"/>
      <TdbEdit Name="edtB" Left="10" Top="40" Width="100" Height="21" TabOrder="1"/>
      <TdbEdit Name="edtC" Left="10" Top="70" Width="100" Height="21" TabOrder="2" TabStop="True" dbEnabled="False"/>
      <TdbPanel Name="pnlInner" Left="120" Top="10" Width="150" Height="100" TabOrder="3">
        <TdbEdit Name="edtD" Left="10" Top="10" Width="100" Height="21" TabOrder="0" TabStop="True"/>
      </TdbPanel>
    </TdbPanel>
    <TdbPanel Name="pnlGone" Left="320" Top="10" Width="100" Height="50"/>
    <TdbEditCount Name="edtCount" Left="10" Top="220" Width="80" Height="21"/>
    <TdbImageDataBase Name="imgPhoto" Left="320" Top="80" Width="100" Height="100" dbTable="photos" dbField="pic"/>
    <TdbStringGrid Name="grid" Left="10" Top="250" Width="300" Height="120"/>
  </frmMain>
</main>
)";

// Every procedure catches its own exceptions and notes the class name or a fixed text, so a script
// error reaches call() as an expected line. LoadFile notes the file name and the changed flag even
// after a failure, which shows whether the earlier picture stayed.
const char* kScript = R"(
function NameOf(C: TWinControl): string;
begin
  if C = nil then Result := 'nil' else Result := C.Name;
end;

procedure LoadPicture(Id: Integer);
begin
  try
    Note(BoolToStr(frmMain.imgPhoto.LoadFromDatabase('photos', 'pic', Id), True));
  except
    on E: Exception do Note(E.ClassName);
  end;
end;

procedure LoadFile(const FileName: string);
begin
  try
    frmMain.imgPhoto.LoadPicture(FileName);
  except
    on E: Exception do Note(E.ClassName);
  end;
  Note('[' + frmMain.imgPhoto.dbFileName + '] ' + BoolToStr(frmMain.imgPhoto.dbImageIsChanged, True));
end;

procedure Canvases;
var A, B, G: TCanvas;
begin
  A := frmMain.pnl.Canvas;
  B := frmMain.pnl.Canvas;
  G := frmMain.grid.Canvas;
  Note(A.ClassName + ' ' + BoolToStr(A = B, True) + ' ' + BoolToStr(A = G, True) + ' ' + BoolToStr(G <> nil, True));
  A := frmMain.pnlGone.Canvas;
  frmMain.pnlGone.Free;
  try
    Note(A.ClassName);
  except
    on E: Exception do Note('freed with its panel');
  end;
end;

procedure Separators;
begin
  Note(BoolToStr(frmMain.mniFile.Find('').IsLine, True) + ' ' + BoolToStr(frmMain.mniClose.IsLine, True));
  Note(IntToStr(frmMain.mniFile.InsertNewLineBefore(frmMain.mniClose)) + ' '
       + IntToStr(frmMain.mniFile.InsertNewLineAfter(frmMain.mniClose)));
  try
    frmMain.mniFile.InsertNewLineBefore(frmMain.mniSettings);
  except
    on E: Exception do Note(E.ClassName);
  end;
end;

procedure ChainedColumns;
var Cs: TNxColumns;
begin
  Cs := frmMain.grid.Columns;
  Note(BoolToStr(frmMain.grid.Columns[1] = Cs[1], True) + ' ' + BoolToStr(frmMain.grid.Columns[0] <> Cs[1], True));
  frmMain.grid.Columns[0] := frmMain.grid.Columns[1];
  Note(IntToStr(frmMain.grid.Columns.Count));
end;

procedure CounterSelection;
begin
  frmMain.edtCount.Text := '123456';
  frmMain.edtCount.SelStart := 2;
  frmMain.edtCount.SelLength := 3;
  Note(frmMain.edtCount.SelText + ' ' + IntToStr(frmMain.edtCount.SelStart) + ' ' + IntToStr(frmMain.edtCount.SelLength));
  frmMain.edtCount.SelText := 'x';
  Note(frmMain.edtCount.Text);
end;

procedure NextControl(const From: string; GoForward, CheckTabStop, CheckParent: Boolean);
var C: TWinControl;
begin
  if From = '' then C := nil else C := TWinControl(frmMain.FindComponent(From));
  Note(NameOf(frmMain.pnl.FindNextControl(C, GoForward, CheckTabStop, CheckParent)));
end;

begin
end.
)";

// Builds a solid PNG of the given size in memory; tests compare the decoded pixmap's size with it
// to prove the bytes really decoded.
QByteArray png(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    // The buffer writes into bytes and must be open for writing before save can fill it.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

class ControlMembers : public ScriptApiTest {
protected:
    // tables.ini goes into the project here rather than in a test body, because SetUp starts the
    // project before any test body runs.
    ControlMembers() : ScriptApiTest(kForms, kScript) { p.write("tables.ini", kTablesIni); }
};

TEST_F(ControlMembers, PictureLoadsFromItsRecord)
{
    // The values bind in order to the three placeholders. Row 1 gets a valid 12x7 PNG and
    // 'sea.png', row 2 the same PNG cut to 30 bytes, and row 3 NULL for both.
    sql::Params rows;
    rows.add(Variant(png(12, 7))).add(Variant(QStringLiteral("sea.png"))).add(Variant(png(12, 7).left(30)));
    currentConnection()->execute(QStringLiteral("INSERT INTO photos (id, pic, pic_filename) VALUES (1, ?, ?), (2, ?, 'bad.png'), (3, NULL, NULL)"),
                                 rows);
    auto* img = child<TdbImageDataBase>("imgPhoto");
    // Record 3 holds no picture, so LoadFromDatabase answers False and nothing is shown.
    EXPECT_EQ(call("LoadPicture", {Variant(3)}), "False");
    EXPECT_TRUE(img->isEmpty());
    // Record 1 decodes to 12x7, and its stored file name comes through dbFileName.
    EXPECT_EQ(call("LoadPicture", {Variant(1)}), "True");
    EXPECT_EQ(img->pixmap().size(), QSize(12, 7));
    EXPECT_EQ(img->dbFileName(), "sea.png");
    // a stored picture that does not decode stops the script with the
    // picture's error, and nothing of the record before stays
    EXPECT_EQ(call("LoadPicture", {Variant(2)}), "EInvalidGraphic");
    EXPECT_TRUE(img->isEmpty());
    // The EInvalidGraphic was caught inside the script, so no message box may have appeared.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ControlMembers, PictureLoadsFromAFileByItsExtension)
{
    // There is a valid picture, a file whose extension is not a picture's, and a .png file whose
    // content does not decode.
    p.write("pics/beach.png", png(4, 9));
    p.write("pics/notes.txt", "text");
    p.write("pics/bad.png", "not a picture");
    auto* img = child<TdbImageDataBase>("imgPhoto");
    // Neither the .txt file nor the missing file raises anything, sets a name or marks the picture
    // changed.
    EXPECT_EQ(call("LoadFile", {Variant(p.dir + QStringLiteral("pics/notes.txt"))}), "[] False");
    EXPECT_EQ(call("LoadFile", {Variant(p.dir + QStringLiteral("pics/missing.png"))}), "[] False");
    EXPECT_TRUE(img->isEmpty());
    EXPECT_EQ(call("LoadFile", {Variant(p.dir + QStringLiteral("pics/beach.png"))}), "[beach.png] True");
    EXPECT_EQ(img->pixmap().size(), QSize(4, 9));
    // The bad file raises EInvalidGraphic, yet the note after it still shows beach.png loaded and
    // marked changed.
    EXPECT_EQ(call("LoadFile", {Variant(p.dir + QStringLiteral("pics/bad.png"))}), "EInvalidGraphic\n[beach.png] True");
}

TEST_F(ControlMembers, PanelsAndGridsHandOutOneCanvasEach)
{
    // A = B shows that one panel hands out one canvas, and the grid's canvas is a different,
    // non-nil one. After pnlGone is freed, its canvas handle refuses use.
    EXPECT_EQ(call("Canvases"), "TCanvas True False True\nfreed with its panel");
    auto* pnl = child<TdbPanel>("pnl");
    // Only direct children are counted: two Canvas reads on pnl left exactly one TCanvas under it.
    EXPECT_EQ(pnl->findChildren<TCanvas*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(ControlMembers, MenuSeparatorsAreLinesAndGoBeforeOrAfterAnItem)
{
    EXPECT_EQ(call("Separators"), "True False\n3 5\nEMenuError");
    // The File menu is reached as the QMenu that owns mniClose's action.
    auto* file = qobject_cast<QMenu*>(child<QAction>("mniClose")->parent());
    ASSERT_NE(file, nullptr);
    QStringList kinds;
    for (QAction* a : file->actions()) kinds << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(kinds, (QStringList{"mniExportData", "mniImportData", "-", "-", "mniClose", "-"}));
}

TEST_F(ControlMembers, GridColumnsIndexedThroughTheGrid)
{
    // the index goes to the column list's default property, read and written
    // alike; writing an item changes nothing
    auto* grid = child<TdbStringGridEx>("grid");
    // The two columns go straight into the grid model before the script runs, so Columns[0] and
    // Columns[1] exist.
    for (const char* caption : {"Title", "File"}) {
        grid::GridColumn col;
        col.caption = QString::fromLatin1(caption);
        grid->gridModel()->addColumn(col);
    }
    // "True True" means the same index gives the same column object whether reached through the
    // grid or through the list, and columns 0 and 1 differ. After the assignment the count is
    // still 2.
    EXPECT_EQ(call("ChainedColumns"), "True True\n2");
    EXPECT_EQ(grid->gridModel()->column(0).caption, "Title");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ControlMembers, CounterEditSelectionReadsAndReplaces)
{
    // SelStart 2 with length 3 selects '345' of '123456', and replacing it with 'x' leaves '12' +
    // 'x' + '6'.
    EXPECT_EQ(call("CounterSelection"), "345 2 3\n12x6");
    EXPECT_EQ(child<TdbEditCount>("edtCount")->text(), "12x6");
}

TEST_F(ControlMembers, NextControlInTabOrder)
{
    // from names the starting control, with an empty name passed as nil. forward, tabStop and
    // parent are the three flags given to FindNextControl, and found is the name it should return.
    struct Case { const char* from; bool forward, tabStop, parent; const char* found; };
    const Case cases[] = {
        {"edtA", true, true, false, "edtD"},     // edtB takes no Tab, edtC is disabled
        {"edtA", true, false, false, "edtB"},
        {"edtB", true, false, true, "pnlInner"}, // only the panel's own children
        {"edtD", true, true, false, "edtA"},     // round the end
        {"edtA", false, true, false, "edtD"},
        {"", true, true, false, "edtA"},         // no current control: from the start
        {"", false, true, false, "edtD"},
        {"edtA", true, true, true, "edtA"},      // nothing else qualifies: itself
        {"edtCount", true, true, false, "edtA"}, // a control outside the panel counts as none
    };
    // Each case is its own call; the streamed start name and flags show which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(call("NextControl", {Variant(QString::fromLatin1(c.from)), Variant(c.forward), Variant(c.tabStop), Variant(c.parent)}),
                  QString::fromLatin1(c.found))
            << c.from << " " << c.forward << c.tabStop << c.parent;
}

} // namespace
