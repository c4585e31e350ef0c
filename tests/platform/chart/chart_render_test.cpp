// The chart drawn through the view module: every kind leaves its colour
// where its values put it, null points leave a gap, and the outputs (BMP,
// SVG, clipboard, print, preview, the report's chart object) carry the
// drawing.

#include "platform/chart/ChartModel.h"
#include "platform/chart/ChartOutput.h"
#include "platform/chart/ReportChart.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace kestro;
using namespace kestro::chart;

namespace {

// TColor keeps red in the low byte, so 0xFF0000 is pure blue; toQColor converts it for comparison.
constexpr int kBlue = 0xFF0000; // TColor: 0x00BBGGRR

bool near(QRgb a, QColor b, int tolerance = 40)
{
    // The sum of channel differences, at most 40 by default, lets antialiased edge pixels close to
    // the colour count; alpha is ignored.
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Pixels of `color` within `area` (whole image when empty).
int count(const QImage& img, QColor color, QRect area = {})
{
    // The default QRect is null and stands for the whole image.
    if (area.isNull()) area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += near(img.pixel(x, y), color);
    return n;
}

// Columns (x) holding the colour, first and last; -1 when none.
std::pair<int, int> columnsOf(const QImage& img, QColor color)
{
    // The scan goes column by column and stops at the first match in each column, so last ends as
    // the rightmost column with any matching pixel.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (near(img.pixel(x, y), color)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

QString python(const QString& code, const QStringList& args = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    p.waitForFinished(60000);
    // Standard output and standard error are joined so that a failing script's traceback shows in
    // the mismatch message.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

struct Chart {
    ChartModel model;
    // Declared after model, so the series are destroyed before the model that lists them.
    std::vector<std::unique_ptr<Series>> series;
    Series* add(Kind kind, int color = kBlue)
    {
        Series* s = series.emplace_back(std::make_unique<Series>(kind)).get();
        // The colour is set before addSeries, so the model's automatic palette choice leaves it
        // alone.
        s->color = color;
        model.addSeries(s);
        return s;
    }
    QImage image(QSize size = QSize(400, 300))
    {
        QString error;
        // chartImage reports failure as a null image with the reason in error, which the EXPECT
        // prints.
        QImage img = chartImage(model, size, &error);
        EXPECT_FALSE(img.isNull()) << error.toStdString();
        return img;
    }
};

} // namespace

TEST(ChartRender, EveryKindDrawsItsValuesInItsColour)
{
    struct Case {
        Kind kind;
        const char* what;
        std::function<void(Series&)> fill;
        int minPixels;
    };
    // The minimum pixel counts follow what each kind draws: filled kinds such as area, bar, pie,
    // Gantt and shape cover thousands of pixels, lines and markers far fewer. Pie points get kBlue
    // explicitly because pie points otherwise take palette colours.
    const Case cases[] = {
        {Kind::Line, "TLineSeries", [](Series& s) { s.addY(1); s.addY(5); s.addY(2); }, 200},
        {Kind::FastLine, "TFastLineSeries", [](Series& s) { s.addY(1); s.addY(5); s.addY(2); }, 100},
        {Kind::Area, "TAreaSeries", [](Series& s) { s.addY(3); s.addY(5); s.addY(4); }, 5000},
        {Kind::Bar, "TBarSeries", [](Series& s) { s.addY(3); s.addY(5); }, 3000},
        {Kind::HorizBar, "THorizBarSeries", [](Series& s) { s.addX(3); s.addX(5); }, 3000},
        {Kind::Point, "TPointSeries", [](Series& s) { s.pointer.size = 6; s.addXY(1, 1); s.addXY(2, 3); }, 40},
        {Kind::Pie, "TPieSeries", [](Series& s) { s.addY(3, {}, kBlue); s.addY(1, {}, kBlue); }, 5000},
        {Kind::HorizLine, "THorizLineSeries", [](Series& s) { s.addXY(1, 0); s.addXY(5, 1); s.addXY(2, 2); }, 200},
        {Kind::HorizArea, "THorizAreaSeries", [](Series& s) { s.addXY(3, 0); s.addXY(5, 1); s.addXY(4, 2); }, 5000},
        {Kind::Gantt, "TGanttSeries", [](Series& s) { s.addGantt(1, 5, 0); s.addGantt(2, 6, 1); }, 2000},
        {Kind::Bubble, "TBubbleSeries", [](Series& s) { s.addBubble(1, 1, 1); s.addBubble(3, 3, 0.5); }, 1000},
        {Kind::Arrow, "TArrowSeries", [](Series& s) { s.addXY(0, 0); s.addXY(4, 4); }, 100},
        {Kind::Shape, "TChartShape", [](Series& s) { s.addXY(0, 0); s.addXY(4, 4); s.addXY(10, 10); }, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart;
        chart.model.legendVisible = false;
        Series* s = chart.add(c.kind);
        // The legend is off and the empty series draws no blue, so the later count comes only from
        // the values.
        EXPECT_EQ(count(chart.image(), toQColor(kBlue)), 0);
        c.fill(*s);
        EXPECT_GE(count(chart.image(), toQColor(kBlue)), c.minPixels);
    }
}

TEST(ChartRender, TallerBarsReachHigherAndNullPointsLeaveAGap)
{
    Chart chart;
    chart.model.legendVisible = false;
    Series* bars = chart.add(Kind::Bar);
    bars->addY(1);
    bars->addY(4);
    const QImage img = chart.image();
    // topOf gives the first row from the top with blue between fromX and toX (exclusive), or -1
    // when there is none.
    auto topOf = [&](int fromX, int toX) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = fromX; x < toX; ++x)
                if (near(img.pixel(x, y), toQColor(kBlue))) return y;
        return -1;
    };
    const auto [first, last] = columnsOf(img, toQColor(kBlue));
    ASSERT_GE(first, 0);
    // Splitting the blue span at its middle separates the bar of value 1 from the bar of value 4;
    // the taller bar's top must lie more than 50 rows higher, which means a smaller y.
    const int middle = (first + last) / 2;
    EXPECT_GT(topOf(first, middle), topOf(middle, last + 1) + 50);

    Chart lines;
    lines.model.legendVisible = false;
    Series* line = lines.add(Kind::Line);
    // Three points, two nulls and three more put the gap between index 2 and index 5; gap resets
    // at every column with blue, so longest is the widest empty stretch, which must exceed a
    // quarter of the drawn span.
    for (int i = 0; i < 3; ++i) line->addY(1);
    line->addNull(1);
    line->addNull(1);
    for (int i = 0; i < 3; ++i) line->addY(1);
    const QImage drawn = lines.image();
    const auto [from, to] = columnsOf(drawn, toQColor(kBlue));
    int gap = 0, longest = 0;
    for (int x = from; x <= to; ++x) {
        gap = count(drawn, toQColor(kBlue), QRect(x, 0, 1, drawn.height())) ? 0 : gap + 1;
        longest = std::max(longest, gap);
    }
    EXPECT_GT(longest, (to - from) / 4);
}

TEST(ChartRender, FilesAndClipboardCarryTheChart)
{
    QTemporaryDir dir;
    Chart chart;
    // The ampersand and angle brackets check that the SVG title is written escaped: parsing must
    // give the text back as set.
    chart.model.title = QStringLiteral("Sales & <costs>");
    chart.add(Kind::Bar)->addY(3);

    const QString bmp = dir.filePath(QStringLiteral("chart.bmp"));
    // An empty string means success; PIL reads the file back to check its format and its exact
    // size.
    EXPECT_EQ(saveBitmap(chart.model, QSize(321, 123), bmp), QString());
    EXPECT_EQ(python(QStringLiteral("import sys; from PIL import Image; i = Image.open(sys.argv[1]); print(i.format, i.size[0], i.size[1])"), {bmp}).toStdString(),
              "BMP 321 123");

    // the metafile members write SVG under the name they are given
    const QString svg = dir.filePath(QStringLiteral("chart.emf"));
    // The .emf name still gets SVG content, checked by parsing: the root is svg, the title
    // matches, and there are more than 20 elements.
    EXPECT_EQ(saveSvg(chart.model, QSize(300, 200), svg), QString());
    EXPECT_EQ(python(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                    "r = E.parse(sys.argv[1]).getroot()\n"
                                    "ns = '{http://www.w3.org/2000/svg}'\n"
                                    "print(r.tag == ns + 'svg', r.find(ns + 'title').text, len(list(r.iter())) > 20)"),
                     {svg}).toStdString(),
              "True Sales & <costs> True");

    // A missing directory comes back as a non-empty error string, not an exception.
    EXPECT_NE(saveBitmap(chart.model, QSize(10, 10), dir.filePath(QStringLiteral("missing/x.bmp"))), QString());

    // With false only the image goes on the clipboard; with true an SVG copy is added, and the
    // image still carries the blue bar.
    EXPECT_EQ(copyToClipboard(chart.model, QSize(200, 100), false), QString());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(200, 100));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_EQ(copyToClipboard(chart.model, QSize(200, 100), true), QString());
    data = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    EXPECT_GT(count(qvariant_cast<QImage>(data->imageData()), toQColor(kBlue)), 100);
}

TEST(ChartRender, PrintGoesThroughThePrintingSeamAndPreviewShowsThePicture)
{
    QTemporaryDir dir;
    // The test directory receives print.log, which must record one page; it is cleared afterwards
    // so later tests print normally.
    Printing::setTestDirectory(dir.path());
    Chart chart;
    chart.add(Kind::Bar)->addY(2);
    EXPECT_EQ(printChart(chart.model, QSize(400, 300), QStringLiteral("Chart")), QString());
    QFile log(dir.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\"pages\":1"));
    Printing::setTestDirectory({});

    Ui::setLogForTests(dir.filePath(QStringLiteral("ui.log")), {});
    QImage shown;
    // Watch copies the pixmap of the QLabel named page when the widget named ChartPreview is
    // shown; returning false lets every event through unchanged.
    struct Watch : QObject {
        QImage* out;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == u"ChartPreview")
                if (auto* page = o->findChild<QLabel*>(QStringLiteral("page"))) *out = page->pixmap().toImage();
            return false;
        }
    } watch;
    watch.out = &shown;
    qApp->installEventFilter(&watch);
    previewChart(chart.model, QSize(300, 200), nullptr); // returns at once when boxes are logged
    qApp->removeEventFilter(&watch);
    Ui::setLogForTests({}, {});
    // The preview picture has exactly the requested size and shows the bar.
    EXPECT_EQ(shown.size(), QSize(300, 200));
    EXPECT_GT(count(shown, toQColor(kBlue)), 1000);
}

TEST(ChartRender, ReportChartObjectDrawsItsSeriesIntoThePdf)
{
    // The chart view object is installed before the report is loaded.
    installReportChart();
    QTemporaryDir dir;
    // a stored chart naming a line series, then the series item's fixed values
    const QByteArray stored = QByteArray("TPF0\x06TChart\x05Chart1\x0bTLineSeries\x07Series1").toHex().toUpper();
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Left="0" Top="20" Width="718" Height="400">
      <TfrxChartView Name="Chart1" Left="10" Top="10" Width="600" Height="360" Chart=")" + stored + R"(">
        <SeriesData>
          <TfrxSeriesItem XSource="a;b;c;d" YSource="1;4;2;5"/>
        </SeriesData>
      </TfrxChartView>
      <TfrxChartView Name="Unread" Left="620" Top="10" Width="90" Height="90"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";
    report::TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(xml)) << r.errorText().toStdString();
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf)) << r.errorText().toStdString();

    // pdftoppm renders the page at 96 dpi to page.png, where -singlefile drops the page number
    // from the name.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // the line in the first palette colour, within the object's place
    const int inChart = count(page, toQColor(paletteColor(0)), QRect(30, 50, 620, 380));
    // More than 300 pixels of the first palette colour must fall inside the rectangle of the first
    // chart object.
    EXPECT_GT(inChart, 300);
    // the object without series is the framed box with its name
    const QString text = [&] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }();
    // The object without a Chart attribute prints its name; the one with a series is drawn as a
    // chart, so its name does not appear.
    EXPECT_TRUE(text.contains(QStringLiteral("Unread")));
    EXPECT_FALSE(text.contains(QStringLiteral("Chart1")));
}
