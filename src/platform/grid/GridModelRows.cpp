// The grid model's cell looks, and the row and column moves that carry
// everything a row or column holds (cells, id, looks, tree links).

#include "platform/grid/GridModel.h"

#include <algorithm>

namespace kestro::grid {

// Reads and sets the looks of single cells and the heights of rows, moves columns and rows, and
// inserts or deletes tree rows, carrying each row's id, cells, looks and tree links together. Look
// setters write into looks_ and tell the view only about cells it was served, and say nothing
// while a bulk fill holds the view in a reset. Row moves and tree edits build newOfOld (old row to
// new index, -1 when gone) and hand the real change to remapTreeRows as a lambda, so expanded
// marks and the view's persistent indexes follow their rows through one layout change.
int GridModel::cellColor(int c, int r) const
{
    const CellLook* look = looks_.find(c, r);
    // A cell with no colour of its own shows its column's; the text colour falls back to
    // clWindowText and the font style to 0.
    return look && look->color ? *look->color : columns_[c].color;
}

void GridModel::setCellColor(int c, int r, int color)
{
    looks_.edit(c, r).color = color;
    cellLookChanged(c, r);
}

int GridModel::cellTextColor(int c, int r) const
{
    const CellLook* look = looks_.find(c, r);
    return look && look->textColor ? *look->textColor : tcolor::clWindowText;
}

void GridModel::setCellTextColor(int c, int r, int color)
{
    looks_.edit(c, r).textColor = color;
    cellLookChanged(c, r);
}

int GridModel::cellFontStyle(int c, int r) const
{
    const CellLook* look = looks_.find(c, r);
    return look && look->fontStyle ? *look->fontStyle : 0;
}

void GridModel::setCellFontStyle(int c, int r, int style)
{
    // Only the four font bits are kept; any other bit in style is dropped.
    looks_.edit(c, r).fontStyle = style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    cellLookChanged(c, r);
}

QString GridModel::cellHint(int c, int r) const
{
    const CellLook* look = looks_.find(c, r);
    return look ? look->hint : QString();
}

void GridModel::setCellHint(int c, int r, const QString& hint)
{
    looks_.edit(c, r).hint = hint;
    cellLookChanged(c, r);
}

void GridModel::setColumnColor(int c, int color)
{
    columns_[c].color = color;
    columnChanged(c);
}

void GridModel::cellLookChanged(int c, int r)
{
    // Inside a bulk fill's reset the view hears of the rows only at its end.
    if (resetting_)
        return;
    // servedIndex is invalid for a row not yet handed to the view, so such a cell emits nothing;
    // the view reads its look once the row is served.
    if (const QModelIndex i = servedIndex(r, c); i.isValid())
        emit dataChanged(i, i);
}

void GridModel::setRowHeight(int r, int height)
{
    looks_.setRowHeight(r, height);
    if (resetting_)
        return;
    // The change spans the whole row with SizeHintRole so the view measures its height again; with
    // no columns the last index is invalid and nothing is emitted.
    const QModelIndex first = servedIndex(r, 0), last = servedIndex(r, ColumnCount() - 1);
    if (first.isValid() && last.isValid())
        emit dataChanged(first, last, {Qt::SizeHintRole});
}

void GridModel::moveColumn(int from, int to)
{
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to)
        return;
    // Qt takes the place before which the column lands, in the old numbering: moving 1 to 3 passes
    // 4, moving 3 to 1 passes 1.
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    columns_.move(from, to);
    cells_.move(from, to);
    looks_.moveColumn(from, to);
    // Both kept indexes follow the column: moving 1 to 3 turns 1 into 3, 2 into 1 and 3 into 2; -1
    // matches no branch and stays.
    for (int* kept : {&sortedColumn_, &lastAddedColumn_}) {
        if (*kept == from)
            *kept = to;
        else if (from < *kept && *kept <= to)
            --*kept;
        else if (to <= *kept && *kept < from)
            ++*kept;
    }
    endMoveColumns();
}

void GridModel::permuteRows(const QVector<int>& order)
{
    // Row i of the result takes old row order[i]; an empty vector, such as the images of a column
    // that holds none, is left alone.
    auto apply = [&](auto& v) {
        if (v.isEmpty())
            return;
        std::remove_reference_t<decltype(v)> out(v.size());
        for (int i = 0; i < int(order.size()); ++i)
            out[i] = std::move(v[order[i]]);
        v = std::move(out);
    };
    apply(ids_);
    numbers_.permute(order);
    for (Cells& cells : cells_) {
        if (!cells.text.isEmpty())
            cells.text.permute(order);
        apply(cells.images);
    }
    looks_.reorder(order);
    // Without tree links the reorder is done; otherwise newOf inverts order so each parent is
    // renumbered to its row's new index.
    if (!linked())
        return;
    QVector<int> newOf(order.size());
    for (int i = 0; i < int(order.size()); ++i)
        newOf[order[i]] = i;
    QVector<int> parents(order.size()), levels(order.size());
    for (int i = 0; i < int(order.size()); ++i) {
        const int p = parents_[order[i]];
        parents[i] = p < 0 ? -1 : newOf[p];
        levels[i] = levels_[order[i]];
    }
    parents_ = std::move(parents);
    levels_ = std::move(levels);
}

void GridModel::remapTreeRows(const QVector<int>& newOfOld, const std::function<void()>& change)
{
    // Expanded marks follow their rows; the view's indexes follow the rows'
    // new places.
    const int oldCount = RowCount();
    // The links are made first, so change() and the marks below have per-row lists to work on.
    linkRows();
    emit layoutAboutToBeChanged();
    const QVector<bool> oldOpen = open_;
    // The view's indexes are turned into rows before the change, then mapped through newOfOld; a
    // row that is gone gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    QVector<int> oldRows;
    oldRows.reserve(before.size());
    for (const QModelIndex& i : before)
        oldRows.append(rowOf(i));
    change();
    // Each surviving row's mark moves to its new index and new rows start closed: inserting at 2
    // among 4 rows gives newOfOld {0,1,3,4}, so row 2 is closed.
    open_.fill(false, RowCount());
    for (int o = 0; o < oldCount && o < newOfOld.size() && o < oldOpen.size(); ++o)
        if (newOfOld[o] >= 0)
            open_[newOfOld[o]] = oldOpen[o];
    if (tree_) {
        buildChildren();
        rebuildShown();
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        const int o = oldRows[k];
        const int n = o >= 0 && o < newOfOld.size() ? newOfOld[o] : -1;
        after.append(n < 0 ? QModelIndex() : indexOfRow(n, before[k].column()));
    }
    serveAfterRelayout(after);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void GridModel::moveRow(int from, int to)
{
    const int n = RowCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    ensureServed(std::max(from, to));
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // For 4 rows, moving 0 to 2 gives order {1,2,0,3} and newOfOld {2,0,1,3}.
    order.move(from, to);
    QVector<int> newOfOld(n);
    for (int i = 0; i < n; ++i)
        newOfOld[order[i]] = i;
    remapTreeRows(newOfOld, [&] { permuteRows(order); });
}

void GridModel::swapRows(int a, int b)
{
    const int n = RowCount();
    if (a < 0 || a >= n || b < 0 || b >= n || a == b)
        return;
    ensureServed(std::max(a, b));
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // A swap is its own inverse, so order also serves as newOfOld.
    std::swap(order[a], order[b]);
    remapTreeRows(order, [&] { permuteRows(order); });
}

void GridModel::treeInsertRow(int pos, int parentRow, int id)
{
    linkRows();
    const int n = RowCount();
    QVector<int> newOfOld(n);
    for (int o = 0; o < n; ++o)
        newOfOld[o] = o < pos ? o : o + 1;
    remapTreeRows(newOfOld, [&] {
        ids_.insert(pos, id);
        numbers_.insertEmpty(pos);
        for (Cells& cells : cells_)
            cells.insertEmpty(pos);
        looks_.insertRows(pos, 1);
        // Old parent indexes shift with the rows, and the new row's parent is taken through
        // newOfOld so it names the parent's new place.
        for (int& p : parents_)
            if (p >= pos)
                ++p;
        const int parent = parentRow < 0 ? -1 : newOfOld[parentRow];
        parents_.insert(pos, parent);
        levels_.insert(pos, parent < 0 ? 0 : levels_[parent] + 1);
    });
}

void GridModel::treeDeleteRow(int r)
{
    // The row goes with its descendants: a child row never outlives its parent.
    linkRows();
    const int n = RowCount();
    QVector<int> newOfOld(n);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        bool gone = false;
        // Walks up from row i; if the chain meets r, i goes with it. steps caps the walk at n+1 so
        // a loop in the parents cannot hang it.
        for (int p = i, steps = 0; p >= 0 && steps <= n; p = parents_[p], ++steps)
            if (p == r) {
                gone = true;
                break;
            }
        // Survivors are numbered in order: with 5 rows, deleting 1 whose child is 2 gives
        // {0,-1,-1,1,2}.
        newOfOld[i] = gone ? -1 : kept++;
    }
    remapTreeRows(newOfOld, [&] {
        // Removing from the back keeps the indexes not yet visited valid; parents are renumbered
        // only after every removal.
        for (int i = n - 1; i >= 0; --i) {
            if (newOfOld[i] >= 0)
                continue;
            ids_.removeAt(i);
            parents_.removeAt(i);
            levels_.removeAt(i);
            numbers_.removeAt(i);
            for (Cells& cells : cells_)
                cells.removeAt(i);
            looks_.removeRow(i);
        }
        for (int& p : parents_)
            p = p < 0 ? -1 : newOfOld[p];
    });
}

int GridModel::insertChildRow(int parentRow, bool first, int id)
{
    if (!tree_ || parentRow < 0 || parentRow >= RowCount())
        return -1;
    linkRows();
    // A first child goes right after its parent; a last child goes past every following row whose
    // ancestors include parentRow, since descendants follow their parent in row order.
    int pos = parentRow + 1;
    if (!first) {
        // after the parent's last descendant
        auto below = [&](int row) {
            for (int p = parents_[row], steps = 0; p >= 0 && steps <= RowCount(); p = parents_[p], ++steps)
                if (p == parentRow)
                    return true;
            return false;
        };
        while (pos < RowCount() && below(pos))
            ++pos;
    }
    treeInsertRow(pos, parentRow, id);
    lastAdded_ = pos;
    return pos;
}

} // namespace kestro::grid
