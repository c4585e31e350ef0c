#pragma once
// The item list behind a lookup combo box: a one-column list model whose
// rows are an implicitly shared vector, so boxes showing the same lookup
// list hold one copy of it until one of them changes. Behaves towards
// QComboBox as its default item model does: text for the display and edit
// roles, data for the user role, any other role kept per row.

#include <QAbstractListModel>
#include <QMap>
#include <QVariant>
#include <QVector>

namespace kestro::detail {

class ItemList : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString text;
        QVariant user;
        QMap<int, QVariant> other;
    };
    using Rows = QVector<Row>;

    explicit ItemList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every row: one removal, then one insertion of all of them.
    void setRows(const Rows& rows);
    const Rows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // Stable, by the text compared with case, as the default model sorts.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    Rows rows_;
};

} // namespace kestro::detail
