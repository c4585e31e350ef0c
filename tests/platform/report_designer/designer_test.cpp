// A report made with the mouse and keys prints what was designed.

#include "designer_fixture.h"

#include <QLineEdit>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::design;
using namespace kestro::report::design::test;

namespace {

// Flags a selection of any size but one. It still returns null only when nothing is selected, so
// the caller's ASSERT stops the test.
Node* onlySelected(DesignCanvas* c)
{
    EXPECT_EQ(c->selection().size(), 1);
    return c->selection().isEmpty() ? nullptr : c->selection().first();
}

TEST(Designer, NewReportWithDraggedFieldPrintsTheRows)
{
    DesignerFixture f;
    f.trigger("fileNew");
    Node& root = f.report.model();
    Node* page = root.child(QStringLiteral("TfrxReportPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->attr(QStringLiteral("PaperSize")), QStringLiteral("9"));
    EXPECT_EQ(page->attr(QStringLiteral("Font.Name")), QStringLiteral("Arial"));
    EXPECT_EQ(page->attr(QStringLiteral("Font.Height")), QStringLiteral("-13"));
    EXPECT_EQ(root.attr(QStringLiteral("ScriptLanguage")), QStringLiteral("PascalScript"));

    // Inserting a band from the menu leaves it as the only selection.
    f.trigger("bandTfrxMasterData");
    Node* band = onlySelected(f.canvas());
    ASSERT_TRUE(band && band->className == u"TfrxMasterData");
    // Typing only DataSetName also fills DataSet, as the next two checks show.
    f.typeProperty(QStringLiteral("DataSetName"), QStringLiteral("Report"));
    EXPECT_EQ(band->attr(QStringLiteral("DataSetName")), QStringLiteral("Report"));
    EXPECT_EQ(band->attr(QStringLiteral("DataSet")), QStringLiteral("Report"));

    // Drops at 10,3 inside the band. Snapped to the 4 px grid this becomes 12,4: 10 rounds up to
    // 12 and 3 to 4.
    f.dropField(QStringLiteral("Report"), QStringLiteral("customer"), f.canvas()->viewportPoint(band, {10, 3}));
    Node* memo = onlySelected(f.canvas());
    ASSERT_TRUE(memo && memo->className == u"TfrxMemoView");
    EXPECT_EQ(memo->parent, band);
    EXPECT_EQ(memo->attr(QStringLiteral("DataField")), QStringLiteral("customer"));
    EXPECT_EQ(memo->attr(QStringLiteral("Text")), QStringLiteral("[Report.\"customer\"]"));

    // dragged 188 px right: from 12 to 200, on the 4 px grid
    const QPointF start(memo->number(QStringLiteral("Left")), memo->number(QStringLiteral("Top")));
    EXPECT_EQ(start, QPointF(12, 4));
    // Dragging a point of the memo from x 20 to x 208 moves it 188 px, so Left goes 12 + 188 =
    // 200, which is already on the grid.
    f.drag(f.canvas()->viewportPoint(memo, {20, 8}), f.canvas()->viewportPoint(memo, {208, 8}));
    EXPECT_EQ(memo->attr(QStringLiteral("Left")), QStringLiteral("200"));
    EXPECT_EQ(memo->attr(QStringLiteral("Top")), QStringLiteral("4"));

    f.toggleProperty(QStringLiteral("Font.Style.fsBold"));
    EXPECT_EQ(memo->attr(QStringLiteral("Font.Style")), QStringLiteral("1"));

    const QString file = f.path(QStringLiteral("orders"));
    f.answer({file});
    f.trigger("fileSaveAs");
    EXPECT_FALSE(f.window->isModified());
    EXPECT_EQ(f.report.FileName(), file + QStringLiteral(".fr3"));

    // A fresh report reads the saved file. Before printing it is given its own data set under the
    // same user name "Report".
    TfrxReport printed;
    ASSERT_TRUE(printed.LoadFromFile(file + QStringLiteral(".fr3"))) << printed.errorText().toStdString();
    Node* saved = printed.model().find(memo->name());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->number(QStringLiteral("Left")), 200);
    auto data = f.orders.dataSet(QStringLiteral("SELECT id, customer, amount FROM orders ORDER BY id"));
    data->setUserName(QStringLiteral("Report"));
    printed.addDataSet(data.get());
    ASSERT_TRUE(printed.PrepareReport()) << printed.errorText().toStdString();
    const QString pdf = f.path(QStringLiteral("orders.pdf"));
    ASSERT_TRUE(printed.exportPdf(pdf));
    // PDF text is split into lines, trimmed and emptied lines dropped, leaving one customer per
    // order row in id order.
    QStringList lines = report::test::pdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Adams"), QStringLiteral("Adams"), QStringLiteral("Baker"),
                                  QStringLiteral("Clark"), QStringLiteral("Clark"), QStringLiteral("Clark")}));
    ASSERT_FALSE(printed.preparedPages().isEmpty());
    const PreparedItem& first = printed.preparedPages()[0].items.first();
    EXPECT_TRUE(first.font.bold());
    // The first printed item sits at the memo's Left of 200 plus the page margin of 10 mm
    // converted to pixels.
    EXPECT_NEAR(first.rect.left(), 200 + 10 * kPixelsPerMm, 0.01) << "the dragged position, inside the margin";
}

} // namespace
