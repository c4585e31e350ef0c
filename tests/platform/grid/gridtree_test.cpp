// The grid's tree rows: expanding and collapsing, where a row without
// children keeps its expanded mark in the model instead of the view.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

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
    if (m.ColumnCount() == 0) {
        GridColumn c;
        c.kind = ColumnKind::Text;
        m.addColumn(c);
    }
    m.clearRows();
    m.beginFill();
    const struct {
        const char* text;
        int parent;
    } rows[] = {{"A", -1}, {"A1", 0}, {"A1a", 1}, {"A2", 0}, {"B", -1}};
    for (const auto& row : rows) {
        const int r = m.appendRow();
        m.setRowParent(r, row.parent);
        m.setCell(0, r, QString::fromLatin1(row.text));
    }
    m.endFill();
}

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
    m->addColumn(second);
    view.expandAll();
    for (int row : {2, 4}) { // nested, top level
        view.setCurrentIndex(m->indexOfRow(row, 1));
        view.moveColumn(1, 0);
        EXPECT_EQ(m->rowOf(view.currentIndex()), row);
        EXPECT_EQ(view.currentIndex().column(), 0) << row;
        view.moveColumn(0, 1);
        EXPECT_EQ(view.currentIndex().column(), 1) << row;
    }
}
