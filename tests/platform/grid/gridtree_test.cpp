// The grid's tree rows: expanding and collapsing, the flat list of shown
// rows the view sees, and selections of rows hidden under collapsed ones.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <functional>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;

namespace {

// A(0) > A1(1) > A1a(2); A(0) > A2(3); B(4), a top row without children.
void fillTree(GridModel& m)
{
    // A Text column is added only when the model has none, so columns a test added first stay in
    // place.
    if (m.ColumnCount() == 0) {
        GridColumn c;
        c.kind = ColumnKind::Text;
        m.addColumn(c);
    }
    // Existing rows are cleared first, so calling fillTree a second time refills the model rather
    // than adding more rows.
    m.clearRows();
    m.beginFill();
    const struct {
        const char* text;
        int parent;
    } rows[] = {{"A", -1}, {"A1", 0}, {"A1a", 1}, {"A2", 0}, {"B", -1}};
    for (const auto& row : rows) {
        const int r = m.appendRow();
        // Each parent is given by row index, and every parent comes before its children.
        m.setRowParent(r, row.parent);
        m.setCell(0, r, QString::fromLatin1(row.text));
    }
    m.endFill();
}

// Records the row index of each expanded and collapsed signal. The view is the connection context,
// so the connections end with the view.
struct Announced {
    QList<int> expanded, collapsed;
    explicit Announced(GridView& view)
    {
        GridModel* m = view.gridModel();
        QObject::connect(&view, &QTreeView::expanded, &view, [this, m](const QModelIndex& i) { expanded << m->rowOf(i); });
        QObject::connect(&view, &QTreeView::collapsed, &view, [this, m](const QModelIndex& i) { collapsed << m->rowOf(i); });
    }
    void clear() { expanded.clear(), collapsed.clear(); }
};

QList<bool> marks(const GridView& view)
{
    QList<bool> out;
    // isExpanded is asked for every row the model holds, including rows hidden under collapsed
    // parents.
    for (int r = 0; r < view.gridModel()->RowCount(); ++r)
        out << view.isExpanded(view.gridModel()->indexOfRow(r));
    return out;
}

} // namespace

TEST(GridTree, ExpandingAllMarksAndAnnouncesEveryRowInRowOrder)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    // Rows 2, 3 and 4 have no children, so they carry ItemNeverHasChildren. Rows 0 and 1 have
    // children and do not.
    for (int r : {2, 3, 4})
        EXPECT_TRUE(m->flags(m->indexOfRow(r)) & Qt::ItemNeverHasChildren) << r;
    for (int r : {0, 1})
        EXPECT_FALSE(m->flags(m->indexOfRow(r)) & Qt::ItemNeverHasChildren) << r;

    Announced seen(view);
    view.setExpanded(m->indexOfRow(1), true);
    view.setExpanded(m->indexOfRow(3), true);
    seen.clear();
    view.expandAll();
    EXPECT_EQ(marks(view), QList<bool>(5, true));
    // Rows 1 and 3 were opened before clear(), so expandAll announces only rows 0, 2 and 4, in row
    // order.
    EXPECT_EQ(seen.expanded, (QList<int>{0, 2, 4})); // those open already are not announced again
    seen.clear();
    view.expandAll();
    EXPECT_TRUE(seen.expanded.isEmpty());
}

TEST(GridTree, ARowWithoutChildrenOpensAndClosesLikeAnyOther)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    Announced seen(view);
    const QModelIndex leaf = m->indexOfRow(3);
    view.setExpanded(leaf, true);
    // Each repeated call announces nothing new, so rows 3 expanded and 3 collapsed each appear
    // exactly once.
    view.setExpanded(leaf, true);
    EXPECT_TRUE(view.isExpanded(leaf));
    view.setExpanded(leaf, false);
    view.setExpanded(leaf, false);
    EXPECT_FALSE(view.isExpanded(leaf));
    EXPECT_EQ(seen.expanded, QList<int>{3});
    EXPECT_EQ(seen.collapsed, QList<int>{3});
    EXPECT_EQ(marks(view), QList<bool>(5, false));
}

TEST(GridTree, CollapsingAllAndRefillingClearEveryMark)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    view.expandAll();
    view.setExpanded(m->indexOfRow(1), false);
    Announced seen(view);
    view.collapseAll();
    EXPECT_EQ(marks(view), QList<bool>(5, false));
    // The signal order is not checked, only which rows were announced. Row 1 was already closed,
    // so it is missing from the list.
    std::sort(seen.collapsed.begin(), seen.collapsed.end());
    EXPECT_EQ(seen.collapsed, (QList<int>{0, 2, 3, 4}));

    view.expandAll();
    fillTree(*m); // a new fill starts with every row collapsed
    EXPECT_EQ(marks(view), QList<bool>(5, false));
}

TEST(GridTree, RowOperationsKeepEveryRowsMark)
{
    // Before each: every row expanded but the leaf A2 (3).
    const struct {
        const char* what;
        std::function<void(GridModel&)> op;
        // Each entry is a row's text followed by "+" if it is expanded or "-" if not.
        QStringList after; // text and mark of each row
    } cases[] = {
        {"insert a row", [](GridModel& m) { m.setCell(0, m.insertRow(3), QStringLiteral("N")); },
         {"A+", "A1+", "A1a+", "N-", "A2-", "B+"}},
        {"delete the last child", [](GridModel& m) { m.deleteRow(2); }, {"A+", "A1+", "A2-", "B+"}},
        {"move a row", [](GridModel& m) { m.moveRow(3, 1); }, {"A+", "A2-", "A1+", "A1a+", "B+"}},
        {"swap two rows", [](GridModel& m) { m.swapRows(3, 4); }, {"A+", "A1+", "A1a+", "B+", "A2-"}},
        {"a child under an expanded leaf",
         [](GridModel& m) { m.setCell(0, m.insertChildRow(4, true), QStringLiteral("N")); },
         {"A+", "A1+", "A1a+", "A2-", "B+", "N-"}},
        {"a child under a collapsed leaf",
         [](GridModel& m) { m.setCell(0, m.insertChildRow(3, false), QStringLiteral("N")); },
         {"A+", "A1+", "A1a+", "A2-", "N-", "B+"}},
    };
    for (const auto& c : cases) {
        GridView view;
        GridModel* m = view.gridModel();
        m->setTree(true);
        fillTree(*m);
        view.expandAll();
        view.setExpanded(m->indexOfRow(3), false);
        Announced seen(view);
        c.op(*m);
        QStringList after;
        for (int r = 0; r < m->RowCount(); ++r)
            after << m->cellText(0, r) + (view.isExpanded(m->indexOfRow(r)) ? u'+' : u'-');
        EXPECT_EQ(after, c.after) << c.what;
        // None of these operations raises an expanded or collapsed signal.
        EXPECT_TRUE(seen.expanded.isEmpty() && seen.collapsed.isEmpty()) << c.what;
    }
}

TEST(GridTree, MovingAColumnMovesTheCurrentCellOfANestedRow)
{
    GridView view;
    GridModel* m = view.gridModel();
    GridColumn second;
    second.kind = ColumnKind::Text;
    m->addColumn(second);
    m->setTree(true);
    fillTree(*m);
    // The second column is added after the fill, so the existing rows gain an empty cell in it.
    m->addColumn(second);
    view.expandAll();
    for (int row : {2, 4}) { // nested, top level
        view.setCurrentIndex(m->indexOfRow(row, 1));
        // Moving the column keeps the current row and moves the current column from 1 to 0.
        view.moveColumn(1, 0);
        EXPECT_EQ(m->rowOf(view.currentIndex()), row);
        EXPECT_EQ(view.currentIndex().column(), 0) << row;
        view.moveColumn(0, 1);
        EXPECT_EQ(view.currentIndex().column(), 1) << row;
    }
}

TEST(GridTree, TheViewSeesTheRowsShownInDisplayOrder)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    auto shown = [m] {
        QStringList out;
        for (int i = 0; i < m->rowCount(); ++i) {
            // The view sees a flat list: no index has a valid parent, and rowCount() counts only
            // the rows shown.
            EXPECT_FALSE(m->parent(m->index(i, 0)).isValid());
            out << m->cellText(0, m->rowOf(m->index(i, 0)));
        }
        return out.join(u' ');
    };
    EXPECT_EQ(shown(), "A B");
    view.setExpanded(m->indexOfRow(0), true);
    EXPECT_EQ(shown(), "A A1 A2 B");
    view.setExpanded(m->indexOfRow(1), true);
    EXPECT_EQ(shown(), "A A1 A1a A2 B");
    view.setExpanded(m->indexOfRow(0), false);
    EXPECT_EQ(shown(), "A B");
    // Collapsing A hides A1 but leaves A1's own mark set, so A1a appears again when A is reopened.
    EXPECT_TRUE(view.isExpanded(m->indexOfRow(1))); // A1 keeps its mark while hidden
    view.expandAll();
    EXPECT_EQ(shown(), "A A1 A1a A2 B");
    view.collapseAll();
    EXPECT_EQ(shown(), "A B");
}

TEST(GridTree, AHiddenRowStaysSelectedAndScrollingToItOpensItsAncestors)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    // A1a is row 2, hidden because both A and A1 are collapsed.
    view.selectRow(2); // A1a, under two collapsed rows
    EXPECT_EQ(view.selectedRow(), 2);
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    view.setExpanded(m->indexOfRow(0), true);
    EXPECT_EQ(view.selectedRow(), 2);
    Announced seen(view);
    view.scrollTo(m->indexOfRow(2));
    // A is already open, so scrolling to A1a opens only A1.
    EXPECT_EQ(seen.expanded, QList<int>{1});
    // Once A and A1 are open, A1a is also the third shown row, so its view index is row 2.
    EXPECT_EQ(view.currentIndex(), m->index(2, 0));
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    view.collapseAll();
    view.expandAll();
    EXPECT_EQ(view.selectedRow(), 2);
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
}

TEST(GridTree, KeysAndTheArrowOpenAndCloseRows)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    view.resize(300, 200);
    view.show();
    view.setCurrentIndex(m->indexOfRow(0));
    auto key = [&view](Qt::Key k) {
        // Only a key press is sent, with no release.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    };
    key(Qt::Key_Plus);
    EXPECT_TRUE(view.isExpanded(m->indexOfRow(0)));
    key(Qt::Key_Minus);
    EXPECT_FALSE(view.isExpanded(m->indexOfRow(0)));
    key(Qt::Key_Right); // opens
    EXPECT_TRUE(view.isExpanded(m->indexOfRow(0)));
    // A is already open, so a second Right moves to its first child, A1.
    key(Qt::Key_Right); // goes to the first child
    EXPECT_EQ(m->rowOf(view.currentIndex()), 1);
    key(Qt::Key_Left); // A1 is closed: back to its parent
    EXPECT_EQ(m->rowOf(view.currentIndex()), 0);
    key(Qt::Key_Left); // closes
    EXPECT_FALSE(view.isExpanded(m->indexOfRow(0)));
    key(Qt::Key_Asterisk); // the row and all below it
    for (int r : {0, 1, 2, 3})
        EXPECT_TRUE(view.isExpanded(m->indexOfRow(r))) << r;
    EXPECT_FALSE(view.isExpanded(m->indexOfRow(4)));

    // A click on A1's arrow, left of its text, closes it.
    const QRect cell = view.visualRect(m->indexOfRow(1));
    // Half the indentation to the right of the cell's left edge lands on A1's arrow.
    const QPoint arrow(cell.left() + view.indentation() / 2, cell.center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, arrow);
    EXPECT_FALSE(view.isExpanded(m->indexOfRow(1)));
    // With A1 closed, the shown rows are A, A1, A2 and B.
    EXPECT_EQ(m->rowCount(), 4);
}

TEST(GridTree, AHiddenRowMadeCurrentIsTheRowSelected)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // With SelectRows, making the hidden row current selects it before it is shown.
    view.setCurrentIndex(m->indexOfRow(2, 0)); // as finding a cell does, then scrolls to it
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    view.scrollTo(view.currentIndex());
    EXPECT_TRUE(m->rowShown(2));
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    EXPECT_EQ(view.selectedRow(), 2);
}

TEST(GridTree, SeveralSelectedRowsStaySelectedThroughOpeningAndClosing)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->setTree(true);
    fillTree(*m);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.expandAll();
    QItemSelection rows;
    for (int r : {1, 2, 3, 4})
        rows.select(m->indexOfRow(r, 0), m->indexOfRow(r, 0));
    // All four rows are selected in one selection with ClearAndSelect, so row 0 stays unselected.
    view.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.setExpanded(m->indexOfRow(1), false); // A1a (2) hidden
    // Closing A1 hides A1a, yet it remains in selectedRows.
    EXPECT_EQ(view.selectedRows(), (QList<int>{1, 2, 3, 4}));
    view.expandAll();
    EXPECT_EQ(view.selectedRows(), (QList<int>{1, 2, 3, 4}));
    EXPECT_FALSE(view.selectionModel()->isRowSelected(0, {}));
    // After expandAll every row is shown, so the view's row 2 is A1a again.
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));
}

// A plain grid keeps no parents, levels or marks for its rows; rows it
// filled in blocks, inserted, deleted or sorted still take their parents
// when the model becomes a tree.
TEST(GridTree, RowsOfAPlainGridTakeParentsLater)
{
    const QStringList names{"A", "A1", "A1a", "A2", "B"};
    auto append = [](GridModel& m, const QStringList& texts) {
        for (const QString& t : texts)
            m.setCell(0, m.appendRow(), t);
    };
    const struct {
        const char* what;
        std::function<void(GridModel&)> op;
    } cases[] = {
        {"filled in blocks",
         [&](GridModel& m) {
             m.beginFill();
             // appendRows returns the first new row. The three spare rows after the five names are
             // removed by dropRowsFrom.
             const int first = m.appendRows(8);
             for (int r = 0; r < names.size(); ++r)
                 m.setCell(0, first + r, names[r]);
             m.dropRowsFrom(first + int(names.size()));
             m.endFill();
         }},
        {"inserted", [&](GridModel& m) {
             append(m, {"A", "A1a", "A2", "B"});
             m.setCell(0, m.insertRow(1), QStringLiteral("A1"));
         }},
        {"deleted", [&](GridModel& m) {
             append(m, {"A", "A1", "X", "A1a", "A2", "B"});
             m.deleteRow(2);
         }},
        {"sorted", [&](GridModel& m) {
             append(m, {"B", "A2", "A1a", "A1", "A"});
             // The ascending sort restores the order A, A1, A1a, A2, B.
             m.sortBy(0, true);
         }},
    };
    for (const auto& c : cases) {
        GridView view;
        GridModel* m = view.gridModel();
        GridColumn col;
        col.kind = ColumnKind::Text;
        m->addColumn(col);
        c.op(*m);
        // Before setTree the rows have no parent, sit at level 0 and are collapsed, whichever way
        // they were made.
        ASSERT_EQ(m->RowCount(), names.size()) << c.what;
        for (int r = 0; r < m->RowCount(); ++r) {
            EXPECT_EQ(m->cellText(0, r), names[r]) << c.what;
            EXPECT_EQ(m->rowParent(r), -1) << c.what;
            EXPECT_EQ(m->rowLevel(r), 0) << c.what;
            EXPECT_FALSE(m->rowExpanded(r)) << c.what;
        }
        m->setTree(true);
        m->beginFill();
        // The parents give A1 and A2 under A and A1a under A1, which yields levels 0, 1, 2, 1, 0.
        const int parents[] = {-1, 0, 1, 0, -1};
        for (int r = 0; r < 5; ++r)
            m->setRowParent(r, parents[r]);
        m->endFill();
        view.expandAll();
        QList<int> levels;
        for (int r = 0; r < m->RowCount(); ++r)
            levels << m->rowLevel(r);
        EXPECT_EQ(levels, QList<int>({0, 1, 2, 1, 0})) << c.what;
        EXPECT_EQ(m->descendants(0), QVector<int>({1, 2, 3})) << c.what;
        EXPECT_EQ(marks(view), QList<bool>({true, true, true, true, true})) << c.what;
        // Deleting A1 also deletes A1a, its child. A2 moves up to row 1 and keeps A, row 0, as its
        // parent.
        m->deleteRow(1); // with its child
        QStringList left;
        for (int r = 0; r < m->RowCount(); ++r)
            left << m->cellText(0, r);
        EXPECT_EQ(left, QStringList({"A", "A2", "B"})) << c.what;
        EXPECT_EQ(m->rowParent(1), 0) << c.what;
    }
}
