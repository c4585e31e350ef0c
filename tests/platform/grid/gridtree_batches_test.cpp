// A tree larger than the batches its rows reach the view in: keys, clicks
// and scrolling must still land on the right rows wherever the batches end,
// and a header click sorts siblings within their parent.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;

namespace {

constexpr int Tops = 10, Children = 300, Grandchildren = 200;

// T0..T9, each with children "Ti.j"; T9.5 also has "T9.5.k". Rows are in
// display order, so with every row open a row's place is its index.
void fillBigTree(GridModel& m)
{
    GridColumn c;
    c.kind = ColumnKind::Tree;
    m.addColumn(c);
    m.setTree(true);
    QVector<int> ids, parents;
    QVector<QString> names;
    for (int t = 0; t < Tops; ++t) {
        const int top = int(ids.size());
        ids << top;
        parents << -1;
        names << QStringLiteral("T%1").arg(t);
        for (int j = 0; j < Children; ++j) {
            const int child = int(ids.size());
            ids << child;
            parents << top;
            names << QStringLiteral("T%1.%2").arg(t).arg(j);
            if (t == Tops - 1 && j == 5)
                for (int k = 0; k < Grandchildren; ++k) {
                    ids << int(ids.size());
                    parents << child;
                    names << QStringLiteral("T%1.%2.%3").arg(t).arg(j).arg(k);
                }
        }
    }
    kestro::grid::TextCells texts;
    texts.resize(names.size());
    for (qsizetype r = 0; r < names.size(); ++r)
        texts.set(r, names[r]);
    m.fillTreeRows(ids, parents, {texts});
}

struct BigTree : ::testing::Test {
    GridView view;
    GridModel* m = view.gridModel();
    void SetUp() override
    {
        fillBigTree(*m);
        view.resize(320, 240);
        view.header()->resizeSection(0, 280);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(&view, k, mods);
        QApplication::processEvents(); // the view asks for more rows on a timer
    }
    QString currentText() const { return view.currentIndex().data().toString(); }
    // Presses the key until the current row stops moving.
    void holdKey(Qt::Key k)
    {
        for (int i = 0; i < 200; ++i) {
            const QModelIndex before = view.currentIndex();
            key(k);
            if (view.currentIndex() == before)
                return;
        }
    }
    void clickRowAt(int y)
    {
        // right of any row's arrow, in the tree column
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(200, y));
    }
};

} // namespace

TEST_F(BigTree, EndAfterExpandingAllReachesTheLastRowAndShowsIt)
{
    view.expandAll();
    clickRowAt(5);
    ASSERT_EQ(currentText(), "T0");
    key(Qt::Key_End); // once: the last row, not the end of a batch
    EXPECT_EQ(view.selectedRow(), m->RowCount() - 1);
    EXPECT_EQ(currentText(), QStringLiteral("T%1.%2").arg(Tops - 1).arg(Children - 1));
    // the last row is drawn at the bottom of the viewport
    const QModelIndex bottom = view.indexAt(QPoint(5, view.viewport()->height() - 3));
    EXPECT_EQ(m->rowOf(bottom), m->RowCount() - 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(BigTree, ClickingAfterScrollingSelectsTheRowUnderThePointer)
{
    view.expandAll();
    clickRowAt(5);
    // Page down past several batches, then click a row in the middle.
    for (int i = 0; i < 150; ++i)
        key(Qt::Key_PageDown);
    const QModelIndex under = view.indexAt(QPoint(5, view.viewport()->height() / 2));
    ASSERT_TRUE(under.isValid());
    const int row = m->rowOf(under);
    ASSERT_GT(row, GridModel::kBatch * 2);
    clickRowAt(view.viewport()->height() / 2);
    EXPECT_EQ(view.selectedRow(), row);
    EXPECT_EQ(view.selectedRows(), QList<int>{row});
    EXPECT_EQ(currentText(), m->cellText(0, row));
    // each row's place in the view is its place in display order
    EXPECT_EQ(under.row(), row);
    key(Qt::Key_Down);
    EXPECT_EQ(currentText(), m->cellText(0, row + 1));
}

TEST_F(BigTree, OpeningTheLastTopRowWithKeysWalksIntoItsChildren)
{
    // T0..T8 open: T9 is beyond the first batch of shown rows.
    for (int t = 0; t < Tops - 1; ++t)
        view.expand(m->indexOfRow(t * (Children + 1)));
    clickRowAt(5);
    holdKey(Qt::Key_End);
    ASSERT_EQ(currentText(), QStringLiteral("T%1").arg(Tops - 1));
    key(Qt::Key_Right); // opens
    key(Qt::Key_Right); // first child
    EXPECT_EQ(currentText(), QStringLiteral("T%1.0").arg(Tops - 1));
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(currentText(), QStringLiteral("T%1.5").arg(Tops - 1));
    key(Qt::Key_Plus);
    holdKey(Qt::Key_End);
    EXPECT_EQ(currentText(), QStringLiteral("T%1.%2").arg(Tops - 1).arg(Children - 1));
    key(Qt::Key_Minus); // nothing below the leaf; the row stays
    key(Qt::Key_Up);
    EXPECT_EQ(currentText(), QStringLiteral("T%1.%2").arg(Tops - 1).arg(Children - 2));
}

TEST_F(BigTree, ARowFarBeyondTheServedRowsIsSelectedAndScrolledTo)
{
    view.expandAll();
    const int target = m->RowCount() - 7; // a child of T9, far from the first batch
    view.selectRow(target);
    view.scrollToSelected();
    QApplication::processEvents();
    EXPECT_EQ(view.selectedRow(), target);
    EXPECT_EQ(currentText(), m->cellText(0, target));
    EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex())));
    // collapsing T9 leaves the selection on the hidden row; opening shows it again
    const int t9 = Tops - 1 + (Tops - 1) * Children;
    ASSERT_EQ(m->cellText(0, t9), QStringLiteral("T%1").arg(Tops - 1));
    view.collapse(m->indexOfRow(t9));
    EXPECT_EQ(view.selectedRow(), target);
    view.expandAll();
    EXPECT_EQ(view.selectedRow(), target);
    EXPECT_EQ(currentText(), m->cellText(0, target));
    // the view holds the current row among its own, and the keys go on from there
    EXPECT_LT(view.currentIndex().row(), m->rowCount());
    EXPECT_FALSE(view.visualRect(view.currentIndex()).isEmpty());
    key(Qt::Key_Up);
    EXPECT_EQ(view.selectedRow(), target - 1);
    holdKey(Qt::Key_End);
    EXPECT_EQ(view.selectedRow(), m->RowCount() - 1);
}

TEST_F(BigTree, AHeaderClickSortsSiblingsWithinTheirParent)
{
    view.setOptions(view.Options() | gridpack::goHeader);
    QApplication::processEvents();
    view.expand(m->indexOfRow(Tops - 1 + (Tops - 1) * Children)); // T9
    const int grandParent = m->rowOfId(Tops - 1 + (Tops - 1) * Children + 1 + 5); // T9.5
    view.selectRow(grandParent);
    QHeaderView* h = view.header();
    ASSERT_TRUE(h->isVisible());
    const QPoint section(h->sectionViewportPosition(0) + 10, h->height() / 2);
    // First click ascending (texts compare as text: "T9.10" before "T9.2"), second descending.
    for (const bool ascending : {true, false}) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, section);
        EXPECT_EQ(m->sortedColumn(), 0);
        EXPECT_EQ(m->sortAscending(), ascending);
        for (int r = 0; r < m->RowCount(); ++r) {
            const int p = m->rowParent(r);
            // the parent comes before, and its name starts each child's
            if (p >= 0) {
                ASSERT_LT(p, r);
                ASSERT_TRUE(m->cellText(0, r).startsWith(m->cellText(0, p) + u'.')) << r;
            }
            // the next sibling (the next row with the same parent) in order
            for (int s = r + 1; s < m->RowCount(); ++s)
                if (m->rowParent(s) == p) {
                    const int cmp = QString::compare(m->cellText(0, r), m->cellText(0, s), Qt::CaseInsensitive);
                    ASSERT_TRUE(ascending ? cmp < 0 : cmp > 0) << m->cellText(0, r).toStdString();
                    break;
                }
        }
        // the rows keep their marks and the selection stays on its record
        EXPECT_TRUE(view.isExpanded(m->indexOfRow(m->rowOfId(Tops - 1 + (Tops - 1) * Children))));
        EXPECT_EQ(m->rowId(view.selectedRow()), Tops - 1 + (Tops - 1) * Children + 1 + 5);
        EXPECT_EQ(m->rowLevel(view.selectedRow()), 1);
    }
    EXPECT_EQ(m->cellText(0, 0), QStringLiteral("T%1").arg(Tops - 1));
    EXPECT_EQ(m->cellText(0, 1), QStringLiteral("T%1.99").arg(Tops - 1));
}
