/*
 * A Qt item model over typed columns, each storing its cells as text, images, nothing, or a slot
 * in the shared number store numbers_, where NaN marks an empty cell. Rows are handed to the view
 * in batches: served_ counts the places the view knows, and rows beyond it come through
 * canFetchMore/fetchMore or serveUpTo. In tree mode parents_ and levels_ describe the hierarchy,
 * buildChildren turns it into child lists, and rebuildShown lists the rows under expanded parents
 * in shown_, with pos_ giving each row's place there. Bulk loads go beginFill, appendRow or
 * appendRows, then endFill, which resets the view once. looks_ must see every row and column
 * change so that cell looks follow their rows.
 */
#include "platform/grid/GridModel.h"

#include "platform/core/Format.h"

#include <QFont>
#include <QSet>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestro::grid {

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

GridModel::~GridModel() = default;

int GridModel::addColumn(const GridColumn& col)
{
    return addColumns(1, col);
}

// Returns the index of the first new column, or the current column count when count is not
// positive and nothing is added.
int GridModel::addColumns(int count, const GridColumn& col)
{
    const int c = ColumnCount();
    if (count <= 0)
        return c;
    beginInsertColumns({}, c, c + count - 1);
    // Appended columns need no looks_ call: columns past byColumn_'s end have no looks anyway.
    if (count > 1) { // one at a time keeps the lists' own growth
        columns_.reserve(c + count);
        cells_.reserve(c + count);
    }
    for (int i = 0; i < count; ++i) {
        columns_.append(col);
        cells_.append(newCells(col.kind));
    }
    lastAddedColumn_ = c + count - 1;
    endInsertColumns();
    return c;
}

int GridModel::insertColumn(int pos, const GridColumn& col)
{
    pos = std::clamp(pos, 0, ColumnCount());
    beginInsertColumns({}, pos, pos);
    columns_.insert(pos, col);
    cells_.insert(pos, newCells(col.kind));
    looks_.insertColumn(pos);
    // Column indices at or after pos move right, so the sorted column index moves with them.
    if (sortedColumn_ >= pos)
        ++sortedColumn_;
    lastAddedColumn_ = pos;
    endInsertColumns();
    return pos;
}

int GridModel::insertRow(int pos, int id)
{
    pos = std::clamp(pos, 0, RowCount());
    lastAdded_ = pos;
    // In a tree the new row takes the parent of the row now at pos and becomes its sibling; at the
    // end it is top-level.
    if (tree_) {
        treeInsertRow(pos, pos < RowCount() ? rowParent(pos) : -1, id);
        return pos;
    }
    looks_.insertRows(pos, 1);
    // A row inside or just after the served range is announced and served; a later one arrives
    // when the view fetches.
    const bool shown = pos <= served_;
    if (shown)
        beginInsertRows({}, pos, pos);
    ids_.insert(pos, id);
    if (linked()) {
        parents_.insert(pos, -1);
        levels_.insert(pos, 0);
        open_.insert(pos, false);
    }
    numbers_.insertEmpty(pos);
    for (Cells& cells : cells_)
        cells.insertEmpty(pos);
    if (shown) {
        ++served_;
        endInsertRows();
    }
    return pos;
}

void GridModel::deleteRow(int r)
{
    if (r < 0 || r >= RowCount())
        return;
    if (tree_) {
        // a tree row goes with its descendants, the rows just below it
        const int before = RowCount();
        // The removed count is read from the change in RowCount, since descendants go too.
        treeDeleteRow(r);
        forgetAdded(r, before - RowCount());
        return;
    }
    forgetAdded(r, 1);
    looks_.removeRow(r);
    // A row the view has not been served is removed without signals.
    const bool shown = r < served_;
    if (shown)
        beginRemoveRows({}, r, r);
    ids_.removeAt(r);
    if (linked()) {
        parents_.removeAt(r);
        levels_.removeAt(r);
        open_.removeAt(r);
    }
    numbers_.removeAt(r);
    for (Cells& cells : cells_)
        cells.removeAt(r);
    if (shown) {
        --served_;
        endRemoveRows();
    }
}

void GridModel::forgetAdded(int first, int count)
{
    // With lastAdded_ at 10, deleting rows 3 and 4 makes it 8; at 4 it becomes -1, since that row
    // is gone; at 2 it stays.
    if (lastAdded_ >= first + count)
        lastAdded_ -= count;
    else if (lastAdded_ >= first)
        lastAdded_ = -1;
}

// Parses the text by the column's kind before storing it. An empty text empties the cell; a list
// text not among the items or an unreadable date or time also empties it; a check box is on only
// for True in any case or 1, and off for anything else.
void GridModel::setCellText(int c, int r, const QString& text)
{
    const GridColumn& col = columns_[c];
    if (text.isEmpty()) {
        setCell(c, r, QVariant());
    } else if (col.kind == ColumnKind::List) {
        const int i = int(col.items.indexOf(text));
        setCell(c, r, i >= 0 ? QVariant(i) : QVariant());
    } else if (col.kind == ColumnKind::Date || col.kind == ColumnKind::Time) {
        TDateTime d = 0;
        const bool ok = col.kind == ColumnKind::Time ? TryStrToTime(text, d) : TryStrToDateTime(text, d);
        setCell(c, r, ok ? QVariant(double(d)) : QVariant());
    } else if (col.kind == ColumnKind::CheckBox) {
        setCell(c, r, text.compare(u"True", Qt::CaseInsensitive) == 0 || text == u"1");
    } else {
        setCell(c, r, text);
    }
    // Only served rows are signalled, so the view never hears of a place it does not hold.
    if (const QModelIndex i = servedIndex(r, c); i.isValid())
        emit dataChanged(i, i);
}

void GridModel::removeColumn(int c)
{
    if (c < 0 || c >= ColumnCount())
        return;
    beginRemoveColumns({}, c, c);
    columns_.removeAt(c);
    // Every number column with a higher slot moves down one, so each keeps pointing at its own
    // numbers after the slot is removed.
    if (const int slot = cells_[c].slot; slot >= 0) {
        numbers_.removeColumn(slot);
        for (Cells& cells : cells_)
            if (cells.slot > slot)
                --cells.slot;
    }
    cells_.removeAt(c);
    looks_.removeColumn(c);
    // A remembered column that is removed is forgotten; one to its right shifts left.
    for (int* kept : {&sortedColumn_, &lastAddedColumn_}) {
        if (*kept == c)
            *kept = -1;
        else if (*kept > c)
            --*kept;
    }
    endRemoveColumns();
}

void GridModel::clearColumns()
{
    beginResetModel();
    columns_.clear();
    cells_.clear();
    // The number store starts anew, since no column holds a slot any more.
    numbers_ = NumberColumns();
    looks_.clear();
    ids_.clear();
    parents_.clear();
    levels_.clear();
    open_.clear();
    resetTree();
    served_ = 0;
    sortedColumn_ = -1;
    lastAddedColumn_ = -1;
    endResetModel();
}

void GridModel::columnChanged(int c)
{
    emit headerDataChanged(Qt::Horizontal, c, c);
    // Without served rows index(served_ - 1, c) would be invalid, so only the header is signalled.
    if (served_ > 0)
        emit dataChanged(index(0, c), index(served_ - 1, c));
}

// Drops all rows but keeps the columns, clearing the tree, the looks and any footer value set on a
// column.
void GridModel::clearRows()
{
    // Within a bulk fill the view's reset is already open.
    const bool announce = !resetting_;
    if (announce)
        beginResetModel();
    treeBuilt_ = false;
    ids_.clear();
    parents_.clear();
    levels_.clear();
    open_.clear();
    resetTree();
    resizeCells(0);
    looks_.clearRows();
    for (GridColumn& col : columns_)
        col.footerSet.reset();
    served_ = 0;
    lastAdded_ = -1;
    if (announce)
        endResetModel();
}

// Only reserves room and sets filling_, which stops appendRow from signalling each row; endFill
// does the view reset and serving.
void GridModel::beginFill(int expected)
{
    filling_ = true;
    const int n = RowCount() + std::max(expected, 0);
    ids_.reserve(n);
    if (linked()) {
        parents_.reserve(n);
        levels_.reserve(n);
        open_.reserve(n);
    }
    numbers_.reserve(n);
    for (Cells& cells : cells_)
        cells.reserve(n);
}

int GridModel::appendRow(int id)
{
    ids_.append(id);
    if (linked()) {
        parents_.append(-1);
        levels_.append(0);
        open_.append(false);
    }
    treeBuilt_ = false;
    const int n = RowCount() - 1;
    lastAdded_ = n;
    resizeCells(n + 1);
    if (tree_) {
        // Outside a fill a tree is rebuilt with a full reset on every append, which also collapses
        // every row.
        if (!filling_) {
            beginResetModel();
            resetTree();
            serveFirstBatch();
            endResetModel();
        }
        return n;
    }
    // The row is announced only when every earlier row is served and served_ is below kBatch: with
    // three rows served, new row 3 is shown at once and served_ becomes 4. Otherwise it waits for
    // fetchMore.
    if (!filling_ && n < served_ + 1 && served_ < kBatch) {
        beginInsertRows({}, served_, served_);
        ++served_;
        endInsertRows();
    }
    return n;
}

// Adds rows with id -1 and empty cells and tells the view nothing; it is meant for fills, which
// endFill announces. Returns the first new row's index.
int GridModel::appendRows(int count)
{
    const int first = RowCount();
    const int n = first + std::max(count, 0);
    ids_.resize(n, -1);
    if (linked()) {
        parents_.resize(n, -1);
        levels_.resize(n, 0);
        open_.resize(n, false);
    }
    resizeCells(n);
    treeBuilt_ = false;
    lastAdded_ = n - 1;
    return first;
}

// Truncates to r rows without any model signals, like appendRows.
void GridModel::dropRowsFrom(int r)
{
    if (r < 0 || r >= RowCount())
        return;
    ids_.resize(r);
    if (linked()) {
        parents_.resize(r);
        levels_.resize(r);
        open_.resize(r);
    }
    resizeCells(r);
    lastAdded_ = r - 1;
}

void GridModel::endFill()
{
    filling_ = false;
    // If no reset was opened before the fill, one is opened here, so endResetModel below always
    // has a matching begin.
    if (!resetting_)
        beginResetModel();
    resetting_ = false;
    if (tree_) {
        // The tree is rebuilt unless the fill already built it, and treeBuilt_ is cleared for the
        // next fill.
        if (!treeBuilt_)
            resetTree();
        treeBuilt_ = false;
    }
    serveFirstBatch();
    endResetModel();
}

int GridModel::shownCount() const
{
    return tree_ ? int(shown_.size()) : RowCount();
}

void GridModel::serveFirstBatch()
{
    served_ = std::min(shownCount(), kBatch);
}

// Maps a data row to its place in the view's list. In a tree a row under a collapsed parent takes
// the place of its nearest shown ancestor: row 7 under collapsed row 2 gets row 2's place. The
// step bound stops the climb on a loop of parents; -1 means no place or stale places.
int GridModel::placeOfRow(int r) const
{
    if (!tree_)
        return r;
    if (r < 0 || r >= RowCount() || pos_.size() != RowCount())
        return -1;
    int p = r;
    for (int steps = 0; p >= 0 && pos_[p] < 0 && steps <= RowCount(); ++steps)
        p = rowParent(p);
    return p < 0 ? -1 : pos_[p];
}

void GridModel::serveUpTo(int place)
{
    // A place already served, past the shown rows, or -1 does nothing.
    if (place < served_ || place >= shownCount())
        return;
    // Serves through the end of the batch holding place: if kBatch were 100, place 250 serves up
    // to 300, or fewer if fewer rows are shown.
    const int last = std::min(shownCount(), (place / kBatch + 1) * kBatch);
    beginInsertRows({}, served_, last - 1);
    served_ = last;
    endInsertRows();
}

void GridModel::ensureServed(int r)
{
    serveUpTo(placeOfRow(r));
}

void GridModel::serveAll()
{
    serveUpTo(shownCount() - 1);
}

QModelIndex GridModel::servedIndex(int r, int column) const
{
    const QModelIndex i = indexOfRow(r, column);
    return i.isValid() && i.row() < served_ ? i : QModelIndex();
}

// Called between layoutAboutToBeChanged and layoutChanged, so served_ changes without insert
// signals. If kBatch were 100, served_ 100 with a kept index at row 230 serves 300.
void GridModel::serveAfterRelayout(const QModelIndexList& kept)
{
    // The view keeps as many rows as it had (a first batch at least) and
    // every row it holds an index of; the rest come as it scrolls.
    int need = std::max(served_, kBatch);
    for (const QModelIndex& i : kept)
        if (i.isValid())
            need = std::max(need, (i.row() / kBatch + 1) * kBatch);
    served_ = std::min(need, shownCount());
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches, since no row has Qt children.
    return !parent.isValid() && served_ < shownCount();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Serving up to served_ itself adds exactly the next batch.
    serveUpTo(served_);
}

int GridModel::rowOfId(int id) const
{
    // Gives the first row with that id, or -1 when none has it.
    return int(ids_.indexOf(id));
}

// r is a data row, not a view place. Increment columns show the row number plus one and store
// nothing. Number, date, time, list and check box cells are kept as numbers and turned into text
// by kind here; list indices outside the items read as empty text.
QString GridModel::cellText(int c, int r) const
{
    const GridColumn& col = columns_[c];
    if (col.kind == ColumnKind::Increment)
        return QString::number(r + 1);
    if (cellEmpty(c, r))
        return {};
    const Cells& cells = cells_[c];
    if (cells.store == Store::Text)
        return cells.text.at(r);
    if (cells.store != Store::Number)
        return {};
    const double d = number(cells, r);
    switch (col.kind) {
    case ColumnKind::Number: {
        const QString num = col.formatMask.isEmpty() ? FloatToStr(d) : FormatFloat(col.formatMask, d);
        return col.textBefore + num + col.textAfter;
    }
    case ColumnKind::Date: {
        // Date columns show the time too when the field, or a calculated field's result, is
        // DATETIME.
        if (col.FieldType == QLatin1String("DATETIME") ||
            (col.FieldType == QLatin1String("CALC") && col.FieldTypeCalc == QLatin1String("DATETIME")))
            return DateTimeToStr(d);
        return DateToStr(d);
    }
    case ColumnKind::Time:
        return TimeToStr(d);
    case ColumnKind::List: {
        const int i = int(d);
        return i >= 0 && i < col.items.size() ? col.items[i] : QString();
    }
    case ColumnKind::CheckBox:
        return d != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return FloatToStr(d);
    }
}

double GridModel::cellNumber(int c, int r) const
{
    // Empty cells and text that does not parse as a number both read as 0.
    if (cellEmpty(c, r))
        return 0;
    const Cells& cells = cells_[c];
    if (cells.store == Store::Number)
        return number(cells, r);
    double d = 0;
    return cells.store == Store::Text && TryStrToFloat(cells.text.at(r), d) ? d : 0;
}

// Returns false only when the footer has no formula and no value set on it. A set value wins over
// any formula.
bool GridModel::footerValue(int c, double& out) const
{
    const GridColumn& col = columns_[c];
    out = 0;
    if (col.footerSet) {
        out = *col.footerSet;
        return true;
    }
    switch (col.footer) {
    case FooterFormula::None:
        return false;
    case FooterFormula::Count:
        // Count counts every row, empty cells included; Distinct counts distinct texts, where all
        // empty cells count as one.
        out = RowCount();
        return true;
    case FooterFormula::Distinct: {
        QSet<QString> seen;
        for (int r = 0; r < RowCount(); ++r)
            seen.insert(cellText(c, r));
        out = seen.size();
        return true;
    }
    default:
        break;
    }
    int n = 0;
    double sum = 0, mx = 0, mn = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (cellEmpty(c, r))
            continue;
        const double d = cellNumber(c, r);
        // Max and min start from the first non-empty cell, so a column of negatives is not capped
        // at 0. Cells 3, empty, 5 give sum 8, average 4, maximum 5, minimum 3; with no non-empty
        // cells all read 0.
        if (n == 0)
            mx = mn = d;
        sum += d;
        mx = std::max(mx, d);
        mn = std::min(mn, d);
        ++n;
    }
    switch (col.footer) {
    case FooterFormula::Sum: out = sum; break;
    case FooterFormula::Average: out = n ? sum / n : 0; break;
    case FooterFormula::Maximum: out = mx; break;
    case FooterFormula::Minimum: out = mn; break;
    default: break;
    }
    return true;
}

QString GridModel::footerText(int c) const
{
    const GridColumn& col = columns_[c];
    double v = 0;
    if (!footerValue(c, v))
        return col.footerBefore + col.footerAfter;
    const QString num = col.footerFormatMask.isEmpty() ? FloatToStr(v) : FormatFloat(col.footerFormatMask, v);
    return col.footerBefore + num + col.footerAfter;
}

std::function<bool(int, int)> GridModel::rowsBefore(int c, bool ascending) const
{
    const GridColumn& col = columns_[c];
    const Cells& key = cells_[c];
    // List cells are stored as indices but compared by their item text, so they never go numeric;
    // text cells go numeric only when the column asks for it.
    const bool numeric = (key.store == Store::Number && col.kind != ColumnKind::List) ||
                         (key.store == Store::Text && col.sortKind == SortKind::Numeric);
    const Qt::CaseSensitivity cs =
        col.sortKind == SortKind::CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Empty cells sort first; list cells by their item text.
    return [this, c, ascending, numeric, cs](int a, int b) {
        const bool ea = cellEmpty(c, a), eb = cellEmpty(c, b);
        int cmp;
        if (ea || eb)
            cmp = ea == eb ? 0 : (ea ? -1 : 1);
        else if (numeric) {
            const double x = cellNumber(c, a), y = cellNumber(c, b);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (cells_[c].store == Store::Text)
            cmp = cells_[c].text.view(a).compare(cells_[c].text.view(b), cs);
        else
            cmp = QString::compare(cellText(c, a), cellText(c, b), cs);
        // Descending reverses every comparison, so empty cells then come last.
        return ascending ? cmp < 0 : cmp > 0;
    };
}

void GridModel::sortBy(int c, bool ascending)
{
    // An out-of-range column clears the sorted column and leaves the rows as they are.
    if (c < 0 || c >= ColumnCount()) {
        sortedColumn_ = -1;
        return;
    }
    sortedColumn_ = c;
    sortAsc_ = ascending;
    if (tree_) {
        sortTree(rowsBefore(c, ascending));
        return;
    }
    QVector<int> order(RowCount());
    for (int r = 0; r < RowCount(); ++r)
        order[r] = r;
    const std::function<bool(int, int)> before = rowsBefore(c, ascending);
    // Rows a statement already ordered this way (a search by its sort
    // field) stay where they are: one pass instead of a sort and a copy.
    const bool inOrder = std::is_sorted(order.begin(), order.end(), before);
    if (!inOrder)
        std::stable_sort(order.begin(), order.end(), before);
    beginResetModel();
    if (!inOrder)
        permuteRows(order);
    endResetModel();
}

void GridModel::sortTree(const std::function<bool(int, int)>& before)
{
    // Siblings sort among themselves; each row takes its descendants along,
    // so the rows stay a parent followed by its subtree.
    const int n = RowCount();
    // Needs child lists built for the current rows; otherwise nothing is sorted.
    if (n == 0 || childStart_.size() != n + 2)
        return;
    QVector<int> order;
    order.reserve(n);
    std::vector<std::vector<int>> levels;
    std::vector<std::size_t> next;
    // Each level holds one parent's sorted children and next the index of its next child to emit,
    // giving a preorder without recursion.
    auto push = [&](int parentRow) {
        std::vector<int> kids(std::size_t(childCount(parentRow)));
        for (int i = 0; i < int(kids.size()); ++i)
            kids[std::size_t(i)] = childAt(parentRow, i);
        std::stable_sort(kids.begin(), kids.end(), before);
        levels.push_back(std::move(kids));
        next.push_back(0);
    };
    push(-1);
    while (!levels.empty()) {
        if (next.back() == levels.back().size()) {
            levels.pop_back();
            next.pop_back();
            continue;
        }
        const int r = levels.back()[next.back()++];
        order.append(r);
        if (childCount(r) > 0)
            push(r);
    }
    // Fewer rows than n means some row was never reached from the top, as with a loop of parents;
    // the rows then stay in place.
    if (order.size() != n)
        return;
    QVector<int> newOfOld(n);
    for (int i = 0; i < n; ++i)
        newOfOld[order[i]] = i;
    remapTreeRows(newOfOld, [&] { permuteRows(order); });
}

GridModel::Store GridModel::storeOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Text:
    case ColumnKind::Tree: return Store::Text;
    case ColumnKind::Graphic: return Store::Image;
    case ColumnKind::Increment: return Store::None;
    // Every other kind, dates, times, lists and check boxes included, is stored as numbers.
    default: return Store::Number;
    }
}

GridModel::Cells GridModel::newCells(ColumnKind kind)
{
    Cells cells;
    cells.store = storeOf(kind);
    // Number columns take a new slot in numbers_, which already has a cell per row; the other
    // stores are sized to the rows here.
    if (cells.store == Store::Number)
        cells.slot = numbers_.addColumn();
    else
        cells.resize(RowCount());
    return cells;
}

void GridModel::resizeCells(int n)
{
    numbers_.resize(n);
    for (Cells& cells : cells_)
        cells.resize(n);
}

// The number store's cells are the model's (numbers_), changed for every
// column at once.
void GridModel::Cells::reserve(int n)
{
    if (store == Store::Text)
        text.reserve(n);
    else if (store == Store::Image)
        images.reserve(n);
}

void GridModel::Cells::insertEmpty(int pos)
{
    if (store == Store::Text)
        text.insertEmpty(pos);
    else if (store == Store::Image)
        images.insert(pos, QImage());
}

void GridModel::Cells::removeAt(int r)
{
    if (store == Store::Text)
        text.removeAt(r);
    else if (store == Store::Image)
        images.removeAt(r);
}

void GridModel::Cells::resize(int n)
{
    if (store == Store::Text)
        text.resize(n);
    else if (store == Store::Image)
        images.resize(n);
}

void GridModel::setCell(int c, int r, const QVariant& v)
{
    Cells& cells = cells_[c];
    switch (cells.store) {
    case Store::Text:
        if (v.isValid())
            cells.text.set(r, v.toString(), false); // a valid value that reads as null is an empty text
        else
            cells.text.set(r, QStringView(), true);
        break;
    case Store::Image:
        cells.images[r] = v.isValid() ? v.value<QImage>() : QImage();
        break;
    case Store::Number: {
        double d = std::numeric_limits<double>::quiet_NaN();
        if (v.typeId() == QMetaType::QString) {
            double x = 0;
            if (TryStrToFloat(v.toString(), x))
                d = x;
        } else if (v.isValid()) {
            d = v.toDouble();
        }
        numbers_.column(cells.slot)[r] = d;
        break;
    }
    case Store::None:
        break;
    }
}

QVariant GridModel::cell(int c, int r) const
{
    if (cellEmpty(c, r))
        return {};
    const Cells& cells = cells_[c];
    switch (cells.store) {
    case Store::Text: return cells.text.at(r);
    case Store::Image: return cells.images[r];
    case Store::Number: return number(cells, r);
    default: return {};
    }
}

// Cells of the None store, the Increment columns, are never empty.
bool GridModel::cellEmpty(int c, int r) const
{
    const Cells& cells = cells_[c];
    switch (cells.store) {
    case Store::Text: return cells.text.isNull(r);
    case Store::Image: return cells.images[r].isNull();
    case Store::Number: return std::isnan(number(cells, r));
    default: return false;
    }
}

// Switching on or off rebuilds the child lists and collapses every row.
void GridModel::setTree(bool on)
{
    beginResetModel();
    tree_ = on;
    resetTree();
    serveFirstBatch();
    endResetModel();
}

// Makes the parent lists on first need, every row top-level, at level 0 and collapsed; with no
// rows there is nothing to make.
void GridModel::linkRows()
{
    if (linked() || ids_.isEmpty())
        return;
    parents_.fill(-1, RowCount());
    levels_.fill(0, RowCount());
    open_.fill(false, RowCount());
}

void GridModel::setRowParent(int r, int parentRow)
{
    linkRows();
    parents_[r] = parentRow;
    // The level is taken from the parent's, so a parent must get its own parent before its
    // children do.
    levels_[r] = parentRow < 0 ? 0 : levels_[parentRow] + 1;
    treeBuilt_ = false;
}

// Builds the child lists as one array by counting: childStart_[p] to childStart_[p + 1] spans row
// p's children in childList_, and slot n holds the top-level rows. With parents {-1, 0, 0},
// childList_ is {1, 2, 0}: rows 1 and 2 under row 0, then row 0 at top level. Children keep their
// row order.
void GridModel::buildChildren()
{
    // Counted and placed through plain pointers: indexing the lists checks
    // for sharing on every access, which cost more than the work itself.
    linkRows();
    const int n = RowCount();
    childStart_.fill(0, n + 2);
    childList_.resize(n);
    siblingPos_.resize(n);
    int* start = childStart_.data();
    int* list = childList_.data();
    int* sibling = siblingPos_.data();
    const int* parents = parents_.constData();
    // Each row's place among its siblings is the count of those before it.
    for (int r = 0; r < n; ++r)
        sibling[r] = start[(parents[r] < 0 ? n : parents[r]) + 1]++;
    for (int i = 1; i < n + 2; ++i)
        start[i] += start[i - 1];
    for (int r = 0; r < n; ++r)
        list[start[parents[r] < 0 ? n : parents[r]] + sibling[r]] = r;
}

bool GridModel::rowHasChildren(int r) const
{
    // Until the children are known again (rows inserted into a tree), every
    // row may have some.
    if (r < 0 || r >= RowCount() || childStart_.size() != RowCount() + 2)
        return true;
    return childCount(r) > 0;
}

int GridModel::childCount(int parentRow) const
{
    // A parentRow below 0 means the top level, kept in slot RowCount().
    const int p = parentRow < 0 ? RowCount() : parentRow;
    return childStart_[p + 1] - childStart_[p];
}

int GridModel::childAt(int parentRow, int i) const
{
    return childList_[childStart_[parentRow < 0 ? RowCount() : parentRow] + i];
}

int GridModel::rowOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    // A tree index holds its data row in the internal id, while its row is the place in shown_.
    return tree_ ? int(index.internalId()) : index.row();
}

QModelIndex GridModel::indexOfRow(int r, int column) const
{
    if (!tree_)
        return index(r, column);
    if (column < 0 || column >= ColumnCount())
        return {};
    const int place = placeOfRow(r);
    // The index may name a place not yet served; servedIndex filters such places out.
    return place < 0 ? QModelIndex() : createIndex(place, column, quintptr(r));
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (tree_) {
        // Tree rows are given to the view as one flat list of the shown rows, so no index has a
        // parent.
        if (parent.isValid() || column < 0 || column >= ColumnCount() || row < 0 || row >= served_)
            return {};
        return createIndex(row, column, quintptr(shown_[row]));
    }
    if (parent.isValid() || row < 0 || row >= served_ || column < 0 || column >= ColumnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridModel::parent(const QModelIndex&) const
{
    return {};
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // The view sees only the served rows.
    return parent.isValid() ? 0 : served_;
}

void GridModel::resetTree()
{
    buildChildren();
    open_.fill(false, RowCount());
    rebuildShown();
}

void GridModel::rebuildShown()
{
    const int n = RowCount();
    shown_.clear();
    // Rows not shown keep -1 in pos_; without tree mode or with stale child lists shown_ stays
    // empty.
    pos_.fill(-1, n);
    if (!tree_ || childStart_.size() != n + 2)
        return;
    // open_ may be shorter than the rows, as after appended rows, so it is grown to n, the new
    // rows collapsed.
    open_.resize(n);
    shown_.resize(n);
    int* shown = shown_.data();
    int* pos = pos_.data();
    const int* start = childStart_.constData();
    const int* list = childList_.constData();
    const bool* open = open_.constData();
    // Depth first through the child lists, into expanded rows only; each
    // level keeps its next child's place in the list.
    std::vector<int> next, end;
    next.push_back(start[n]);
    end.push_back(start[n + 1]);
    int count = 0;
    while (!next.empty()) {
        if (next.back() == end.back()) {
            next.pop_back();
            end.pop_back();
            continue;
        }
        const int r = list[next.back()++];
        pos[r] = count;
        shown[count++] = r;
        if (open[r] && start[r + 1] > start[r]) {
            next.push_back(start[r]);
            end.push_back(start[r + 1]);
        }
    }
    shown_.resize(count);
}

// Returns the rows whose state changed, sorted. When none of them is shown with children, the
// view's layout does not change and only the flags are set: a hidden row's state takes effect when
// its ancestor opens.
QVector<int> GridModel::setRowsExpanded(const QVector<int>& rows, bool on)
{
    linkRows();
    QVector<int> changed;
    bool relayout = false;
    for (int r : rows)
        if (r >= 0 && r < open_.size() && open_[r] != on) {
            changed.append(r);
            relayout = relayout || (tree_ && rowShown(r) && rowHasChildren(r));
        }
    if (!std::is_sorted(changed.begin(), changed.end()))
        std::sort(changed.begin(), changed.end());
    if (!relayout) {
        for (int r : std::as_const(changed))
            open_[r] = on;
        return changed;
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QVector<int> oldRows;
    oldRows.reserve(before.size());
    // Persistent indexes are remembered by data row, so each can be placed again after shown_ is
    // rebuilt.
    for (const QModelIndex& i : before)
        oldRows.append(rowOf(i));
    for (int r : std::as_const(changed))
        open_[r] = on;
    rebuildShown();
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after.append(indexOfRow(oldRows[k], before[k].column()));
    serveAfterRelayout(after);
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return changed;
}

QVector<int> GridModel::setAllExpanded(bool on)
{
    linkRows();
    QVector<int> rows;
    rows.reserve(RowCount());
    for (int r = 0; r < RowCount(); ++r)
        if (open_[r] != on)
            rows.append(r);
    return setRowsExpanded(rows, on);
}

// Returns every row below r, sorted by row, or none when not a tree or the child lists are stale.
QVector<int> GridModel::descendants(int r) const
{
    QVector<int> out;
    if (!tree_ || r < 0 || r >= RowCount() || childStart_.size() != RowCount() + 2)
        return out;
    QVector<int> stack{r};
    while (!stack.isEmpty()) {
        const int p = stack.takeLast();
        for (int i = childCount(p) - 1; i >= 0; --i) {
            const int c = childAt(p, i);
            out.append(c);
            stack.append(c);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column(), r = rowOf(index);
    const GridColumn& col = columns_[c];
    switch (role) {
    case Qt::DisplayRole:
        // Check box and picture cells show no text; their value comes through the check state and
        // decoration roles.
        if (col.kind == ColumnKind::CheckBox || col.kind == ColumnKind::Graphic)
            return {};
        return cellText(c, r);
    case Qt::EditRole:
        return cellText(c, r);
    case Qt::CheckStateRole:
        if (col.kind == ColumnKind::CheckBox)
            return !cellEmpty(c, r) && number(cells_[c], r) != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (col.kind == ColumnKind::Graphic && !cellEmpty(c, r))
            return cells_[c].images[r];
        return {};
    case Qt::TextAlignmentRole:
        return int(col.alignment | Qt::AlignVCenter);
    case IdRole:
        return ids_[r];
    case Qt::BackgroundRole: {
        const CellLook* look = looks_.find(c, r);
        if (look && look->color)
            return tcolor::brush(*look->color);
        // A cell's own colour wins over the column's; a column colour of clWindow leaves the
        // view's default.
        return col.color == tcolor::clWindow ? QVariant() : tcolor::brush(col.color);
    }
    case Qt::ForegroundRole: {
        const CellLook* look = looks_.find(c, r);
        return look && look->textColor ? tcolor::brush(*look->textColor) : QVariant();
    }
    case Qt::FontRole: {
        const CellLook* look = looks_.find(c, r);
        if (!look || !look->fontStyle)
            return {};
        // Only the style is set, so the view's own family and size stay.
        QFont f;
        f.setBold(*look->fontStyle & fsBold);
        f.setItalic(*look->fontStyle & fsItalic);
        f.setUnderline(*look->fontStyle & fsUnderline);
        f.setStrikeOut(*look->fontStyle & fsStrikeOut);
        return f;
    }
    case Qt::ToolTipRole: {
        const CellLook* look = looks_.find(c, r);
        return look && !look->hint.isEmpty() ? QVariant(look->hint) : QVariant();
    }
    case Qt::SizeHintRole: {
        const int h = looks_.rowHeight(r);
        // Width -1 leaves the width to the view; only a row height set by script is given.
        return h > 0 ? QVariant(QSize(-1, h)) : QVariant();
    }
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int c = index.column(), r = rowOf(index);
    GridColumn& col = columns_[c];
    if (role == Qt::CheckStateRole && col.kind == ColumnKind::CheckBox) {
        // Any check state other than Checked stores 0.
        setCell(c, r, value.toInt() == Qt::Checked ? 1.0 : 0.0);
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    QString text = value.toString();
    // List editors hand back the chosen item's text; the accept hook and the
    // cell take its index, as the data layer writes lookups by index.
    if (col.kind == ColumnKind::List) {
        // Text not among the items becomes index 0.
        const int i = col.items.indexOf(text);
        text = QString::number(std::max(i, 0));
    }
    // A refusing hook leaves the cell as it was and reports the edit as not done.
    if (editAccept && !editAccept(c, r, text))
        return false;
    switch (col.kind) {
    case ColumnKind::Number: {
        double d = 0;
        // Empty or unreadable number, date and time text empties the cell rather than storing 0.
        setCell(c, r, text.isEmpty() || !TryStrToFloat(text, d) ? QVariant() : QVariant(d));
        break;
    }
    case ColumnKind::Date:
    case ColumnKind::Time: {
        TDateTime d = 0;
        const bool ok = col.kind == ColumnKind::Time ? TryStrToTime(text, d) : TryStrToDateTime(text, d);
        setCell(c, r, text.isEmpty() || !ok ? QVariant() : QVariant(double(d)));
        break;
    }
    case ColumnKind::List:
        setCell(c, r, text.toInt());
        break;
    default:
        setCell(c, r, text.isEmpty() ? QVariant() : QVariant(text));
    }
    emit dataChanged(index, index);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::TextAlignmentRole)
        return int(columns_[section].headerAlignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!tree_ || !rowHasChildren(rowOf(index)))
        f |= Qt::ItemNeverHasChildren;
    const GridColumn& col = columns_[index.column()];
    if (col.kind == ColumnKind::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    else if (editable && col.editing && col.kind != ColumnKind::Increment && col.kind != ColumnKind::Graphic)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace kestro::grid
