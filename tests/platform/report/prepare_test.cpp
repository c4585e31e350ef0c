// Preparing: bands over data, groups, totals, page breaks, page numbers,
// variables, display formats.

#include "report_fixtures.h"

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// No SetUp here: each test builds its own layout and calls load, then prepare.
struct Prepare : ::testing::Test {
    Orders orders;
    std::unique_ptr<TfrxDBDataset> ds = orders.dataSet();
    TfrxReport report;
    void load(const QByteArray& xml)
    {
        ASSERT_TRUE(report.LoadFromText(xml)) << report.errorText().toStdString();
        // The Orders rows used below are Adams 10.5, Adams 4.5, Baker 7, Clark 1, Clark 2, Clark
        // 3.
        report.addDataSet(ds.get());
    }
    void prepare()
    {
        ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    }
};

TEST_F(Prepare, BandsPrintInOrderOverTheRows)
{
    load(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 0, 30, memo(QStringLiteral("T"), QStringLiteral("Orders list")))
                   + band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PH"), 40, 20, memo(QStringLiteral("H"), QStringLiteral("Customer")))
                   + band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 80, 20,
                          memo(QStringLiteral("C"), QStringLiteral("[Line#]. [Orders.\"customer\"]")), QStringLiteral("DataSetName=\"Orders\""))
                   + band(QStringLiteral("TfrxFooter"), QStringLiteral("F"), 120, 20, memo(QStringLiteral("E"), QStringLiteral("End of list")))));
    prepare();
    // The title comes first, then the page header, six rows numbered by [Line#], and the footer
    // once after the last row.
    EXPECT_EQ(texts(report), (QStringList{QStringLiteral("Orders list"), QStringLiteral("Customer"), QStringLiteral("1. Adams"),
                                          QStringLiteral("2. Adams"), QStringLiteral("3. Baker"), QStringLiteral("4. Clark"),
                                          QStringLiteral("5. Clark"), QStringLiteral("6. Clark"), QStringLiteral("End of list")}));
    // rows stack down the page from the top margin
    const auto& items = report.preparedPages()[0].items;
    // The top margin is 10 mm at 96 px per inch: 10 * 96 / 25.4 = 37.80 px, where the title
    // starts.
    EXPECT_NEAR(items[0].rect.top(), 10 * 96 / 25.4, 0.01);
    // items[2] and items[3] are the first two rows, one 20 px band apart.
    EXPECT_NEAR(items[3].rect.top() - items[2].rect.top(), 20, 0.01);
    // a second preparation walks the kept rows again
    prepare();
    // Still 9 and not 18: a plain PrepareReport replaces the pages it made before.
    EXPECT_EQ(texts(report).size(), 9);
}

TEST_F(Prepare, GroupsWithTotals)
{
    // The condition is the customer field, so a new group header prints each time the customer
    // changes.
    load(reportXml(
        band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GH"), 0, 20, memo(QStringLiteral("G"), QStringLiteral("== [Orders.\"customer\"]")),
             QStringLiteral("Condition=\"Orders.&#34;customer&#34;\""))
        + band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 30, 20, memo(QStringLiteral("A"), QStringLiteral("[Orders.\"amount\"]")),
               QStringLiteral("DataSetName=\"Orders\""))
        + band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GF"), 60, 20,
               memo(QStringLiteral("S"), QStringLiteral("sum [SUM(<Orders.\"amount\">, MasterData1)] n [COUNT(MasterData1)] max [MAX(<Orders.\"amount\">,MasterData1)]")))
        + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("RS"), 90, 20,
               memo(QStringLiteral("R"), QStringLiteral("all [SUM(<Orders.\"amount\">, MasterData1)] avg [AVG(<Orders.\"amount\">, MasterData1)] min [MIN(<Orders.\"amount\">, MasterData1)] [Min(3, 2)]")))));
    prepare();
    // Group footers total only their own group: Adams 10.5 + 4.5 = 15 over 2 rows, Baker 7, Clark
    // 1 + 2 + 3 = 6. The summary covers all rows: 28, an average of 28 / 6 shown with 15
    // significant digits, a minimum of 1; Min(3, 2) is a plain function and gives 2.
    EXPECT_EQ(texts(report),
              (QStringList{QStringLiteral("== Adams"), QStringLiteral("10.5"), QStringLiteral("4.5"), QStringLiteral("sum 15 n 2 max 10.5"),
                           QStringLiteral("== Baker"), QStringLiteral("7"), QStringLiteral("sum 7 n 1 max 7"),
                           QStringLiteral("== Clark"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("sum 6 n 3 max 3"),
                           QStringLiteral("all 28 avg 4.66666666666667 min 1 2")}));
}

TEST_F(Prepare, PageBreaksMoveWholeBandsAndNumberPages)
{
    // 60 rows of 40 px: about 26 fit on an A4 page between header and footer
    load(reportXml(band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PH"), 0, 20, memo(QStringLiteral("H"), QStringLiteral("Header")))
                   + band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 30, 40,
                          memo(QStringLiteral("R"), QStringLiteral("Row [Line#]"), 0, 0, 200, 40), QStringLiteral("RowCount=\"60\""))
                   + band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PF"), 100, 20,
                          memo(QStringLiteral("P"), QStringLiteral("Page [Page#] of [TotalPages#]")))));
    prepare();
    const auto& pages = report.preparedPages();
    ASSERT_EQ(pages.size(), 3);
    // The lowest point a row may reach: page height less the 10 mm bottom margin (37.80 px) and
    // the 20 px page footer.
    const double bottom = pages[0].size.height() - 10 * 96 / 25.4 - 20;
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList t = texts(report, p);
        EXPECT_EQ(t.first(), QStringLiteral("Header"));
        // [TotalPages#] already reads 3 on the first page.
        EXPECT_EQ(t.last(), QStringLiteral("Page %1 of 3").arg(p + 1));
        for (const auto& it : pages[p].items)
            if (it.text.startsWith(QLatin1String("Row "))) {
                ++rows;
                EXPECT_LE(it.rect.bottom(), bottom + 0.01) << "a band is never cut by the footer";
            }
    }
    EXPECT_EQ(rows, 60);
    // The last page holds the header, k rows and the footer, so k is its size less 2 and its first
    // row is 60 - k + 1, i.e. 60 - (size - 3); with 8 rows, size 10, that is Row 53.
    EXPECT_EQ(texts(report, 2)[1], QStringLiteral("Row %1").arg(60 - (texts(report, 2).size() - 3)));
}

TEST_F(Prepare, StretchedMemoGrowsItsBandAndShiftsWhatIsBelow)
{
    // Eighty words can't fit one 18 px line at 150 px width, so the memo has to grow.
    const QString longText = QStringLiteral("word ").repeated(80);
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                        memo(QStringLiteral("Long"), longText, 0, 0, 150, 18, QStringLiteral("StretchMode=\"smActualHeight\""))
                            + memo(QStringLiteral("Below"), QStringLiteral("below"), 0, 18, 150, 18),
                        QStringLiteral("RowCount=\"2\" Stretched=\"True\""))));
    prepare();
    const auto& items = report.preparedPages()[0].items;
    // Two objects times two rows.
    ASSERT_EQ(items.size(), 4);
    // The first row's long memo, stretched well past its 18 px.
    EXPECT_GT(items[0].rect.height(), 100);
    EXPECT_NEAR(items[1].rect.top(), items[0].rect.bottom(), 0.5) << "the object below moves down";
    EXPECT_NEAR(items[2].rect.top(), items[1].rect.bottom(), 0.5) << "the next row starts below the stretched band";
}

// Each printed object keeps its own stretch mode: one without a name, or
// one whose name another object shares, is not looked up by that name.
TEST_F(Prepare, MaxHeightReachesTheBandsBottomForEachObjectByItself)
{
    const QString longText = QStringLiteral("word ").repeated(80);
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                        memo(QStringLiteral("Long"), longText, 0, 0, 150, 18, QStringLiteral("StretchMode=\"smActualHeight\""))
                            + QStringLiteral("<TfrxMemoView Left=\"200\" Top=\"0\" Width=\"90\" Height=\"18\" Text=\"unnamed\" "
                                             "StretchMode=\"smMaxHeight\"/>")
                            + memo(QStringLiteral("Twin"), QStringLiteral("max"), 300, 0, 90, 18, QStringLiteral("StretchMode=\"smMaxHeight\""))
                            + memo(QStringLiteral("Twin"), QStringLiteral("fixed"), 400, 0, 90, 18),
                        QStringLiteral("RowCount=\"1\" Stretched=\"True\""))));
    prepare();
    const auto& items = report.preparedPages()[0].items;
    ASSERT_EQ(items.size(), 4);
    const double bottom = items[0].rect.bottom();
    ASSERT_GT(bottom, 100);
    EXPECT_NEAR(items[1].rect.bottom(), bottom, 0.5) << "the unnamed one";
    EXPECT_NEAR(items[2].rect.bottom(), bottom, 0.5) << "the first twin";
    // Sharing a name with a max-height object doesn't give it that mode.
    EXPECT_NEAR(items[3].rect.height(), 18, 0.5) << "the second twin keeps its height";
}

TEST_F(Prepare, StartNewPageAndAppending)
{
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20, memo(QStringLiteral("C"), QStringLiteral("[Orders.\"customer\"] p[Page#]")),
                        QStringLiteral("DataSetName=\"Orders\" StartNewPage=\"True\""))));
    prepare();
    EXPECT_EQ(report.preparedPages().size(), 6) << "every row after the first starts a page";
    int progress = 0;
    report.onProgress = [&](int n) { progress = n; };
    // Passing false appends to the pages already prepared, and page numbers go on from there.
    ASSERT_TRUE(report.PrepareReport(false));
    EXPECT_EQ(report.preparedPages().size(), 12) << "PrepareReport(False) appends";
    EXPECT_EQ(texts(report, 11), QStringList{QStringLiteral("Clark p12")});
    // The last progress value is 6 although the run ended on page 12.
    EXPECT_EQ(progress, 6);
}

TEST_F(Prepare, VariablesAreExpressionsAndCategoriesAreKept)
{
    // The Greeting value is an expression, here a string literal; [[X]] prints a literal [X], and
    // an unclosed [Missing stays as text. The item " Texts" with a leading space and no value is
    // kept as a category.
    load(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, memo(QStringLiteral("M"), QStringLiteral("[Greeting] [Twice] [[X]] [Missing"))),
                   {}, QStringLiteral("<Variables><item Name=\" Texts\"/><item Name=\"Greeting\" Value=\"'Hello'\"/></Variables>")));
    // The value is evaluated as an expression: 2 * 21 prints 42.
    report.setVariable(QStringLiteral("Twice"), QStringLiteral("2 * 21"));
    // Loaded items come first, in file order, then the one added in code.
    EXPECT_EQ(report.variableNames(), (QStringList{QStringLiteral(" Texts"), QStringLiteral("Greeting"), QStringLiteral("Twice")}));
    prepare();
    EXPECT_EQ(texts(report), QStringList{QStringLiteral("Hello 42 [X] [Missing")});
    // Clearing removes categories as well.
    report.clearVariables();
    EXPECT_TRUE(report.variableNames().isEmpty());
}

TEST_F(Prepare, DisplayFormats)
{
    struct Case { const char* attrs; const char* expr; const char* want; };
    // Traces: %2.2f gives 1234.50; a decimal separator of , gives 1234,50; #,##0.00 adds thousands
    // grouping; in dd.mm.yyyy mm is the month, so 2024-03-07 gives 07.03.2024; with No,Yes the
    // true value takes the second word.
    const Case cases[] = {
        {"DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\"", "1234.5", "1234.50"},
        {"DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\" DisplayFormat.DecimalSeparator=\",\"", "1234.5", "1234,50"},
        {"DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\"", "1234.5", "1,234.50"},
        {"DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"dd.mm.yyyy\"", "'2024-03-07'", "07.03.2024"},
        {"DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy/mm\"", "EncodeDate(2023, 12, 1)", "2023/12"},
        {"HideZeros=\"True\"", "0", ""},
        {"", "0", "0"},
        {"DisplayFormat.Kind=\"fkBoolean\" DisplayFormat.FormatStr=\"No,Yes\"", "True", "Yes"},
    };
    for (const Case& c : cases) {
        // A fresh report per case, so format attributes can't carry over from an earlier case.
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
                                                  memo(QStringLiteral("M"), QStringLiteral("[%1]").arg(QString::fromLatin1(c.expr)), 0, 0, 300, 18,
                                                       QString::fromLatin1(c.attrs))))));
        ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
        // value(0) gives an empty string when nothing printed, so the HideZeros case passes
        // whether the memo prints empty or not at all.
        EXPECT_EQ(texts(r).value(0), QString::fromUtf8(c.want)) << c.attrs;
    }
}

TEST_F(Prepare, SuppressRepeatedAndDataField)
{
    // No Text: the memo shows the customer field itself, and SuppressRepeated prints it only when
    // it differs from the row before, giving three texts for six rows.
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                        QStringLiteral("<TfrxMemoView Name=\"C\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18\" DataSetName=\"Orders\" DataField=\"customer\" SuppressRepeated=\"True\"/>"),
                        QStringLiteral("DataSetName=\"Orders\""))));
    prepare();
    EXPECT_EQ(texts(report), (QStringList{QStringLiteral("Adams"), QStringLiteral("Baker"), QStringLiteral("Clark")}));
}

TEST_F(Prepare, DottedColumnNamesInTextAndExpressions)
{
    // The column name holds a dot, so it is quoted to keep it from being split at the dot; Copy
    // from 1 for 4 takes the year.
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                        memo(QStringLiteral("D"), QStringLiteral("[Orders.\"orders.date\"]|[Copy(<Orders.\"orders.date\">, 1, 4)]")),
                        QStringLiteral("DataSetName=\"Orders\""))));
    prepare();
    EXPECT_EQ(texts(report).first(), QStringLiteral("2024-01-05|2024"));
}

TEST_F(Prepare, ExpressionErrorsNameTheObject)
{
    // The Orders dataset has no such column, so preparing fails and the message must name both the
    // memo and the field.
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20, memo(QStringLiteral("Bad"), QStringLiteral("[Orders.\"nosuch\"]")),
                        QStringLiteral("DataSetName=\"Orders\""))));
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_TRUE(report.errorText().contains(QLatin1String("Bad"))) << report.errorText().toStdString();
    EXPECT_TRUE(report.errorText().contains(QLatin1String("nosuch"))) << report.errorText().toStdString();
}

TEST_F(Prepare, DetailRowsUnderEachMaster)
{
    auto detail = std::make_unique<TfrxDBDataset>();
    detail->setUserName(QStringLiteral("Lines"));
    // A second dataset with one column and two rows; it is added before the layout is loaded,
    // unlike Orders.
    detail->setRows({QStringLiteral("item")}, {{Variant(QStringLiteral("x"))}, {Variant(QStringLiteral("y"))}});
    report.addDataSet(detail.get());
    load(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20, memo(QStringLiteral("M"), QStringLiteral("[Orders.\"id\"]")),
                        QStringLiteral("DataSetName=\"Orders\""))
                   + band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 30, 20, memo(QStringLiteral("D"), QStringLiteral("- [Lines.\"item\"]")),
                          QStringLiteral("DataSetName=\"Lines\""))));
    prepare();
    const QStringList t = texts(report);
    // No relation ties Lines to Orders, so each of the six masters prints both detail rows: 6 * (1
    // + 2) = 18.
    ASSERT_EQ(t.size(), 18);
    EXPECT_EQ(t.mid(0, 6), (QStringList{QStringLiteral("1"), QStringLiteral("- x"), QStringLiteral("- y"), QStringLiteral("2"), QStringLiteral("- x"), QStringLiteral("- y")}));
}

} // namespace

namespace {

TEST(PrepareColumns, RowsRunDownTwoColumnsThenTheSummarySpansThePage)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 100,
                                              memo(QStringLiteral("R"), QStringLiteral("Row [Line#]"), 0, 0, 200, 18), QStringLiteral("RowCount=\"12\""))
                                         + band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 200, 20, memo(QStringLiteral("E"), QStringLiteral("End"))))
                                   .replace("PaperSize=\"9\"", "PaperSize=\"9\" Columns=\"2\" ColumnWidth=\"95\"")));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    ASSERT_EQ(r.preparedPages().size(), 1);
    const auto& items = r.preparedPages()[0].items;
    // Twelve rows and the summary.
    ASSERT_EQ(items.size(), 13);
    // 10 mm is 37.80 px; the second column starts 95 mm (359.06 px) further, at 396.85 px.
    const double left = 10 * 96 / 25.4, second = left + 95 * 96 / 25.4;
    int inFirst = 0;
    for (int i = 0; i < 12; ++i) {
        if (std::abs(items[i].rect.left() - left) < 0.01) ++inFirst;
        else EXPECT_NEAR(items[i].rect.left(), second, 0.01) << i;
    }
    EXPECT_EQ(inFirst, 10) << "ten bands of 100 px fill the first column";
    EXPECT_NEAR(items[10].rect.top(), items[0].rect.top(), 0.01) << "the second column starts at the top";
    EXPECT_EQ(items[12].text, QStringLiteral("End"));
    EXPECT_NEAR(items[12].rect.left(), left, 0.01);
    // The summary starts under the tenth row of the first column, the longer one.
    EXPECT_NEAR(items[12].rect.top(), items[9].rect.top() + 100, 0.01) << "below the longest column";
}

TEST(PrepareColumns, MirrorModeAndMirroredMargins)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                                              memo(QStringLiteral("R"), QStringLiteral("x"), 0, 0, 100, 18), QStringLiteral("RowCount=\"2\" StartNewPage=\"True\"")))
                                   .replace("LeftMargin=\"10\" RightMargin=\"10\"", "LeftMargin=\"30\" RightMargin=\"10\" MirrorMargins=\"True\"")));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.preparedPages().size(), 2);
    // Page 1 takes the 30 mm left margin: 113.39 px.
    EXPECT_NEAR(r.preparedPages()[0].items[0].rect.left(), 30 * 96 / 25.4, 0.01);
    EXPECT_NEAR(r.preparedPages()[1].items[0].rect.left(), 10 * 96 / 25.4, 0.01) << "even pages swap the margins";
    // With horizontal mirroring the row's right edge sits 30 mm from the page's right edge.
    r.model().child(QStringLiteral("TfrxReportPage"))->set(QStringLiteral("MirrorMode"), QStringLiteral("[mmHorizontal]"));
    ASSERT_TRUE(r.PrepareReport());
    const auto& page = r.preparedPages()[0];
    EXPECT_NEAR(page.items[0].rect.right(), page.size.width() - 30 * 96 / 25.4, 0.01);
}

} // namespace

#include "platform/core/Format.h"

namespace {

TEST(PrepareSystemTexts, DateTimeAndLiteralBrackets)
{
    TfrxReport r;
    // Built-in names are matched without regard to case, as [PAGE#] gives 1, while [[Page#]]
    // prints literally.
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
        QStringLiteral("<TfrxSysMemoView Name=\"D\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"[DATE]|[[Page#]]|[PAGE#]\"/>"
                       "<TfrxSysMemoView Name=\"T\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"18\" Text=\"[Time]\" "
                       "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"hh\"/>")))));
    // The hour may change during preparing, so the time text may match the hour before or the hour
    // after.
    const TDateTime before = Now();
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    const TDateTime after = Now();
    const QStringList t = texts(r);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], DateToStr(Date()) + QStringLiteral("|[Page#]|1"));
    EXPECT_TRUE(t[1] == FormatDateTime(QStringLiteral("hh"), before) || t[1] == FormatDateTime(QStringLiteral("hh"), after)) << t[1].toStdString();
}

} // namespace

namespace {

TEST(PrepareMemoLook, AutoWidthAlignmentFramesAndFills)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60,
        memo(QStringLiteral("Short"), QStringLiteral("ab"), 0, 0, 300, 18, QStringLiteral("AutoWidth=\"True\""))
            + memo(QStringLiteral("Long"), QStringLiteral("a much longer text"), 0, 20, 10, 18, QStringLiteral("AutoWidth=\"True\""))
            + memo(QStringLiteral("Block"), QStringLiteral("x"), 0, 40, 100, 18,
                   QStringLiteral("HAlign=\"haBlock\" VAlign=\"vaCenter\" Frame.Typ=\"9\" Frame.Width=\"2\" Frame.Color=\"255\" Fill.BackColor=\"$00FF0000\" Font.Color=\"clRed\""))))));
    ASSERT_TRUE(r.PrepareReport());
    const auto& items = r.preparedPages()[0].items;
    ASSERT_EQ(items.size(), 3);
    // AutoWidth shrinks the 300 px memo to fit "ab" and widens the 10 px one to fit its longer
    // text.
    EXPECT_LT(items[0].rect.width(), 40) << "shrinks to its text";
    EXPECT_GT(items[1].rect.width(), 80) << "grows to its text";
    // haBlock is stored as 3 and vaCenter as 2.
    EXPECT_EQ(items[2].hAlign, 3);
    EXPECT_EQ(items[2].vAlign, 2);
    EXPECT_EQ(items[2].frameTyp, 9);
    EXPECT_EQ(items[2].frameWidth, 2);
    // Read as BGR, 255 is red and $00FF0000 is blue; clRed is a named red.
    EXPECT_EQ(items[2].frameColor, QColor(255, 0, 0)) << "colours are BGR";
    EXPECT_EQ(items[2].fill, QColor(0, 0, 255));
    EXPECT_EQ(items[2].color, QColor(255, 0, 0));
}

} // namespace

namespace {

TEST(PrepareBands, ChildBandsFollowAndOverlaysCoverEveryPage)
{
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20, memo(QStringLiteral("R"), QStringLiteral("row [Line#]")),
             QStringLiteral("RowCount=\"2\" Child=\"Child1\" StartNewPage=\"True\""))
        + band(QStringLiteral("TfrxChild"), QStringLiteral("Child1"), 40, 20, memo(QStringLiteral("C"), QStringLiteral("child of [Line#]")))
        + band(QStringLiteral("TfrxOverlay"), QStringLiteral("Ov"), 300, 20, memo(QStringLiteral("O"), QStringLiteral("DRAFT"))))));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    ASSERT_EQ(r.preparedPages().size(), 2);
    // The child band prints after each of its master's rows, and the overlay prints on both pages.
    EXPECT_EQ(texts(r, 0), (QStringList{QStringLiteral("row 1"), QStringLiteral("child of 1"), QStringLiteral("DRAFT")}));
    EXPECT_EQ(texts(r, 1), (QStringList{QStringLiteral("row 2"), QStringLiteral("child of 2"), QStringLiteral("DRAFT")}));
    const auto& items = r.preparedPages()[0].items;
    // The child starts where its 20 px master row ends.
    EXPECT_NEAR(items[1].rect.top(), items[0].rect.top() + 20, 0.01);
}

} // namespace
