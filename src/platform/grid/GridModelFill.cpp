// Filling a tree model with all its rows at once: the rows, their levels,
// the children lists and the shown list are made in one pass over the
// parents, with every list sized once, instead of row by row and then again
// at the end of the fill.

#include "platform/grid/GridModel.h"

#include <algorithm>
#include <utility>

namespace kestro::grid {

void GridModel::fillTreeRows(QVector<int> ids, QVector<int> parents, QVector<TextCells> texts)
{
    const bool alone = !filling_;
    if (alone)
        beginFill();
    if (!resetting_) {
        beginResetModel();
        resetting_ = true;
    }
    const int n = int(ids.size());
    parents.resize(n, -1);

    // What clearing the rows drops goes with the old rows here too.
    looks_.clearRows();
    for (GridColumn& col : columns_)
        col.footerSet.reset();

    levels_.resize(n);
    open_.fill(false, n);
    childStart_.fill(0, n + 2);
    childList_.resize(n);
    siblingPos_.resize(n);
    pos_.fill(-1, n);
    shown_.resize(n);
    int* parent = parents.data();
    int* level = levels_.data();
    int* start = childStart_.data();
    int* list = childList_.data();
    int* sibling = siblingPos_.data();
    int* pos = pos_.data();
    int* shown = shown_.data();
    // Every mark starts cleared, so the rows shown are the top rows in order.
    // A parent that is not an earlier row would give a row no level, or a
    // loop: such a row is put at the top.
    int top = 0;
    for (int r = 0; r < n; ++r) {
        int p = parent[r];
        if (p < 0 || p >= r) {
            p = parent[r] = -1;
            level[r] = 0;
            pos[r] = top;
            shown[top++] = r;
            sibling[r] = start[n + 1]++;
        } else {
            level[r] = level[p] + 1;
            sibling[r] = start[p + 1]++;
        }
    }
    shown_.resize(top);
    for (int i = 1; i < n + 2; ++i)
        start[i] += start[i - 1];
    for (int r = 0; r < n; ++r)
        list[start[parent[r] < 0 ? n : parent[r]] + sibling[r]] = r;
    ids_ = std::move(ids);
    parents_ = std::move(parents);

    numbers_.resize(0);
    numbers_.resize(n);
    for (int c = 0; c < ColumnCount(); ++c) {
        Cells& cells = cells_[c];
        TextCells* given = c < texts.size() && !texts[c].isEmpty() ? &texts[c] : nullptr;
        cells.resize(0);
        if (given && cells.store == Store::Text) {
            given->resize(n);
            cells.text = std::move(*given);
            continue;
        }
        cells.resize(n);
        if (given)
            for (int r = 0; r < n && r < given->size(); ++r)
                if (!given->isNull(r))
                    setCell(c, r, given->at(r));
    }

    served_ = 0;
    lastAdded_ = n - 1;
    treeBuilt_ = tree_;
    if (alone)
        endFill();
}

} // namespace kestro::grid
