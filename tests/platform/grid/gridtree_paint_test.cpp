// What a tree shows on screen: a selected row is highlighted across its
// indent too, not only from where its text starts.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace kestro::grid;

TEST(GridTreePaint, ASelectedNestedRowIsHighlightedAcrossItsIndent)
{
    GridView v;
    v.resize(320, 220);
    GridModel* m = v.gridModel();
    GridColumn name;
    name.kind = ColumnKind::Tree;
    m->addColumn(name);
    m->addColumn({});
    m->setTree(true);
    // Red has Apples as its parent, and Apples has Fruit, so row 2 is nested two levels deep and
    // has the widest indent.
    const struct { const char* text; int parent; } rows[] = {{"Fruit", -1}, {"Apples", 0}, {"Red", 1}, {"Bread", -1}};
    m->beginFill();
    for (const auto& row : rows) {
        const int r = m->appendRow();
        m->setCell(0, r, QString::fromLatin1(row.text));
        m->setRowParent(r, row.parent);
    }
    m->endFill();
    v.setRootIsDecorated(true);
    v.setSelectionBehavior(QAbstractItemView::SelectRows);
    v.setColumnWidth(0, 140);
    v.show();
    v.expandAll();
    // With SelectRows, making row 2 current also selects it.
    v.setCurrentIndex(m->indexOfRow(2));

    const QRect cell = v.visualRect(m->indexOfRow(2, 0));
    ASSERT_GT(v.treeIndent(2), 0);
    const QImage shot = v.viewport()->grab().toImage();
    const QColor highlight = v.palette().color(QPalette::Active, QPalette::Highlight);
    const int y = cell.center().y();
    // The three points are just inside the cell's left edge, just before the indent ends and near
    // the right edge. Each must show the highlight colour.
    for (int x : {cell.left() + 2, cell.left() + v.treeIndent(2) - 2, cell.right() - 2})
        EXPECT_EQ(shot.pixelColor(x, y), highlight) << "x " << x;
}
