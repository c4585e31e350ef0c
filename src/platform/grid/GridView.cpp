#include "platform/grid/GridView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>

namespace kestro::grid {

GridView::GridView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setMinimumSectionSize(1);
    setOptions(gridpack::TGridOptions());
}

void GridView::setOptions(gridpack::TGridOptions v)
{
    options_ = v;
    header()->setVisible(v & gridpack::goHeader);
    header()->setSectionsMovable(!(v & gridpack::goDisableColumnMoving));
    setSelectionMode(v & gridpack::goMultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    setSelectionBehavior(v & gridpack::goSelectFullRow ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
}

void GridView::setRowSize(int v)
{
    rowSize_ = v;
    setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(qMax(v, 1)));
}

void GridView::setHeaderSize(int v)
{
    headerSize_ = v;
    header()->setFixedHeight(qMax(v, 1));
}

void GridView::setHideScrollBar(bool v)
{
    hideScrollBar_ = v;
    const auto policy = v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void GridView::setReadOnly(bool v)
{
    readOnly_ = v;
    if (v)
        setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void GridView::wheelEvent(QWheelEvent* e)
{
    if (!mouseWheel_) {
        e->ignore();
        return;
    }
    QTreeView::wheelEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    if (options_ & gridpack::goDisableKeys) {
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Tab && !wantTabs_) {
        e->ignore();
        return;
    }
    QTreeView::keyPressEvent(e);
}

} // namespace kestro::grid
