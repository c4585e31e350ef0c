/*
 * Fills a drag-only tree from a report's data sets, variables and script functions. refresh clears
 * everything and rebuilds three fixed top-level items (Data, Variables, Functions) in that order,
 * and dataRoot, variablesRoot and functionsRoot read them back by that index. Each draggable leaf
 * stores the text a memo inserts under kInsertRole. Columns also store "DataSet\nField" under
 * kFieldRole. mimeData turns the first dragged item into plain text and, for columns, a kFieldMime
 * payload that DesignCanvas::dropEvent splits on the newline to build a field memo.
 */
#include "platform/report_designer/DataTree.h"

#include "platform/report/Report.h"
#include "platform/report_designer/DesignCanvas.h"
#include "platform/report_designer/DesignModel.h"

#include <QMimeData>

namespace kestro::report::design {

DataTree::DataTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Rebuilds at once; a null report leaves only the three empty roots.
void DataTree::setReport(TfrxReport* report)
{
    report_ = report;
    refresh();
}

QTreeWidgetItem* DataTree::child(QTreeWidgetItem* parent, const QString& text)
{
    // The null test sits in the loop condition, so a null parent simply yields null.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

void DataTree::refresh()
{
    clear();
    auto* data = new QTreeWidgetItem(this, {QStringLiteral("Data")});
    auto* variables = new QTreeWidgetItem(this, {QStringLiteral("Variables")});
    auto* functions = new QTreeWidgetItem(this, {QStringLiteral("Functions")});
    // Roots are enabled only, so they can be neither selected nor dragged.
    for (QTreeWidgetItem* top : {data, variables, functions}) top->setFlags(Qt::ItemIsEnabled);
    if (!report_) return;

    QStringList shown;
    for (TfrxDBDataset* ds : report_->dataSets()) {
        auto* set = new QTreeWidgetItem(data, {ds->UserName()});
        set->setFlags(Qt::ItemIsEnabled);
        // Lower-cased names let the Datasets pass below skip a set already listed, ignoring case:
        // a supplied "Orders" hides a file entry "ORDERS".
        shown << ds->UserName().toLower();
        for (const QString& col : ds->columns()) {
            auto* c = new QTreeWidgetItem(set, {col});
            c->setData(0, kInsertRole, fieldExpression(ds->UserName(), col));
            c->setData(0, kFieldRole, ds->UserName() + u'\n' + col);
            c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    // data sets the file names but nobody supplies: their names only
    if (Node* list = report_->model().child(QStringLiteral("Datasets")))
        for (auto& item : list->children) {
            // DataSetName is read first, with DataSet as its fallback; entries with neither are
            // skipped.
            const QString name = item->attr(QStringLiteral("DataSetName"), item->attr(QStringLiteral("DataSet")));
            if (name.isEmpty() || shown.contains(name.toLower())) continue;
            shown << name.toLower();
            // These entries carry no insert text and no field, so dragging one gives empty text.
            new QTreeWidgetItem(data, {name});
        }

    // Variables go under the Variables root itself until a category line appears.
    QTreeWidgetItem* category = variables;
    for (const QString& v : report_->variableNames()) {
        // A leading space marks a category: " Totals" then "Sum" puts Sum under a node "Totals",
        // and every later name follows until the next category.
        if (v.startsWith(u' ')) {
            category = new QTreeWidgetItem(variables, {v.mid(1)});
            category->setFlags(Qt::ItemIsEnabled);
            continue;
        }
        auto* item = new QTreeWidgetItem(category, {v});
        // A variable is inserted in brackets, e.g. "[Total]".
        item->setData(0, kInsertRole, u'[' + v + u']');
        item->setToolTip(0, report_->variable(v));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }

    // The engine's own categories first, then the others as written.
    for (const char* key : {"ctDate", "ctString", "ctMath", "ctConv", "ctOther"})
        new QTreeWidgetItem(functions, {TfrxReport::categoryText(QLatin1String(key))});
    for (const UserFunction& f : report_->userFunctions()) {
        // Categories are matched by exact text, so a function whose category equals a built-in
        // category's caption joins that node.
        QTreeWidgetItem* cat = child(functions, f.category);
        if (!cat) cat = new QTreeWidgetItem(functions, {f.category});
        cat->setFlags(Qt::ItemIsEnabled);
        auto* item = new QTreeWidgetItem(cat, {f.name});
        item->setToolTip(0, f.declaration);
        // A declaration containing '(' gives "[Name()]", otherwise "[Name]".
        item->setData(0, kInsertRole, u'[' + f.name + (f.declaration.contains(u'(') ? QStringLiteral("()]") : QStringLiteral("]")));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    data->setExpanded(true);
    // Only Data and its set nodes start expanded; variables and functions stay collapsed.
    for (int i = 0; i < data->childCount(); ++i) data->child(i)->setExpanded(true);
}

QStringList DataTree::mimeTypes() const { return {QLatin1String(kFieldMime), QStringLiteral("text/plain")}; }

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Only the first item is used, which matches the single-selection mode set in the constructor.
    if (items.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    const QTreeWidgetItem* it = items.first();
    m->setText(it->data(0, kInsertRole).toString());
    const QString field = it->data(0, kFieldRole).toString();
    // Only columns carry a field, so only they give the canvas the field format.
    if (!field.isEmpty()) m->setData(QLatin1String(kFieldMime), field.toUtf8());
    return m;
}

} // namespace kestro::report::design
