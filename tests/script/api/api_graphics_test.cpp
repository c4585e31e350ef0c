// Drawing, pictures, GIFs, image lists and the printer as a project script
// uses them, checked in the pixels, files and controls they leave.

#include "../HostFixture.h"

#include "controls/TdbImage.h"
#include "controls/TdbPanel.h"
#include "database/Globals.h"
#include "platform/ui/Printing.h"
#include "platform/graphics/Gif.h"
#include "platform/sql/Connection.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

// The icons table whose pic column holds the pictures that the image-list procedure reads by
// record id.
const char* kTablesIni = "[icons]\n_title=TEXT\n_pic=IMAGE\n";

// Two targets for drawing: a 200 by 100 panel and a 60 by 40 image control with no picture.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Fixture" Width="700" Height="500" ScriptEnabled="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="200" Height="100"/>
    <TdbImage Name="img" Left="220" Top="10" Width="60" Height="40"/>
  </frmMain>
</main>
)";

const char* kScript = R"(
function Hex(C: Integer): string;
begin
  Result := IntToHex(C, 6);
end;

procedure Shapes(const FileName: string);
var B: TBitmap;
begin
  B := TBitmap.Create;
  B.SetSize(40, 30);
  B.Canvas.Pen.Color := clBlue;
  B.Canvas.Brush.Color := clYellow;
  B.Canvas.Rectangle(5, 5, 15, 15);
  Note(Hex(B.Canvas.Pixels[5, 5]) + ' ' + Hex(B.Canvas.Pixels[10, 10]) + ' ' + Hex(B.Canvas.Pixels[15, 15]));
  B.Canvas.Pixels[20, 20] := clRed;
  Note(Hex(B.Canvas.Pixels[20, 20]) + ' ' + IntToStr(B.Canvas.Pixels[99, 99]));
  B.Canvas.Brush.Style := bsSolid;
  B.Canvas.Brush.Color := clLime;
  B.Canvas.FillRect(Rect(30, 0, 40, 10));
  B.Canvas.MoveTo(0, 25);
  B.Canvas.AngleArc(20, 25, 4, 0, 180);
  Note(IntToStr(B.Width) + 'x' + IntToStr(B.Height) + ' ' + BoolToStr(B.Empty, True));
  B.SaveToFile(FileName);
  B.Free;
end;

procedure Opacity(Level: Integer; const FileName: string);
var B, Black: TBitmap;
begin
  B := TBitmap.Create;
  B.SetSize(10, 10);
  Black := TBitmap.Create;
  Black.SetSize(10, 10);
  Black.Canvas.Brush.Color := clBlack;
  Black.Canvas.FillRect(Rect(0, 0, 10, 10));
  B.Canvas.Draw2(0, 0, Black, Level);
  Note(IntToStr(B.Canvas.Pixels[5, 5] and $FF));
  B.Free;
  Black.Free;
end;

procedure Handles;
var A, B: TBitmap;
begin
  A := TBitmap.Create;
  A.SetSize(4, 4);
  A.Canvas.Pixels[1, 1] := clRed;
  B := TBitmap.Create;
  B.Handle := A.Handle;
  Note(IntToStr(B.Width) + ' ' + Hex(B.Canvas.Pixels[1, 1]));
  // a canvas given another canvas's id draws there
  B.Canvas.Handle := A.Canvas.Handle;
  B.Canvas.Pixels[2, 2] := clBlue;
  Note(Hex(A.Canvas.Pixels[2, 2]));
  try
    B.Handle := A.Canvas.Handle;
  except
    on E: Exception do Note('bitmap: ' + E.ClassName);
  end;
  try
    B.Canvas.Handle := A.Handle;
  except
    on E: Exception do Note('canvas: ' + E.ClassName);
  end;
  try
    B.Canvas.Handle := 987654;
  except
    on E: Exception do Note('forged: ' + E.ClassName);
  end;
end;

procedure PanelDraw;
begin
  frmMain.pnl.Canvas.Brush.Color := clRed;
  frmMain.pnl.Canvas.FillRect(Rect(0, 0, 50, 40));
end;

procedure ImagePicture(const FileName: string);
begin
  frmMain.img.Picture.LoadFromFile(FileName);
  Note(IntToStr(frmMain.img.Picture.Width) + ' ' + frmMain.img.Picture.Graphic.ClassName);
  frmMain.img.Canvas.Pixels[1, 1] := clRed;
  Note(frmMain.img.Picture.Graphic.ClassName + ' ' + IntToStr(frmMain.img.Picture.Bitmap.Width));
end;

procedure ImageCanvasOnEmpty;
begin
  frmMain.img.Canvas.Brush.Color := clBlue;
  frmMain.img.Canvas.FillRect(Rect(0, 0, 10, 10));
  Note(IntToStr(frmMain.img.Picture.Width) + 'x' + IntToStr(frmMain.img.Picture.Height));
end;

procedure Gif(const FileName: string);
var G, Back: TGIFImage; B: TBitmap;
begin
  G := TGIFImage.Create;
  G.Loops(0);
  B := TBitmap.Create;
  B.SetSize(8, 8);
  B.Canvas.Brush.Color := clRed;
  B.Canvas.FillRect(Rect(0, 0, 8, 8));
  G.Add(B, 5);
  B.Canvas.Brush.Color := clBlue;
  B.Canvas.FillRect(Rect(0, 0, 8, 8));
  G.Add(B);
  G.Loops(0);
  G.SaveToFile(FileName);
  Back := TGIFImage.Create;
  Back.LoadFromFile(FileName);
  Note(IntToStr(Back.Width) + ' ' + BoolToStr(Back.Empty, True));
  Back.Animate := True;
  Back.AnimationSpeed := 400;
  frmMain.img.Picture.Graphic := Back;
  G.Free;
  B.Free;
end;

procedure Icons(const PngFile: string);
var L: TImageList; I: Integer; S: TMemoryStream;
begin
  L := TImageList.Create(nil);
  for I := 1 to 4 do
    try
      Note(IntToStr(I) + ' ' + BoolToStr(L.AddPngFromDatabase('icons', 'pic', I), True));
    except
      on E: Exception do Note(IntToStr(I) + ' ' + E.ClassName);
    end;
  Note('no field ' + BoolToStr(L.AddPngFromDatabase('icons', 'nothing', 1), True));
  Note('quoted ' + BoolToStr(L.AddPngFromDatabase('icons"; DROP TABLE icons; --', 'pic', 1), True));
  S := TMemoryStream.Create;
  S.LoadFromFile(PngFile);
  S.Position := 5;
  L.AddPngFromStream(S);
  S.Free;
  L.AddPng(PngFile);
  Note(IntToStr(L.Count));
  L.Free;
end;

procedure PrintTwoPages;
begin
  Printer.Canvas.Font.Name := 'DejaVu Serif';
  Printer.Canvas.TextOut(10, 10, 'BEFOREJOB');
  Printer.Title := 'Two pages';
  Printer.BeginDoc;
  Note(BoolToStr(Printer.Printing, True) + ' ' + IntToStr(Printer.PageWidth));
  Printer.Canvas.TextOut(200, 200, 'PAGEONE');
  Printer.NewPage;
  Printer.Canvas.TextOut(200, 200, 'PAGETWO');
  Printer.EndDoc;
  Note(BoolToStr(Printer.Printing, True) + ' ' + BoolToStr(Printer.Handle = Printer.Canvas.Handle, True));
end;

begin
end.
)";

// Fills an image of the given size, 16 by 16 unless told otherwise, with one colour and returns
// its bytes in the given format. Used for picture files and for database blobs.
QByteArray encoded(QColor colour, const char* format, QSize size = {16, 16})
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

class Graphics : public ScriptApiTest {
protected:
    Graphics() : ScriptApiTest(kForms, kScript) { p.write("tables.ini", kTablesIni); }
    // The name is resolved under the project directory and passed to the script as a string
    // argument.
    Variant path(const char* name) { return Variant(p.dir + QLatin1String(name)); }
};

TEST_F(Graphics, ShapesLeaveTheirPixels)
{
    // The script's pixel values put red in the low byte. Blue reads FF0000 on the rectangle's edge
    // and yellow reads 00FFFF inside. At 15,15, on the right and bottom bound, the pixel stays
    // white. A pixel outside the bitmap reads -1.
    EXPECT_EQ(call("Shapes", {path("shapes.bmp")}), "FF0000 00FFFF FFFFFF\n0000FF -1\n40x30 False");
    const QImage img(p.dir + QStringLiteral("shapes.bmp"));
    ASSERT_FALSE(img.isNull());
    // The file is read back in Qt's RGB order; 35,5 lies in the lime FillRect from 30,0 to 40,10.
    EXPECT_EQ(img.pixel(35, 5), qRgb(0, 255, 0));
    // AngleArc around 20,25 with radius 4 reaches from angle 0 to 180, so its top is at 20,21.
    EXPECT_EQ(img.pixel(20, 21), qRgb(0, 0, 255)) << "the arc's top";
    // The arc starts with a line from the pen position 0,25, which crosses 10,25.
    EXPECT_EQ(img.pixel(10, 25), qRgb(0, 0, 255)) << "the line from the pen to the arc";
}

TEST_F(Graphics, Draw2OpacityIsAByte)
{
    // Pairs of opacity level and expected red byte over a white bitmap with black drawn on it: 0
    // leaves white, 255 gives black, and 128 about half. 256 acts like 0, since the level is taken
    // as a byte.
    const std::pair<int, int> cases[] = {{0, 255}, {128, 127}, {255, 0}, {256, 255}};
    // The tolerance of 2 allows for rounding in the blend.
    for (const auto& [level, red] : cases)
        EXPECT_NEAR(call("Opacity", {Variant(level), path("x")}).toInt(), red, 2) << level;
}

TEST_F(Graphics, HandlesAreIdsOfTheirOwnKind)
{
    // A bitmap given another bitmap's id shows that picture: width 4, red at 1,1. A canvas given
    // another canvas's id draws onto it. A canvas id on a bitmap, a bitmap id on a canvas, or an
    // unknown number each raises.
    EXPECT_EQ(call("Handles"), "4 0000FF\nFF0000\nbitmap: Exception\ncanvas: Exception\nforged: Exception");
}

TEST_F(Graphics, PanelCanvasShowsOverThePanelAndSurvivesAResize)
{
    auto* pnl = child<TdbPanel>("pnl");
    call("PanelDraw");
    QImage shot = pnl->grab().toImage();
    // The grab shows the red fill of 50 by 40 at the panel's top left and no red outside it.
    EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(60, 60), qRgb(255, 0, 0));
    pnl->resize(300, 150);
    shot = pnl->grab().toImage();
    // After the resize, the drawing is still there up to 49,39, its last pixel, and the new area
    // stays unpainted.
    EXPECT_EQ(shot.pixel(49, 39), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(250, 120), qRgb(255, 0, 0));
}

TEST_F(Graphics, ImagePictureIsTheControlsPicture)
{
    p.write("pics/sea.png", encoded(Qt::white, "PNG", {20, 10}));
    auto* img = child<TdbImage>("img");
    // A loaded PNG reports TPngImage. Drawing on the control's canvas turns the graphic into a
    // TBitmap that keeps the width of 20.
    EXPECT_EQ(call("ImagePicture", {path("pics/sea.png")}), "20 TPngImage\nTBitmap 20");
    EXPECT_EQ(img->picture().image.size(), QSize(20, 10));
    // The alpha byte is forced on so only colour is compared. The red pixel is both in the stored
    // picture and on the pixmap shown.
    EXPECT_EQ(img->picture().image.pixel(1, 1) | 0xFF000000, qRgb(255, 0, 0));
    EXPECT_EQ(img->pixmap().toImage().pixel(1, 1) | 0xFF000000, qRgb(255, 0, 0));
}

TEST_F(Graphics, ImageCanvasOnAnEmptyPictureDrawsAtTheControlsSize)
{
    auto* img = child<TdbImage>("img");
    // With no picture loaded, the canvas takes the control's 60 by 40 from the form definition.
    EXPECT_EQ(call("ImageCanvasOnEmpty"), "60x40");
    EXPECT_EQ(img->picture().image.pixel(5, 5) | 0xFF000000, qRgb(0, 0, 255));
}

TEST_F(Graphics, GifWrittenReadAndAnimatedInAnImage)
{
    const QString file = p.dir + QStringLiteral("anim.gif");
    EXPECT_EQ(call("Gif", {Variant(file)}), "8 False");
    graphics::TGIFImage back;
    back.loadFromFile(file);
    // Two frames are read back: red with a delay of 5, then blue with none. The loop count 0 is
    // kept.
    ASSERT_EQ(back.frames().size(), 2u);
    EXPECT_EQ(back.frames()[0].delay, 5);
    EXPECT_EQ(back.frames()[1].delay, 0) << "a frame added without a delay still gets a control extension";
    EXPECT_EQ(back.loops(), 0);

    auto* img = child<TdbImage>("img");
    QSet<QRgb> seen;
    // Samples the shown pixel up to 20 times, 15 ms apart, and stops once both frame colours have
    // appeared. An image that never animates fails with one colour.
    for (int i = 0; i < 20 && seen.size() < 2; ++i) {
        seen.insert(img->pixmap().toImage().pixel(2, 2) | 0xFF000000);
        QTest::qWait(15);
    }
    EXPECT_EQ(seen, (QSet<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
}

TEST_F(Graphics, ImageListsAddPngsFromTheDatabase)
{
    sql::Params rows;
    rows.add(Variant(encoded(Qt::red, "PNG"))).add(Variant(encoded(Qt::red, "JPEG")));
    // Row 1 holds a PNG, row 2 a JPEG, row 3 NULL, and there is no row 4.
    currentConnection()->execute(QStringLiteral("INSERT INTO icons (id, pic) VALUES (1, ?), (2, ?), (3, NULL)"), rows);
    p.write("pics/icon.png", encoded(Qt::blue, "PNG"));
    // The JPEG raises EInvalidGraphic, while a NULL, a missing row, a missing field or an odd
    // table name returns False. The final count of 3 includes the stream and file additions.
    EXPECT_EQ(call("Icons", {path("pics/icon.png")}),
              "1 True\n2 EInvalidGraphic\n3 False\n4 False\nno field False\nquoted False\n3");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // The count query still runs, so the table named in the quoted text is still in place.
    EXPECT_TRUE(currentConnection()->query(QStringLiteral("SELECT count(*) FROM icons")).next());
}

TEST_F(Graphics, PrinterJobGoesThroughThePrintingSeam)
{
    const QString dir = p.dir + QStringLiteral("printed");
    Printing::setTestDirectory(dir);
    // Clears the test directory when the test leaves, even after a failed assertion.
    struct Reset { ~Reset() { Printing::setTestDirectory({}); } } reset;
    // Printing is True between BeginDoc and EndDoc, when PageWidth is 2480, and False after.
    EXPECT_EQ(call("PrintTwoPages"), "True 2480\nFalse True");
    const QStringList pdfs = QDir(dir).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    QProcess text;
    // pdftotext writes the PDF's text to standard output; the wait is capped at 30 seconds.
    text.start(QStringLiteral("pdftotext"), {QDir(dir).filePath(pdfs.first()), QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("PAGEONE")) && out.contains(QStringLiteral("PAGETWO"))) << out.toStdString();
    // Text drawn before BeginDoc is not part of the job.
    EXPECT_FALSE(out.contains(QStringLiteral("BEFOREJOB")));
}

} // namespace
