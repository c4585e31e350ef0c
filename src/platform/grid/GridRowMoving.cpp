// Rows the user moves with the mouse (goRowMoving): a press on one row and
// a release on another moves it there.
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <QMouseEvent>

#include <utility>

namespace kestro::grid {

void GridView::pressForMoving(QMouseEvent* e)
{
    movingRow_ = -1;
    if (!(options_ & gridpack::goRowMoving) || e->button() != Qt::LeftButton || model_->isTree())
        return;
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid())
        movingRow_ = model_->rowOf(i);
}

void GridView::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeView::mouseReleaseEvent(e);
    const int from = std::exchange(movingRow_, -1);
    if (from < 0 || e->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    const int to = at.isValid() ? model_->rowOf(at) : model_->RowCount() - 1;
    if (to < 0 || to == from || from >= model_->RowCount())
        return;
    bool accept = true;
    emit rowMoving(from, to, accept);
    if (!accept)
        return;
    model_->moveRow(from, to);
    selectRow(to);
    emit rowMoved(from, to);
}

} // namespace kestro::grid
