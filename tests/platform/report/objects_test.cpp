// Report objects beside memos: pictures, bar codes, shapes, check boxes,
// charts and gradients.

#include "report_fixtures.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// This returns Picture.PropData content: one byte holding 9, the length of the class name
// "TPngImage" that follows, then the PNG bytes, all as upper-case hex.
QString pngHex(const QSize& size, QColor color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // stored pictures carry their class name first
    return QString::fromLatin1((QByteArray("\x09TPngImage") + bytes).toHex().toUpper());
}

// The rectangle is taken inclusive of its right and bottom edges, as QRect reports them. A pixel
// counts as dark when its gray value is below 100.
int darkPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
}

// This paints the report onto a white image the size of the first prepared page.
QImage render(const TfrxReport& r)
{
    const QSizeF s = r.preparedPages()[0].size;
    QImage img(s.toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r.renderPage(p, 0, 1);
    return img;
}

// Three pictures are placed: an 8×8 PNG that decodes, a 12000×2 PNG refused for its size, and
// "ZZ01", which is not hex. All three still print as items.
TEST(ReportObjects, EmbeddedPicturesAndTheirLimits)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60,
        QStringLiteral("<TfrxPictureView Name=\"Pic\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"40\" Picture.PropData=\"%1\"/>"
                       "<TfrxPictureView Name=\"Huge\" Left=\"100\" Top=\"0\" Width=\"40\" Height=\"40\" Picture.PropData=\"%2\"/>"
                       "<TfrxPictureView Name=\"Junk\" Left=\"200\" Top=\"0\" Width=\"40\" Height=\"40\" Picture.PropData=\"ZZ01\"/>")
            .arg(pngHex(QSize(8, 8), Qt::black), pngHex(QSize(12000, 2), Qt::black))))));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    const auto& items = r.preparedPages()[0].items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].image.size(), QSize(8, 8));
    EXPECT_TRUE(items[1].image.isNull()) << "pictures beyond the size limit are not decoded";
    EXPECT_TRUE(items[2].image.isNull());
    const QImage page = render(r);
    const QPointF at = items[0].rect.topLeft();
    // The box is 40×40, or 1600 pixels, so more than 1000 dark pixels means the 8×8 picture covers
    // most of the box.
    EXPECT_GT(darkPixels(page, QRect(at.toPoint(), QSize(40, 40))), 1000) << "stretched over the object, keeping its aspect";
}

// The band runs once per Orders row. Each run prints Bar, Box and Chk in that order, as items[1]
// and items[2] show.
TEST(ReportObjects, BarcodesShapesAndCheckBoxes)
{
    Orders orders;
    auto ds = orders.dataSet();
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 60,
        QStringLiteral("<TfrxBarCodeView Name=\"Bar\" Left=\"0\" Top=\"0\" Width=\"150\" Height=\"50\" BarType=\"bcCode128\" Expression=\"'A-' + &lt;Orders.&#34;customer&#34;&gt;\"/>"
                       "<TfrxShapeView Name=\"Box\" Left=\"200\" Top=\"0\" Width=\"40\" Height=\"40\" Shape=\"skRectangle\" Fill.BackColor=\"0\"/>"
                       "<TfrxCheckBoxView Name=\"Chk\" Left=\"300\" Top=\"0\" Width=\"20\" Height=\"20\" DataSetName=\"Orders\" DataField=\"id\"/>"
                       "<TfrxChartView Name=\"Chart1\" Left=\"400\" Top=\"0\" Width=\"100\" Height=\"50\"/>"),
        QStringLiteral("DataSetName=\"Orders\"")))));
    r.addDataSet(ds.get());
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    const auto& items = r.preparedPages()[0].items;
    // the chart object is the chart layer's: with no class registered for it, it prints nothing
    ASSERT_EQ(items.size(), 18);
    // The expression joins "A-" with the first row's customer field.
    EXPECT_EQ(items[0].text, QStringLiteral("A-Adams"));
    EXPECT_TRUE(items[2].checked);
    const QImage page = render(r);
    const QRect bar = items[0].rect.toRect();
    const int dark = darkPixels(page, bar);
    // Between a quarter and three quarters of the bar code box must be dark.
    EXPECT_GT(dark, bar.width() * bar.height() / 4) << "bars are drawn";
    EXPECT_LT(dark, bar.width() * bar.height() * 3 / 4) << "with gaps between them";
    // Shrinking the box by 2 px on each side skips its edge, leaving 36×36 = 1296 pixels, of which
    // more than 1000 must be dark.
    EXPECT_GT(darkPixels(page, items[1].rect.toRect().adjusted(2, 2, -2, -2)), 1000) << "filled shape";
}

// EAN-13 text that is not digits gives no item at all, while the prepare still succeeds.
TEST(ReportObjects, BarcodeThatCannotBeEncodedPrintsNothing)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60,
        QStringLiteral("<TfrxBarCodeView Name=\"Bar\" Left=\"0\" Top=\"0\" Width=\"150\" Height=\"50\" BarType=\"bcCodeEAN13\" Text=\"not digits\"/>")))));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_TRUE(r.preparedPages()[0].items.isEmpty());
}

} // namespace

namespace {

// Page2's three rows print inside the title band at the subreport's position, and the summary
// follows below them.
TEST(ReportObjects, SubreportRunsItsPageInPlace)
{
    const QByteArray xml = reportXml(
        band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40,
             memo(QStringLiteral("B"), QStringLiteral("before"))
                 + QStringLiteral("<TfrxSubreport Name=\"Sub1\" Left=\"50\" Top=\"20\" Width=\"300\" Height=\"20\" Page=\"Page2\"/>"))
            + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 100, 20, memo(QStringLiteral("A"), QStringLiteral("after"))))
        .replace("</TfrxReport>", "<TfrxReportPage Name=\"Page2\">"
                                  "<TfrxMasterData Name=\"SubData\" Top=\"0\" Height=\"20\" RowCount=\"3\">"
                                  "<TfrxMemoView Name=\"SM\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"sub [Line#]\"/>"
                                  "</TfrxMasterData></TfrxReportPage></TfrxReport>");
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(xml));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    // A page used as a subreport is not printed as a page of its own.
    ASSERT_EQ(r.preparedPages().size(), 1) << "the subreport's page is not printed on its own";
    EXPECT_EQ(texts(r), (QStringList{QStringLiteral("before"), QStringLiteral("sub 1"), QStringLiteral("sub 2"), QStringLiteral("sub 3"), QStringLiteral("after")}));
    const auto& items = r.preparedPages()[0].items;
    // The margins are 10 mm each, about 37.8 px at 96/25.4 pixels per millimetre.
    const double left = 10 * 96 / 25.4, top = 10 * 96 / 25.4;
    // The first sub row takes the subreport's Left 50 and Top 20 within the title band.
    EXPECT_NEAR(items[1].rect.left(), left + 50, 0.01);
    EXPECT_NEAR(items[1].rect.top(), top + 20, 0.01);
    // Three rows of 20 take 60 px, so "after" lands at top + 20 + 60 and not at its written Top of
    // 100.
    EXPECT_NEAR(items[4].rect.top(), top + 20 + 60, 0.01) << "what follows starts below the subreport";
}

// North 2023 is 5 + 1.5 = 6.5, 2024 is 1, and its total is 7.5. South has only 2023 = 2, and its
// empty 2024 cell is left out. The grand total line is 8.5, 1 and 9.5.
TEST(ReportObjects, CrossTabWithTotals)
{
    TfrxDBDataset sales;
    sales.setUserName(QStringLiteral("Sales"));
    auto row = [](const char* region, int year, double amount) {
        return VariantArray{Variant(QString::fromLatin1(region)), Variant(year), Variant(amount)};
    };
    sales.setRows({QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")},
                  {row("North", 2023, 5), row("South", 2023, 2), row("North", 2024, 1), row("North", 2023, 1.5)});
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
        QStringLiteral("<TfrxDBCrossView Name=\"Cross1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" DataSetName=\"Sales\" "
                       "RowFields.Text=\"region&#13;&#10;\" ColumnFields.Text=\"year\" CellFields.Text=\"amount\"/>"))
        + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 100, 20, memo(QStringLiteral("A"), QStringLiteral("after"))))));
    r.addDataSet(&sales);
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    EXPECT_EQ(texts(r), (QStringList{QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("Grand Total"),
                                     QStringLiteral("North"), QStringLiteral("6.5"), QStringLiteral("1"), QStringLiteral("7.5"),
                                     QStringLiteral("South"), QStringLiteral("2"), QStringLiteral("2"),
                                     QStringLiteral("Grand Total"), QStringLiteral("8.5"), QStringLiteral("1"), QStringLiteral("9.5"),
                                     QStringLiteral("after")}));
    const auto& items = r.preparedPages()[0].items;
    // The table has four lines (header, North, South, Grand Total), so "after" sits 4 × 20 below
    // the top margin.
    EXPECT_NEAR(items.last().rect.top(), 10 * 96 / 25.4 + 4 * 20, 0.01) << "the band grows to hold the table";
}

// Nested rows and columns, several cell fields and each function: the
// texts of the prepared table in reading order (empty cells left out).
TEST(ReportObjects, CrossTabLevelsFunctionsAndTotals)
{
    // The third row's qty is an empty Variant, which the count function must skip.
    TfrxDBDataset sales;
    sales.setUserName(QStringLiteral("Sales"));
    auto row = [](const char* region, const char* city, int year, double amount, Variant qty) {
        return VariantArray{Variant(QString::fromLatin1(region)), Variant(QString::fromLatin1(city)), Variant(year),
                            Variant(amount), qty};
    };
    sales.setRows({QStringLiteral("region"), QStringLiteral("city"), QStringLiteral("year"), QStringLiteral("amount"),
                   QStringLiteral("qty")},
                  {row("North", "Oslo", 2023, 6, Variant(1)), row("North", "Bergen", 2023, 2, Variant(3)),
                   row("North", "Oslo", 2024, 1, Variant()), row("South", "Rome", 2023, 4, Variant(2))});
    const struct {
        const char* what;
        const char* attrs;
        const char* texts;
    } cases[] = {
        {"two row levels, sums with a total per region",
         "RowFields.Text=\"region&#13;&#10;city\" ColumnFields.Text=\"year\" CellFields.Text=\"amount\"",
         "2023|2024|Grand Total|North|Oslo|6|1|7|Bergen|2|2|Total|8|1|9|South|Rome|4|4|Total|4|4|Grand Total|12|1|13"},
        {"two column levels, maximum",
         "RowFields.Text=\"region\" ColumnFields.Text=\"year&#13;&#10;city\" CellFields.Text=\"amount\" "
         "CellFunctions.Text=\"cfMax\"",
         "2023|2024|Grand Total|Oslo|Bergen|Rome|Total|Oslo|Total|North|6|2|6|1|1|6|South|4|4|4|"
         "Grand Total|6|2|4|6|1|1|6"},
        {"two cell fields: average, and a count of the values given",
         "RowFields.Text=\"region\" ColumnFields.Text=\"year\" CellFields.Text=\"amount&#13;&#10;qty\" "
         "CellFunctions.Text=\"Average&#13;&#10;count\"",
         "2023|2024|Grand Total|amount|qty|amount|qty|amount|qty|North|4|2|1|0|3|2|South|4|1|4|1|"
         "Grand Total|4|3|1|0|3.25|3"},
        {"minimum", "RowFields=\"region\" ColumnFields=\"year\" CellFields=\"amount\" CellFunctions=\"min\"",
         "2023|2024|Grand Total|North|2|1|1|South|4|4|Grand Total|2|1|1"},
        {"no cell field counts records",
         "RowFields=\"region\" ColumnFields=\"year\"",
         "2023|2024|Grand Total|North|2|1|3|South|1|1|Grand Total|3|1|4"},
        {"an unknown row field prints nothing", "RowFields=\"nowhere\" ColumnFields=\"year\"", ""},
    };
    // The field lists are written both as .Text with CR LF between levels and as plain attributes.
    // The function names are written as cfMax, min, Average and count.
    for (const auto& c : cases) {
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
            QStringLiteral("<TfrxDBCrossView Name=\"Cross1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
                           "DataSetName=\"Sales\" %1/>").arg(QString::fromLatin1(c.attrs))))));
        r.addDataSet(&sales);
        ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
        // In the average case, North 2023 amount is (6 + 2) / 2 = 4 and its qty count is 2. The
        // 2024 qty count is 0 because that value is empty. The grand total amount is 13 / 4 =
        // 3.25.
        EXPECT_EQ(texts(r).join(u'|'), QString::fromLatin1(c.texts)) << c.what;
    }
}

// A group's header spans its lines and its total line; a grand total
// spans the header columns.
TEST(ReportObjects, CrossTabGroupHeadersSpanTheirLines)
{
    TfrxDBDataset sales;
    sales.setUserName(QStringLiteral("Sales"));
    auto row = [](const char* region, const char* city, int year) {
        return VariantArray{Variant(QString::fromLatin1(region)), Variant(QString::fromLatin1(city)), Variant(year)};
    };
    sales.setRows({QStringLiteral("region"), QStringLiteral("city"), QStringLiteral("year")},
                  {row("North", "Oslo", 2023), row("North", "Bergen", 2023), row("South", "Rome", 2024)});
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
        QStringLiteral("<TfrxDBCrossView Name=\"Cross1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
                       "DataSetName=\"Sales\" RowFields.Text=\"region&#13;&#10;city\" ColumnFields.Text=\"year\" "
                       "CellWidth=\"50\" CellHeight=\"10\"/>"))
        + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 100, 20, memo(QStringLiteral("A"), QStringLiteral("after"))))));
    r.addDataSet(&sales);
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    // at keeps the first rectangle seen for each text. "Grand Total" appears twice, so it is
    // collected into a separate list.
    QHash<QString, QRectF> at;
    QVector<QRectF> grandTotals;
    for (const auto& it : r.preparedPages()[0].items) {
        if (!at.contains(it.text)) at.insert(it.text, it.rect);
        if (it.text == u"Grand Total") grandTotals << it.rect;
    }
    const double left = 10 * 96 / 25.4, top = 10 * 96 / 25.4;
    // lines: header, Oslo, Bergen, Total (North), Rome, Total (South), Grand Total
    EXPECT_EQ(at[QStringLiteral("North")], QRectF(left, top + 10, 50, 30));
    EXPECT_EQ(at[QStringLiteral("Bergen")], QRectF(left + 50, top + 20, 50, 10));
    EXPECT_EQ(at[QStringLiteral("Total")], QRectF(left + 50, top + 30, 50, 10));
    // The column grand total sits after two header columns and two year columns: 4 × 50 = 200. The
    // row grand total spans both header columns (width 100) on the seventh line, at top + 60.
    EXPECT_EQ(grandTotals, (QVector<QRectF>{QRectF(left + 200, top, 50, 10), QRectF(left, top + 60, 100, 10)}));
    // Seven lines of 10 push "after" to top + 70.
    EXPECT_NEAR(at[QStringLiteral("after")].top(), top + 7 * 10, 0.01) << "the band grows to hold the table";
}

} // namespace

namespace {

TEST(ReportObjects, RichTextFromRtfOrPlainText)
{
    QTemporaryDir dir;
    // The RTF goes into RichEdit.PropData as plain hex, without the class-name prefix pictures
    // carry.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain and {\\b bold} words\\par}";
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60,
        QStringLiteral("<TfrxRichView Name=\"Rich1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"30\" RichEdit.PropData=\"%1\"/>"
                       "<TfrxRichView Name=\"Rich2\" Left=\"0\" Top=\"30\" Width=\"300\" Height=\"30\" Text=\"Sum [1 + 2]\"/>")
            .arg(QString::fromLatin1(rtf.toHex()))))));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    // The first rich view prints its RTF as plain text with the bold run joined in. The second
    // evaluates its bracket expression, 1 + 2, into "Sum 3".
    EXPECT_EQ(texts(r), (QStringList{QStringLiteral("Plain and bold words"), QStringLiteral("Sum 3")}));
    const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString text = pdfText(pdf);
    // Both texts must also reach the exported PDF's text.
    EXPECT_TRUE(text.contains(QLatin1String("Plain and bold words")) && text.contains(QLatin1String("Sum 3"))) << text.toStdString();
}

} // namespace
