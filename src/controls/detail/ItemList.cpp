/*
 * Implements a flat, one-column list model whose rows hold display text, a UserRole value and a
 * map of any other roles. Each change is wrapped in the model signals that views and persistent
 * indexes rely on.
 */
#include "controls/detail/ItemList.h"

#include <algorithm>
#include <numeric>

namespace kestro::detail {

void ItemList::setRows(const Rows& rows)
{
    // Old rows leave and new ones arrive in two steps. An empty side skips its step, so no range
    // ends at -1.
    if (!rows_.isEmpty()) {
        beginRemoveRows({}, 0, int(rows_.size()) - 1);
        rows_.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        rows_ = rows;
        endInsertRows();
    }
}

int ItemList::rowCount(const QModelIndex& parent) const
{
    // Flat: no index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& r = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.text;
    case Qt::UserRole: return r.user;
    // A role never set gives an invalid QVariant.
    default: return r.other.value(role);
    }
}

bool ItemList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Values count as equal only when their types also match, so int 1 and string "1" count as a
    // change.
    const auto same = [&value](const QVariant& v) { return v.userType() == value.userType() && v == value; };
    const Row& current = rows_.at(index.row());
    QList<int> roles{role};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QString text = value.toString();
        // The value is stored as text, so int 5 becomes "5"; unchanged text returns true without a
        // signal.
        if (text == current.text)
            return true;
        rows_[index.row()].text = text;
        // Display and edit share the text, so both roles are announced.
        roles = {Qt::DisplayRole, Qt::EditRole};
    } else if (role == Qt::UserRole) {
        if (same(current.user))
            return true;
        rows_[index.row()].user = value;
    } else {
        const auto found = current.other.constFind(role);
        // Setting an absent role to an invalid value is no change; an invalid value removes a role
        // that exists.
        if (found == current.other.cend() ? !value.isValid() : same(*found))
            return true;
        if (value.isValid())
            rows_[index.row()].other.insert(role, value);
        else
            rows_[index.row()].other.remove(role);
    }
    emit dataChanged(index, index, roles);
    return true;
}

Qt::ItemFlags ItemList::flags(const QModelIndex& index) const
{
    // The root accepts drops, for example onto an empty list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled;
}

bool ItemList::insertRows(int row, int count, const QModelIndex& parent)
{
    // row may equal the size, which appends; new rows start empty.
    if (parent.isValid() || row < 0 || row > rows_.size() || count < 1)
        return false;
    beginInsertRows({}, row, row + count - 1);
    rows_.insert(row, count, Row{});
    endInsertRows();
    return true;
}

bool ItemList::removeRows(int row, int count, const QModelIndex& parent)
{
    // The whole range must lie inside the list.
    if (parent.isValid() || row < 0 || count < 1 || row + count > rows_.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.remove(row, count);
    endRemoveRows();
    return true;
}

void ItemList::sort(int column, Qt::SortOrder order)
{
    // Only column 0 sorts, and fewer than two rows need nothing.
    if (column != 0 || rows_.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> byOld(rows_.size());
    std::iota(byOld.begin(), byOld.end(), 0);
    // The compare is case-sensitive. The stable sort keeps equal texts in their old order in both
    // directions, since descending swaps the arguments rather than reversing the result.
    const auto less = [this](int a, int b) { return rows_.at(a).text.compare(rows_.at(b).text) < 0; };
    if (order == Qt::AscendingOrder)
        std::stable_sort(byOld.begin(), byOld.end(), less);
    else
        std::stable_sort(byOld.begin(), byOld.end(), [&less](int a, int b) { return less(b, a); });
    Rows sorted;
    sorted.reserve(rows_.size());
    QVector<int> newRow(rows_.size());
    for (int i = 0; i < byOld.size(); ++i) {
        sorted.append(rows_.at(byOld.at(i)));
        // newRow maps old rows to new ones: texts c,a,b sorted ascending give byOld 1,2,0 and
        // newRow 2,0,1.
        newRow[byOld.at(i)] = i;
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Every persistent index moves with its row, always in column 0.
    for (const QModelIndex& i : from)
        to << index(newRow.at(i.row()), 0);
    rows_ = sorted;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace kestro::detail
