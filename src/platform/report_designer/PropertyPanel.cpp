/*
 * Shows one node's properties as a two-column table. Column 0 holds the label, with the property
 * key under Qt::UserRole. Column 1 holds the value, with kDefRole (an index into defs_) and
 * kBitRole. setNode rebuilds every row with filling_ set, so the itemChanged signals it causes are
 * ignored. Later edits reach commit, which checks the text by PropDef kind and writes it through
 * write() or the data-set branch. The delegate puts a combo box, filled from choices(), on the
 * value rows of enum and data-set properties.
 */
#include "platform/report_designer/PropertyPanel.h"

#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace kestro::report::design {

// Enumerations and data sets are chosen from a list; the rest is typed.
class InspectorDelegate : public QStyledItemDelegate {
public:
    explicit InspectorDelegate(PropertyPanel* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PropDef* d = owner_->defAt(index.row());
        // Only a property's own row (bit below 0) of Enum or DataSet kind gets a list. Set item
        // rows and every other kind use the default editor.
        if (d && index.data(PropertyPanel::kBitRole).toInt() < 0 && (d->kind == PropKind::Enum || d->kind == PropKind::DataSet)) {
            auto* box = new QComboBox(parent);
            box->addItems(owner_->choices(*d));
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentText(index.data().toString());
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The chosen entry is written back as text, and commit then sees it through itemChanged.
        if (auto* box = qobject_cast<QComboBox*>(editor)) model->setData(index, box->currentText());
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    PropertyPanel* owner_;
};

PropertyPanel::PropertyPanel(QWidget* parent) : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(1, new InspectorDelegate(this));
    // Every item change reaches commit, check-box toggles as well as typed values.
    connect(this, &QTableWidget::itemChanged, this, &PropertyPanel::commit);
}

const PropDef* PropertyPanel::defAt(int row) const
{
    // Returns null for a row with no value item or with an index outside defs_.
    const QTableWidgetItem* v = item(row, 1);
    if (!v) return nullptr;
    const int i = v->data(kDefRole).toInt();
    return i >= 0 && i < defs_.size() ? &defs_[i] : nullptr;
}

QStringList PropertyPanel::choices(const PropDef& d) const
{
    // The leading empty entry lets a data set be cleared.
    if (d.kind == PropKind::DataSet) return QStringList{QString()} + dataSets_;
    return d.values;
}

int PropertyPanel::rowOf(const QString& name) const
{
    // Matches the key stored under Qt::UserRole, not the indented label, ignoring case. The first
    // matching row wins.
    for (int r = 0; r < rowCount(); ++r)
        if (item(r, 0) && item(r, 0)->data(Qt::UserRole).toString().compare(name, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

void PropertyPanel::setNode(Node* n)
{
    // While filling_ is set, commit ignores the itemChanged signals caused by setText and
    // setCheckState below.
    filling_ = true;
    node_ = n;
    setRowCount(0);
    // A null node gives no definitions, so the loop below never dereferences n.
    defs_ = n ? propertiesOf(*n) : QVector<PropDef>{};
    for (int i = 0; i < defs_.size(); ++i) {
        const PropDef& d = defs_[i];
        const QString value = n->attr(d.name);
        const auto addRow = [&](const QString& label, const QString& key, int bit) {
            const int row = rowCount();
            insertRow(row);
            auto* name = new QTableWidgetItem(label);
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            name->setData(Qt::UserRole, key);
            setItem(row, 0, name);
            auto* v = new QTableWidgetItem;
            v->setData(kDefRole, i);
            v->setData(kBitRole, bit);
            setItem(row, 1, v);
            return v;
        };
        // Each property first gets its own row with bit -1.
        QTableWidgetItem* v = addRow(d.name, d.name, -1);
        if (d.kind == PropKind::Set) {
            // A set is stored as an integer mask, and item b is checked when bit b is set. For
            // example, mask 5 checks items 0 and 2.
            const int mask = value.toInt();
            v->setText(setText(d, mask));
            // The set's own row is not editable; it only shows the summary text.
            v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            for (int b = 0; b < d.values.size(); ++b) {
                QTableWidgetItem* item = addRow(QStringLiteral("    ") + d.values[b], d.name + u'.' + d.values[b], b);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(mask & (1 << b) ? Qt::Checked : Qt::Unchecked);
            }
        } else if (d.kind == PropKind::Bool) {
            v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The check state comes from flag(), with d.on as the default for an absent attribute.
            // The text shows the stored value when there is one, else True or False from that
            // default.
            const bool on = n->flag(d.name, d.on);
            v->setText(n->has(d.name) ? value : on ? QStringLiteral("True") : QStringLiteral("False"));
            v->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        } else {
            QString shown = value;
            // Each CR LF shows as the two characters \n, so the value fits on one line. commit
            // turns them back for every kind except numbers, colours and Name.
            shown.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
            v->setText(shown);
            if (d.kind == PropKind::Color) {
                const QColor c = parseColor(value);
                // A value that does not parse as a colour gets no swatch.
                if (c.isValid()) v->setData(Qt::DecorationRole, c);
            }
        }
    }
    filling_ = false;
}

void PropertyPanel::write(const QString& name, const QString& value)
{
    // Nothing is written when the node already holds exactly this value, so a no-op records no
    // undo step. An absent attribute is still written, even when attr() returns the same text.
    if (!node_ || (node_->attr(name) == value && node_->has(name))) return;
    // The snapshot is taken before set(), so undo returns to the old value.
    emit aboutToChange();
    node_->set(name, value);
    emit written(name);
    emit changed();
}

void PropertyPanel::commit(QTableWidgetItem* it)
{
    // Ignores changes made while filling and any change in the name column.
    if (filling_ || !node_ || it->column() != 1) return;
    const PropDef* d = defAt(it->row());
    if (!d) return;
    const PropDef def = *d; // the rows are made again by changed()
    const int bit = it->data(kBitRole).toInt();
    // An item row flips its bit in the mask read fresh from the node. For example, mask 5 with bit
    // 1 checked becomes 7.
    if (def.kind == PropKind::Set && bit >= 0) {
        int mask = node_->attr(def.name).toInt();
        mask = it->checkState() == Qt::Checked ? mask | (1 << bit) : mask & ~(1 << bit);
        write(def.name, QString::number(mask));
        return;
    }
    if (def.kind == PropKind::Bool) {
        write(def.name, it->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    }
    QString text = it->text();
    // Until the queued refresh runs, the cell keeps the refused text.
    const auto refuse = [&](const QString& why) {
        Ui::message(QStringLiteral("Error"), why, MsgIcon::Error, MsgOk, this);
        // the rows are made again once the editor that refused is gone
        QMetaObject::invokeMethod(this, &PropertyPanel::refresh, Qt::QueuedConnection);
    };
    double number;
    if (def.kind == PropKind::Number || def.kind == PropKind::Integer) {
        if (!parseNumber(text, number)) return refuse(QStringLiteral("\"%1\" is not a valid number for %2.").arg(text, def.name));
        // Integers are rounded, so "2.6" is stored as 3. Other numbers are rewritten through
        // formatNumber.
        text = def.kind == PropKind::Integer ? QString::number(qRound64(number)) : formatNumber(number);
    } else if (def.kind == PropKind::Color) {
        // Empty text and clNone, in any letter case, are accepted without parsing.
        if (!text.trimmed().isEmpty() && !parseColor(text).isValid() && text.trimmed().compare(QLatin1String("clNone"), Qt::CaseInsensitive) != 0)
            return refuse(QStringLiteral("\"%1\" is not a colour.").arg(text));
    } else if (def.name == u"Name") {
        text = text.trimmed();
        // Names are checked across the whole tree from its root. Finding the node itself is
        // allowed, so re-entering its own name passes.
        Node* root = node_;
        while (root->parent) root = root->parent;
        Node* other = root->find(text);
        if (text.isEmpty() || (other && other != node_))
            return refuse(QStringLiteral("The name \"%1\" is empty or used by another component.").arg(text));
    } else {
        text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    }
    // This branch bypasses write(), so written() is not emitted here. An unchanged data set falls
    // through to write().
    if (def.kind == PropKind::DataSet && node_->attr(def.name) != text) {
        // the file names the data set twice; both follow the choice
        emit aboutToChange();
        node_->set(def.name, text);
        node_->set(QStringLiteral("DataSet"), text);
        emit changed();
        return;
    }
    write(def.name, text);
}

} // namespace kestro::report::design
