// Looks of single cells and heights of single rows: shown by the view and
// kept with their row through sorting and every row move; tree rows
// inserted, deleted and moved with their links; columns moved.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;
namespace tcolor = kestro::grid::tcolor;

namespace {

GridColumn column(ColumnKind kind, const char* caption)
{
    // A column with only kind and caption set; every other field keeps its default.
    GridColumn c;
    c.kind = kind;
    c.caption = QString::fromLatin1(caption);
    return c;
}

// Rows "a".."e" with ids 1..5 in one text column.
void fillFlat(GridModel& m, int columns = 1)
{
    // Columns are added before the fill, and only column 0 gets text, so with more than one column
    // the others stay empty.
    for (int c = 0; c < columns; ++c)
        m.addColumn(column(ColumnKind::Text, "T"));
    m.beginFill();
    for (int i = 0; i < 5; ++i)
        m.setCell(0, m.appendRow(i + 1), QString(QChar(u'a' + i)));
    m.endFill();
}

// The colour painted in the middle of a cell.
QColor painted(GridView& v, int c, int r)
{
    // The view must already be shown for the grab to hold painted cells; the colour is sampled at
    // the cell's vertical middle, three pixels in from its right edge.
    const QImage shot = v.viewport()->grab().toImage();
    const QRect rect = v.visualRect(v.gridModel()->indexOfRow(r, c));
    return shot.pixelColor(rect.right() - 3, rect.center().y());
}

} // namespace

TEST(GridLooks, CellLooksAreReadBackAndShownByTheView)
{
    GridView v;
    v.resize(300, 200);
    GridModel* m = v.gridModel();
    fillFlat(*m, 2);
    v.show();
    // nothing set: the column's colour and the window's text colour
    EXPECT_EQ(m->cellColor(1, 2), tcolor::clWindow);
    EXPECT_EQ(m->cellTextColor(1, 2), tcolor::clWindowText);
    EXPECT_EQ(m->cellFontStyle(1, 2), 0);
    // Cell calls on GridModel take the column first and the row second, while Qt's index takes row
    // then column, so index(2, 1) is the cell of cellColor(1, 2); with nothing set the model gives
    // no background role.
    EXPECT_FALSE(m->data(m->index(2, 1), Qt::BackgroundRole).isValid());

    m->setCellColor(1, 2, 0x0000FF);       // red, stored as BGR
    m->setCellTextColor(1, 2, 0xFF0000);   // blue
    // 1 | 4 sets the bold and underline bits, read back as 5.
    m->setCellFontStyle(1, 2, 1 | 4);
    m->setCellHint(1, 2, QStringLiteral("why"));
    EXPECT_EQ(m->cellColor(1, 2), 0x0000FF);
    EXPECT_EQ(m->cellTextColor(1, 2), 0xFF0000);
    EXPECT_EQ(m->cellFontStyle(1, 2), 5);
    EXPECT_EQ(m->cellHint(1, 2), "why");
    EXPECT_EQ(m->cellColor(0, 2), tcolor::clWindow); // its neighbour keeps none

    const QModelIndex i = m->index(2, 1);
    EXPECT_EQ(m->data(i, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    const QFont f = m->data(i, Qt::FontRole).value<QFont>();
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.italic());
    EXPECT_EQ(m->data(i, Qt::ToolTipRole).toString(), "why");
    // The stored BGR 0x0000FF appears on screen as red, and its neighbour does not.
    EXPECT_EQ(painted(v, 1, 2), QColor(255, 0, 0));
    EXPECT_NE(painted(v, 0, 2), QColor(255, 0, 0));

    // a column colour fills the cells without a colour of their own
    m->setColumnColor(0, 0x00FF00);
    // Row 4 has no colour of its own, so it takes the column's, while the cell coloured earlier
    // keeps its own.
    EXPECT_EQ(m->cellColor(0, 4), 0x00FF00);
    EXPECT_EQ(painted(v, 0, 4), QColor(0, 255, 0));
    EXPECT_EQ(m->cellColor(1, 2), 0x0000FF);

    // system colours come from the palette
    m->setCellTextColor(0, 0, tcolor::clGrayText);
    // clGrayText is resolved to the disabled text colour of the view's palette.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(),
              v.palette().color(QPalette::Disabled, QPalette::Text));
}

TEST(GridLooks, LooksAndHeightsStayWithTheirRow)
{
    // Each case runs one row operation on a fresh a to e grid and gives the expected column 0 text
    // per row, with '.' for an inserted empty row; move down takes b from row 1 to row 4, giving
    // acdeb.
    struct Case {
        const char* what;
        std::function<void(GridModel&)> op;
        const char* order;   // the rows afterwards
    };
    const Case cases[] = {
        {"sort descending", [](GridModel& m) { m.sortBy(0, false); }, "edcba"},
        {"insert above", [](GridModel& m) { m.insertRow(0); m.insertRow(2); }, ".a.bcde"},
        {"delete above", [](GridModel& m) { m.deleteRow(0); }, "bcde"},
        {"move down", [](GridModel& m) { m.moveRow(1, 4); }, "acdeb"},
        {"move up", [](GridModel& m) { m.moveRow(3, 0); }, "dabce"},
        {"swap", [](GridModel& m) { m.swapRows(1, 3); }, "adcbe"},
    };
    for (const Case& c : cases) {
        GridModel m;
        fillFlat(m);
        // b gets a colour, d a hint and a 40 pixel height; afterwards these must be found on
        // whatever rows b and d ended up in.
        m.setCellColor(0, 1, 111);   // "b"
        m.setCellHint(0, 3, QStringLiteral("d"));
        m.setRowHeight(3, 40);
        c.op(m);
        QString shown;
        for (int r = 0; r < m.RowCount(); ++r)
            shown += m.cellText(0, r).isEmpty() ? QStringLiteral(".") : m.cellText(0, r);
        EXPECT_EQ(shown, QString::fromLatin1(c.order)) << c.what;
        for (int r = 0; r < m.RowCount(); ++r) {
            const QString name = m.cellText(0, r);
            EXPECT_EQ(m.cellColor(0, r), name == u"b" ? 111 : tcolor::clWindow) << c.what << " row " << r;
            EXPECT_EQ(m.cellHint(0, r), name == u"d" ? QStringLiteral("d") : QString()) << c.what << " row " << r;
            // Rows without a height of their own report 0.
            EXPECT_EQ(m.rowHeight(r), name == u"d" ? 40 : 0) << c.what << " row " << r;
            // Inserted rows have id -1, and the others keep their letter's place plus one, from a
            // = 1 to e = 5.
            EXPECT_EQ(m.rowId(r), name.isEmpty() ? -1 : name[0].unicode() - u'a' + 1) << c.what << " row " << r;
        }
    }
}

TEST(GridLooks, DeletedRowsTakeTheirLooksAlongAndClearingForgetsAll)
{
    GridModel m;
    fillFlat(m);
    m.setCellColor(0, 2, 7);
    // The colour leaves with the deleted row, so a new row inserted at the same index starts with
    // none.
    m.deleteRow(2);
    m.insertRow(2);
    EXPECT_EQ(m.cellColor(0, 2), tcolor::clWindow);
    m.setCellFontStyle(0, 0, 2);
    // clearRows forgets every cell look, so the refilled grid has the default font style again.
    m.clearRows();
    fillFlat(m);
    EXPECT_EQ(m.cellFontStyle(0, 0), 0);
}

TEST(GridLooks, RowHeightsAreRealInTheViewAndBestFitFollowsTheText)
{
    GridView v;
    v.resize(300, 300);
    GridModel* m = v.gridModel();
    fillFlat(*m);
    v.show();
    // The height of a row that has none set, taken before any change.
    const int normal = v.rowHeightAt(0);
    EXPECT_GT(normal, 0);
    v.setRowHeightAt(1, 45);
    EXPECT_EQ(v.rowHeightAt(1), 45);
    EXPECT_EQ(v.visualRect(m->index(1, 0)).height(), 45);
    // The next row starts right after the tall one, so the 45 pixels are applied in the layout and
    // not only stored.
    EXPECT_EQ(v.visualRect(m->index(2, 0)).top(), v.visualRect(m->index(1, 0)).bottom() + 1);
    EXPECT_EQ(v.visualRect(m->index(0, 0)).height(), normal);
    m->sortBy(0, false); // "b" is now row 3
    EXPECT_EQ(v.rowHeightAt(3), 45);
    EXPECT_EQ(v.rowHeightAt(1), normal);

    m->setCell(0, 0, QStringLiteral("one\ntwo\nthree"));
    // Row 0 now holds three lines and row 2 one, so after best fit row 0 is more than twice as
    // tall.
    v.bestFitRow(0);
    v.bestFitRow(2);
    EXPECT_GT(v.rowHeightAt(0), 2 * v.rowHeightAt(2));
    EXPECT_EQ(v.visualRect(m->index(0, 0)).height(), v.rowHeightAt(0));
}

TEST(GridLooks, AMovedColumnTakesItsCellsLooksWidthAndScreenPosition)
{
    GridView v;
    GridModel* m = v.gridModel();
    for (const char* caption : {"A", "B", "C"})
        m->addColumn(column(ColumnKind::Text, caption));
    for (int r = 0; r < 2; ++r) {
        m->insertRow(r);
        for (int c = 0; c < 3; ++c)
            m->setCell(c, r, QString::fromLatin1("ABC").mid(c, 1) + QString::number(r));
    }
    // The options turn on the header and the input row, whose editor for a column shows that
    // column's InputValue.
    v.setOptions(gridpack::goHeader | gridpack::goInput);
    m->column(0).InputValue = QStringLiteral("typed");
    v.show();
    v.setColumnWidth(0, 71);
    v.setColumnHidden(2, true);
    m->setCellColor(0, 1, 9);
    // Sorted by C, column 2, before the move; moving A from 0 to 2 gives B C A, so C becomes
    // column 1 and the sort, the hidden flag and A's width of 71 follow their columns.
    m->sortBy(2, true);
    v.moveColumn(0, 2);
    EXPECT_EQ(m->column(2).caption, "A");
    EXPECT_EQ(m->cellText(2, 1), "A1");
    EXPECT_EQ(m->cellColor(2, 1), 9);
    EXPECT_EQ(v.columnWidth(2), 71);
    EXPECT_TRUE(v.isColumnHidden(1));
    EXPECT_EQ(m->sortedColumn(), 1);
    auto* editor = qobject_cast<QLineEdit*>(v.inputEditor(2));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "typed");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(v.header()->visualIndex(c), c);
    v.moveColumn(2, 0);
    EXPECT_EQ(m->column(0).caption, "A");
    EXPECT_EQ(v.header()->visualIndex(0), 0);
}

TEST(GridLooks, TheTreeColumnCarriesTheBranches)
{
    GridView v;
    GridModel* m = v.gridModel();
    // In a tree grid without a Tree column the branches sit in column 0; inserting a Tree column
    // moves them there and removing it brings them back.
    m->setTree(true);
    m->addColumn(column(ColumnKind::Text, "A"));
    m->addColumn(column(ColumnKind::Text, "B"));
    EXPECT_EQ(v.treePosition(), 0);
    m->insertColumn(1, column(ColumnKind::Tree, "T"));
    EXPECT_EQ(v.treePosition(), 1);
    m->removeColumn(1);
    EXPECT_EQ(v.treePosition(), 0);
}

TEST(GridLooks, AnInsertedTreeColumnTakesTheBranchesFromAnEarlierOne)
{
    GridView v;
    GridModel* m = v.gridModel();
    m->setTree(true);
    m->addColumn(column(ColumnKind::Tree, "T0"));
    m->addColumn(column(ColumnKind::Text, "A"));
    EXPECT_EQ(v.treePosition(), 0);
    // The newly inserted Tree column takes the branches although T0 comes earlier; afterwards the
    // position follows that column through inserts and moves: B T0 A T2 gives 3, and moving T2 to
    // the front gives 0.
    m->insertColumn(2, column(ColumnKind::Tree, "T2"));
    EXPECT_EQ(v.treePosition(), 2);
    m->insertColumn(0, column(ColumnKind::Text, "B")); // B T0 A T2
    EXPECT_EQ(v.treePosition(), 3);
    v.moveColumn(3, 0); // T2 B T0 A
    EXPECT_EQ(v.treePosition(), 0);
    EXPECT_EQ(m->column(v.treePosition()).caption, "T2");
    m->removeColumn(0); // back to the one left
    EXPECT_EQ(m->column(v.treePosition()).caption, "T0");
}

namespace {

// A (10): A1 (11): A1a (12); A2 (14); B (20)
void fillTree(GridModel& m)
{
    // A row's parent is given as the index of a row already appended, or -1 for the top level, not
    // as its id.
    m.addColumn(column(ColumnKind::Text, "Name"));
    m.setTree(true);
    const struct { const char* name; int id; int parent; } rows[] = {
        {"A", 10, -1}, {"A1", 11, 0}, {"A1a", 12, 1}, {"A2", 14, 0}, {"B", 20, -1}};
    m.beginFill();
    for (const auto& r : rows) {
        const int i = m.appendRow(r.id);
        m.setCell(0, i, QString::fromLatin1(r.name));
        m.setRowParent(i, r.parent);
    }
    m.endFill();
}

// Each row as name(parent name).
QString shape(const GridModel& m)
{
    QStringList out;
    for (int r = 0; r < m.RowCount(); ++r) {
        const int p = m.rowParent(r);
        // Each entry is name(parent name)level, so a grandchild of A reads A1a(A1)2.
        out << m.cellText(0, r) + u'(' + (p < 0 ? QString() : m.cellText(0, p)) + u')' + QString::number(m.rowLevel(r));
    }
    return out.join(u' ');
}

} // namespace

TEST(GridLooks, TreeRowsInsertedDeletedAndMovedKeepTheirLinks)
{
    struct Case {
        const char* what;
        std::function<void(GridModel&)> op;
        const char* shape;
    };
    // A row inserted with insertRow takes the parent of the row it goes before, or the top level
    // at the end; insertChildRow with false places the child after all of the parent's
    // descendants; swapRows exchanges only the two rows, so A1a stays in place with A1 as its
    // parent.
    const Case cases[] = {
        {"insert before A2", [](GridModel& m) { m.setCell(0, m.insertRow(3), QStringLiteral("N")); },
         "A()0 A1(A)1 A1a(A1)2 N(A)1 A2(A)1 B()0"},
        {"insert at the end", [](GridModel& m) { m.setCell(0, m.insertRow(5), QStringLiteral("N")); },
         "A()0 A1(A)1 A1a(A1)2 A2(A)1 B()0 N()0"},
        {"first child", [](GridModel& m) { m.setCell(0, m.insertChildRow(0, true), QStringLiteral("N")); },
         "A()0 N(A)1 A1(A)1 A1a(A1)2 A2(A)1 B()0"},
        {"last child", [](GridModel& m) { m.setCell(0, m.insertChildRow(0, false), QStringLiteral("N")); },
         "A()0 A1(A)1 A1a(A1)2 A2(A)1 N(A)1 B()0"},
        {"child of a leaf", [](GridModel& m) { m.setCell(0, m.insertChildRow(2, false), QStringLiteral("N")); },
         "A()0 A1(A)1 A1a(A1)2 N(A1a)3 A2(A)1 B()0"},
        {"delete with descendants", [](GridModel& m) { m.deleteRow(1); }, "A()0 A2(A)1 B()0"},
        {"swap siblings", [](GridModel& m) { m.swapRows(1, 3); }, "A()0 A2(A)1 A1a(A1)2 A1(A)1 B()0"},
        {"move", [](GridModel& m) { m.moveRow(4, 0); }, "B()0 A()0 A1(A)1 A1a(A1)2 A2(A)1"},
    };
    for (const Case& c : cases) {
        GridView v;
        GridModel& m = *v.gridModel();
        fillTree(m);
        m.setCellColor(0, 2, 5); // A1a
        // Everything is opened before the change so the loop can check that parents stay open; N
        // rows are left out of that check, since under the leaf A1a their parent had no branch to
        // open.
        v.expandAll();
        c.op(m);
        EXPECT_EQ(shape(m), QString::fromLatin1(c.shape)) << c.what;
        for (int r = 0; r < m.RowCount(); ++r) {
            EXPECT_EQ(m.cellColor(0, r) == 5, m.cellText(0, r) == u"A1a") << c.what << " row " << r;
            // the view sees the same tree, and what was open stays open
            const QModelIndex i = m.indexOfRow(r);
            ASSERT_TRUE(i.isValid()) << c.what << " row " << r;
            // rowOf must undo indexOfRow for every row.
            EXPECT_EQ(m.rowOf(i), r);
            EXPECT_EQ(m.data(i, Qt::DisplayRole).toString(), m.cellText(0, r));
            if (m.rowParent(r) >= 0 && m.cellText(0, r) != u"N")
                EXPECT_TRUE(v.isExpanded(m.indexOfRow(m.rowParent(r)))) << c.what << " row " << r;
        }
    }
}

TEST(GridLooks, AChildRowNeedsATree)
{
    GridModel m;
    fillFlat(m);
    // In a flat grid insertChildRow returns -1 and adds no row.
    EXPECT_EQ(m.insertChildRow(0, true), -1);
    EXPECT_EQ(m.RowCount(), 5);
}
