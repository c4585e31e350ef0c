#include "platform/grid/GridModel.h"

#include "platform/core/Format.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace kestro::grid {

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

int GridModel::addColumn(const GridColumn& col)
{
    const int c = ColumnCount();
    beginInsertColumns({}, c, c);
    columns_.append(col);
    for (Row& r : rows_)
        r.cells.append(QVariant());
    endInsertColumns();
    return c;
}

void GridModel::removeColumn(int c)
{
    if (c < 0 || c >= ColumnCount())
        return;
    beginRemoveColumns({}, c, c);
    columns_.removeAt(c);
    for (Row& r : rows_)
        r.cells.removeAt(c);
    if (sortedColumn_ == c)
        sortedColumn_ = -1;
    else if (sortedColumn_ > c)
        --sortedColumn_;
    endRemoveColumns();
}

void GridModel::clearColumns()
{
    beginResetModel();
    columns_.clear();
    rows_.clear();
    served_ = 0;
    sortedColumn_ = -1;
    endResetModel();
}

void GridModel::columnChanged(int c)
{
    emit headerDataChanged(Qt::Horizontal, c, c);
    if (served_ > 0)
        emit dataChanged(index(0, c), index(served_ - 1, c));
}

void GridModel::clearRows()
{
    beginResetModel();
    rows_.clear();
    served_ = 0;
    endResetModel();
}

void GridModel::beginFill()
{
    filling_ = true;
}

int GridModel::appendRow(int id)
{
    Row r;
    r.id = id;
    r.cells.resize(ColumnCount());
    rows_.append(std::move(r));
    const int n = RowCount() - 1;
    if (!filling_ && n < served_ + 1 && served_ < kBatch) {
        beginInsertRows({}, served_, served_);
        ++served_;
        endInsertRows();
    }
    return n;
}

void GridModel::endFill()
{
    filling_ = false;
    beginResetModel();
    served_ = std::min(RowCount(), kBatch);
    endResetModel();
}

void GridModel::ensureServed(int r)
{
    if (r < served_ || r >= RowCount())
        return;
    const int last = std::min(RowCount(), (r / kBatch + 1) * kBatch);
    beginInsertRows({}, served_, last - 1);
    served_ = last;
    endInsertRows();
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && served_ < RowCount();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int last = std::min(RowCount(), served_ + kBatch);
    beginInsertRows({}, served_, last - 1);
    served_ = last;
    endInsertRows();
}

int GridModel::rowOfId(int id) const
{
    for (int r = 0; r < RowCount(); ++r)
        if (rows_[r].id == id)
            return r;
    return -1;
}

QString GridModel::cellText(int c, int r) const
{
    const GridColumn& col = columns_[c];
    if (col.kind == ColumnKind::Increment)
        return QString::number(r + 1);
    const QVariant& v = rows_[r].cells[c];
    if (!v.isValid())
        return {};
    switch (col.kind) {
    case ColumnKind::Number: {
        const double d = v.toDouble();
        const QString num = col.formatMask.isEmpty() ? FloatToStr(d) : FormatFloat(col.formatMask, d);
        return col.textBefore + num + col.textAfter;
    }
    case ColumnKind::Date: {
        const double d = v.toDouble();
        if (col.FieldType == QLatin1String("DATETIME") ||
            (col.FieldType == QLatin1String("CALC") && col.FieldTypeCalc == QLatin1String("DATETIME")))
            return DateTimeToStr(d);
        return DateToStr(d);
    }
    case ColumnKind::Time:
        return TimeToStr(v.toDouble());
    case ColumnKind::List: {
        const int i = v.toInt();
        return i >= 0 && i < col.items.size() ? col.items[i] : QString();
    }
    case ColumnKind::CheckBox:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ColumnKind::Graphic:
        return {};
    default:
        return v.toString();
    }
}

double GridModel::cellNumber(int c, int r) const
{
    const QVariant& v = rows_[r].cells[c];
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        return TryStrToFloat(v.toString(), d) ? d : 0;
    }
    return v.toDouble();
}

bool GridModel::footerValue(int c, double& out) const
{
    const GridColumn& col = columns_[c];
    out = 0;
    switch (col.footer) {
    case FooterFormula::None:
        return false;
    case FooterFormula::Count:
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

void GridModel::sortBy(int c, bool ascending)
{
    if (c < 0 || c >= ColumnCount()) {
        sortedColumn_ = -1;
        return;
    }
    sortedColumn_ = c;
    sortAsc_ = ascending;
    const GridColumn& col = columns_[c];
    beginResetModel();
    auto key = [&](const Row& row, int cc) -> QVariant { return row.cells[cc]; };
    const bool numeric = col.sortKind == SortKind::Numeric || col.sortKind == SortKind::Date ||
                         col.kind == ColumnKind::Number || col.kind == ColumnKind::Date ||
                         col.kind == ColumnKind::Time;
    const Qt::CaseSensitivity cs =
        col.sortKind == SortKind::CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Text of list cells is their item text; empty cells sort first.
    auto text = [&](const Row& row) {
        const QVariant& v = key(row, c);
        if (!v.isValid())
            return QString();
        if (col.kind == ColumnKind::List) {
            const int i = v.toInt();
            return i >= 0 && i < col.items.size() ? col.items[i] : QString();
        }
        return v.toString();
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const bool ea = !a.cells[c].isValid(), eb = !b.cells[c].isValid();
        int cmp;
        if (ea || eb)
            cmp = ea == eb ? 0 : (ea ? -1 : 1);
        else if (numeric) {
            const double x = a.cells[c].toDouble(), y = b.cells[c].toDouble();
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else
            cmp = QString::compare(text(a), text(b), cs);
        return ascending ? cmp < 0 : cmp > 0;
    });
    endResetModel();
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= served_ || column < 0 || column >= ColumnCount())
        return {};
    return createIndex(row, column);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : served_;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column(), r = index.row();
    const GridColumn& col = columns_[c];
    switch (role) {
    case Qt::DisplayRole:
        if (col.kind == ColumnKind::CheckBox || col.kind == ColumnKind::Graphic)
            return {};
        return cellText(c, r);
    case Qt::EditRole:
        return cellText(c, r);
    case Qt::CheckStateRole:
        if (col.kind == ColumnKind::CheckBox)
            return rows_[r].cells[c].toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (col.kind == ColumnKind::Graphic && rows_[r].cells[c].isValid())
            return rows_[r].cells[c].value<QImage>();
        return {};
    case Qt::TextAlignmentRole:
        return int(col.alignment | Qt::AlignVCenter);
    case IdRole:
        return rows_[r].id;
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int c = index.column(), r = index.row();
    GridColumn& col = columns_[c];
    if (role == Qt::CheckStateRole && col.kind == ColumnKind::CheckBox) {
        rows_[r].cells[c] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    QString text = value.toString();
    // List editors hand back the chosen item's text; the accept hook and the
    // cell take its index, as the data layer writes lookups by index.
    if (col.kind == ColumnKind::List) {
        const int i = col.items.indexOf(text);
        text = QString::number(std::max(i, 0));
    }
    if (editAccept && !editAccept(c, r, text))
        return false;
    switch (col.kind) {
    case ColumnKind::Number: {
        double d = 0;
        rows_[r].cells[c] = text.isEmpty() || !TryStrToFloat(text, d) ? QVariant() : QVariant(d);
        break;
    }
    case ColumnKind::Date:
    case ColumnKind::Time: {
        TDateTime d = 0;
        const bool ok = col.kind == ColumnKind::Time ? TryStrToTime(text, d) : TryStrToDateTime(text, d);
        rows_[r].cells[c] = text.isEmpty() || !ok ? QVariant() : QVariant(double(d));
        break;
    }
    case ColumnKind::List:
        rows_[r].cells[c] = text.toInt();
        break;
    default:
        rows_[r].cells[c] = text.isEmpty() ? QVariant() : QVariant(text);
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
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const GridColumn& col = columns_[index.column()];
    if (col.kind == ColumnKind::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    else if (editable && col.editing && col.kind != ColumnKind::Increment && col.kind != ColumnKind::Graphic)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace kestro::grid
