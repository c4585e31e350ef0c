// Charts as scripts build them: a chart made with owner and parent, series
// of the common kinds, their points and colours, the Series list read,
// written and out of range, axes, files, clipboard, print and previews.

#include "../../HostFixture.h"

#include "platform/ui/Printing.h"
#include "platform/ui/Ui.h"
#include "script/api/charts/TChart.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

using namespace kestro;
using namespace kestro::test;

namespace {

// A script builds a TChart on the main window and fills one bar series with points. The tests
// compare the script's notes with expected text and read the C++ side through TChart's model.
// Build must run first in every test, because Lists, Kinds, Files and Outputs use the globals C
// and S it sets. The files test checks the saved images with a Python subprocess, then sends
// printing to a temporary directory and counts preview windows with an application-wide event
// filter.
const char* kScript = R"(
var C: TChart;
var S: TChartSeries;

procedure Build;
begin
  C := TChart.Create(frmMain);
  C.Parent := frmMain;
  C.Left := 10; C.Top := 10; C.Width := 300; C.Height := 200;
  C.Title.Text := 'Sales';
  C.View3D := False;
  Note('count ' + IntToStr(C.SeriesCount));
  S := TBarSeries.Create(C);
  Note('added ' + BoolToStr(C.AddSeries(S) = S, True));
  Note('count ' + IntToStr(C.SeriesCount) + ' same ' + BoolToStr(C.Series[0] = S, True));
  Note('xy ' + IntToStr(S.AddXY(1, 10, 'a')));
  Note('y ' + IntToStr(S.AddY(20, 'b', clRed)));
  Note('x ' + IntToStr(S.AddX(3)));
  Note('null ' + IntToStr(S.AddNull(4)));
  Note('nullxy ' + IntToStr(S.AddNullXY(5, 6, 'n')));
  Note('values ' + IntToStr(S.XValues.Count) + ' ' + IntToStr(S.YValues.Count));
  S.Title := 'Bars';
  Note('title ' + S.Title);
  Note('colour ' + BoolToStr(S.SeriesColor <> 536870912, True));
  Note('axes ' + IntToStr(S.VertAxis) + ' ' + IntToStr(S.HorizAxis));
  S.VertAxis := aRightAxis;
  S.HorizAxis := aTopAxis;
  Note('moved ' + IntToStr(S.VertAxis) + ' ' + IntToStr(S.HorizAxis));
  S.Active := True;
  S.Marks.Visible := True;
  S.Pointer.Size := 7;
  Note('pointer ' + IntToStr(S.Pointer.Size));
end;

procedure Lists;
var L: TLineSeries;
begin
  Note('chart ' + BoolToStr(S.ParentChart = C, True));
  C.Series[0] := nil;
  Note('after write ' + IntToStr(C.SeriesCount));
  try Note(IntToStr(C.Series[1].YValues.Count)); except on E: Exception do Note(E.Message); end;
  try Note(IntToStr(C.Series[-1].YValues.Count)); except on E: Exception do Note(E.Message); end;
  L := TLineSeries.Create(frmMain);
  L.ParentChart := C;
  Note('count ' + IntToStr(C.SeriesCount));
  L.XValues.DateTime := True;
  L.AddXY(EncodeDate(2024, 1, 1), 5);
  L.AddXY(EncodeDate(2024, 3, 1), 9);
  Note('date ' + BoolToStr(C.Axes.Bottom.IsDateTime, True) + ' ' + BoolToStr(C.BottomAxis.IsDateTime, True));
  C.Axes.Left.AdjustMaxMin;
  Note('left ' + FloatToStr(C.Axes.Left.Minimum) + '..' + FloatToStr(C.Axes.Left.Maximum));
  C.LeftAxis.Automatic := False;
  C.LeftAxis.Maximum := 50;
  C.LeftAxis.Title.Caption := 'Amount';
  C.LeftAxis.Grid.Visible := False;
  Note('grid ' + BoolToStr(C.LeftAxis.Grid.Visible, True) + ' ' + IntToStr(C.LeftAxis.Ticks.Color));
  C.SeriesList.Clear;
  Note('cleared ' + IntToStr(C.SeriesCount));
end;

procedure Kinds;
var G: TGanttSeries; B: TBubbleSeries; P: TPieSeries;
begin
  G := TGanttSeries.Create(frmMain);
  Note('gantt ' + IntToStr(G.AddGantt(1, 5, 0, 'task')));
  C.AddSeries(G);
  B := TBubbleSeries.Create(frmMain);
  C.AddSeries(B);
  P := TPieSeries.Create(frmMain);
  P.AddY(3, 'x');
  C.AddSeries(P);
  Note('kinds ' + IntToStr(C.SeriesCount));
  B.Free;
  Note('freed ' + IntToStr(C.SeriesCount));
end;

procedure Files(const Dir: string);
begin
  C.SaveToBitmapFile(Dir + 'chart.bmp');
  C.SaveToMetaFile(Dir + 'chart.wmf');
  C.SaveToMetaFileEnh(Dir + 'chart.emf');
  C.CopyToClipboardMetafile(True);
  try C.SaveToBitmapFile(Dir + 'none/chart.bmp'); except on E: Exception do Note('unwritable'); end;
end;

procedure Outputs;
begin
  C.Print;
  C.Preview;
  ChartPreview(frmMain, C);
  Note('shown');
end;

begin
end.
)";

class ChartApi : public ScriptApiTest {
protected:
    ChartApi() : ScriptApiTest(kMainWindowOnly, kScript) {}
};

} // namespace

// AddXY, AddY, AddX, AddNull and AddNullXY each return the new point's index, 0 to 4, so both
// value lists hold 5. The axes noted swap from 0 1 to 1 0 once S is moved to the right and top
// axes.
TEST_F(ChartApi, ScriptBuildsAChartOfSeries)
{
    EXPECT_EQ(call("Build"), QStringLiteral("count 0\nadded True\ncount 1 same True\nxy 0\ny 1\nx 2\nnull 3\nnullxy 4\n"
                                            "values 5 5\ntitle Bars\ncolour True\naxes 0 1\nmoved 1 0\npointer 7"));
    auto* chart = main->findChild<TChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->size(), QSize(300, 200));
    chart::Series* s = chart->model().series(0);
    ASSERT_NE(s, nullptr);
    // Only point 1 was given a colour, so point 0 keeps the series colour.
    EXPECT_EQ(s->pointColor(1), 0x0000FF);               // given: clRed
    EXPECT_EQ(s->pointColor(0), s->color);               // automatic: the series'
    // Index 3 came from AddNull, and index 4 keeps the label passed to AddNullXY.
    EXPECT_TRUE(s->isNull(3));
    EXPECT_EQ(s->label(4), QStringLiteral("n"));
    // what the control shows holds the series' colour
    const QImage shown = chart->grab().toImage();
    // Counts pure red pixels in a grab of the control. More than 50 means point b's bar was drawn
    // in its given colour.
    int n = 0;
    const QColor red(255, 0, 0);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) n += QColor(shown.pixel(x, y)) == red;
    EXPECT_GT(n, 50);
}

// Writing nil to Series[0] leaves the count at 1, and indices 1 and -1 raise with the index in the
// message. The left axis spans 5..9 because S was moved to the right axis, so only the line
// series' Y values 5 and 9 count toward it.
TEST_F(ChartApi, SeriesListAxesAndDates)
{
    call("Build");
    EXPECT_EQ(call("Lists"), QStringLiteral("chart True\nafter write 1\nList index out of bounds (1)\nList index out of bounds (-1)\n"
                                            "count 2\ndate True True\nleft 5..9\ngrid False 8421504\ncleared 0"));
}

// Build leaves one series. Adding the Gantt, bubble and pie series makes 4, and freeing the bubble
// series removes it from the chart, leaving 3.
TEST_F(ChartApi, CreatableKindsAndGanttThroughItsParentName)
{
    call("Build");
    EXPECT_EQ(call("Kinds"), QStringLiteral("gantt 0\nkinds 4\nfreed 3"));
}

TEST_F(ChartApi, FilesClipboardPrintAndPreviews)
{
    call("Build");
    QTemporaryDir dir;
    // The script appends file names straight onto Dir, so the path needs a trailing slash. The
    // only note is the one from the write into a folder that does not exist.
    EXPECT_EQ(call("Files", {Variant(dir.path() + u'/')}), QStringLiteral("unwritable"));
    QProcess py;
    // PIL reports the bitmap's format and size. ElementTree then parses the two metafiles and
    // prints each root tag, which shows they were written as SVG XML.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, xml.etree.ElementTree as E\nfrom PIL import Image\n"
                             "i = Image.open(sys.argv[1]); print(i.format, i.size)\n"
                             "for f in sys.argv[2:]: print(E.parse(f).getroot().tag)"),
              dir.filePath(QStringLiteral("chart.bmp")), dir.filePath(QStringLiteral("chart.wmf")), dir.filePath(QStringLiteral("chart.emf"))});
    py.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(py.readAll()).trimmed(),
              QStringLiteral("BMP (300, 200)\n{http://www.w3.org/2000/svg}svg\n{http://www.w3.org/2000/svg}svg"));
    // The clipboard copy carries both an image and SVG markup.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));

    // With printing sent to the temporary directory, Print writes print.log there, which must
    // report one page.
    Printing::setTestDirectory(dir.path());
    int previews = 0;
    // Counts Show events of widgets named ChartPreview and checks each has a parent widget. It
    // returns false so the events still reach their targets.
    struct Watch : QObject {
        int* n;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == u"ChartPreview") {
                ++*n;
                EXPECT_NE(static_cast<QWidget*>(o)->parentWidget(), nullptr); // owned by the form
            }
            return false;
        }
    } watch;
    watch.n = &previews;
    qApp->installEventFilter(&watch);
    EXPECT_EQ(call("Outputs"), QStringLiteral("shown"));
    // The filter is removed before watch and previews go out of scope. C.Preview and ChartPreview
    // each showed one window, which makes 2.
    qApp->removeEventFilter(&watch);
    Printing::setTestDirectory({});
    EXPECT_EQ(previews, 2);
    QFile log(dir.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\"pages\":1"));
}
