#include "controls/tree/TdbTreeView.h"
#include "controls/grid/ColumnBuilders.h"
#include "controls/grid/GridCellValues.h"

#include "controls/ListSharing.h"
#include "controls/tree/TreeBuild.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "database/Lookup.h"
#include "database/Schema.h"
#include "platform/grid/NumberColumns.h"
#include "platform/grid/TextCells.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <memory>
#include <optional>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

const QChar CR = u'\r';

// How a column's cells are read from the result.
using Rule = kestro::CellRule;
// How a result column is kept: as text for text cells, as values for the rest.
enum class Keep : quint8 { None, Text, Value };

// One read of a tree's statement: the columns planned from it, each result
// column kept as its cells need it, the records, and their placing. Trees
// bound alike share one within a refresh of the lists; each still fills its
// own model from it.
struct TreeRead {
    kestro::TreeStatement statement;
    int width = 0;
    QVector<GridColumn> cols;
    QVector<Rule> rules;
    QVector<int> source;
    QVector<Keep> keep;
    QVector<kestro::grid::TextCells> texts;    // by result column, in result order
    QVector<QVector<kestro::Variant>> values;  // the same for Keep::Value
    kestro::TreeRecords records;
    QVector<QHash<qint64, int>> itemOfId;      // list columns: choice by record id
    // Without and with the empty first row; placed when first asked for.
    std::optional<QVector<kestro::TreePlacement>> placed[2];

    const QVector<kestro::TreePlacement>& placing(bool emptyRow)
    {
        std::optional<QVector<kestro::TreePlacement>>& p = placed[emptyRow ? 1 : 0];
        if (!p)
            p = kestro::NestTreeRecords(records.data(), qsizetype(records.size()), emptyRow);
        return *p;
    }
};

// The reads of the living sharing scope, by connection and tree settings.
struct SharedTreeReads {
    QHash<QString, std::shared_ptr<TreeRead>> byKey;
};

// A column of the tree planned from the result's column names: how its
// cells are read and from which result column; a list column's choices and
// a calculated field's kind are settled once the rows are read.
struct PlannedColumn {
    GridColumn col;
    Rule rule = Rule::Text;
    int source = -1;
    bool lookup = false;
    bool calc = false;
};

// The tree's columns by field type: the grid's builders, but a REAL column
// takes no number mask and a counter sorts as text.
struct TreeBuilder {
    QStringView fieldType;
    void (*build)(GridColumn&, const QString& table, const QString& field);
    Rule rule;
};

constexpr TreeBuilder kTreeBuilders[] = {
    {u"BOOLEAN", [](GridColumn& c, const QString&, const QString&) { kestro::columns::yesNo(c); }, Rule::Boolean},
    {u"CURRENCY", kestro::columns::currency, Rule::Real},
    {u"REAL", [](GridColumn& c, const QString&, const QString&) { kestro::columns::number(c); }, Rule::Real},
    {u"INTEGER", [](GridColumn& c, const QString&, const QString&) { kestro::columns::number(c); }, Rule::Integer},
    {u"DATETIME", [](GridColumn& c, const QString&, const QString&) { kestro::columns::date(c); }, Rule::Date},
    {u"DATE", [](GridColumn& c, const QString&, const QString&) { kestro::columns::date(c); }, Rule::Date},
    {u"TIME", [](GridColumn& c, const QString&, const QString&) { kestro::columns::time(c); }, Rule::Date},
    {u"COUNTER", [](GridColumn& c, const QString&, const QString&) { kestro::columns::counter(c); }, Rule::Integer},
    {u"IMAGE", [](GridColumn& c, const QString&, const QString&) { kestro::columns::image(c); }, Rule::Image},
};

// A field of another table the tree's table links to by "id_<table>" shows
// as a list of that table's items, unless it is a calculated field with a
// select of its own.
bool showsAsLookup(const QString& mainTable, const QString& table, const QString& field, kestro::FieldType type)
{
    return table.compare(mainTable, Qt::CaseInsensitive) != 0
           && kestro::FieldExists(mainTable, QStringLiteral("id_") + table)
           && !(type == kestro::FieldType::Calc
                && kestro::GetCalcFieldExpression(table, field).contains(QLatin1String("select "), Qt::CaseInsensitive));
}

// Column k, for item k of the statement; its result column is k + 2, after
// the record id and the parent id.
PlannedColumn treeColumn(const kestro::TreeStatement& st, const QStringList& names, int k)
{
    PlannedColumn p;
    GridColumn& col = p.col;
    const QString K = st.types.value(k);
    QString t, f;
    kestro::SplitTableField(st.items[k], t, f);
    col.TableName = t;
    col.FieldName = f;
    col.FieldType = K;
    p.source = k + 2;
    if (k == 0) {
        col.kind = ColumnKind::Tree;
        col.FieldType = QStringLiteral("TEXT");
        return p;
    }
    if (kestro::columns::marker(col, names.value(p.source))) {
        p.rule = Rule::Skip;
        return p;
    }
    const kestro::FieldType type = kestro::fieldTypeNamed(K);
    if (showsAsLookup(st.table, t, f, type)) {
        col.kind = ColumnKind::List;
        col.ForeignKey = QStringLiteral("id_") + t;
        col.ForeignKeyFull = st.table + QStringLiteral(".id_") + t;
        col.FieldType = QStringLiteral("FK");
        p.source = int(names.indexOf(col.ForeignKeyFull));
        p.rule = Rule::Lookup;
        p.lookup = true;
        return p;
    }
    if (type == kestro::FieldType::Calc) {
        // A number or a text column by the values: decided once they are read.
        col.footerAlignment = Qt::AlignRight;
        col.canInput = false;
        col.inputCaption = kestro::Lang.Calculated_field;
        p.rule = Rule::Real;
        p.calc = true;
        return p;
    }
    for (const TreeBuilder& b : kTreeBuilders)
        if (K == b.fieldType) {
            b.build(col, t, f);
            p.rule = b.rule;
            return p;
        }
    kestro::columns::text(col);
    col.FieldType = QStringLiteral("TEXT");
    return p;
}

// Runs the statement and plans the columns; throws the sql layer's error.
// The whole result is read first: the rows are placed only once every
// record is known. The columns are planned from the result's names before
// the rows are read, so that each result column is kept as its cells need it.
std::shared_ptr<TreeRead> readTree(kestro::sql::Connection* conn, const QString& sql, const kestro::TreeStatement& st)
{
    kestro::sql::ResultSet rs = kestro::ReadyConnection(conn).query(sql);
    auto out = std::make_shared<TreeRead>();
    TreeRead& rd = *out;
    rd.statement = st;
    QStringList names;
    for (int i = 0; i < rs.columnCount(); ++i)
        names << rs.columnName(i);
    const int width = rd.width = rs.columnCount();
    const int n = int(st.items.size());
    QVector<GridColumn>& cols = rd.cols;
    QVector<Rule>& rules = rd.rules;
    QVector<int>& source = rd.source;
    QVector<bool> calc(n, false), lookup(n, false);
    for (int k = 0; k < n; ++k) {
        PlannedColumn p = treeColumn(st, names, k);
        cols << std::move(p.col);
        rules << p.rule;
        source << p.source;
        calc[k] = p.calc;
        lookup[k] = p.lookup;
    }
    QVector<Keep>& keep = rd.keep;
    keep.fill(Keep::None, width);
    for (int k = 0; k < n; ++k) {
        const int s = source[k];
        if (rules[k] != Rule::Skip && s >= 0 && s < width)
            keep[s] = rules[k] == Rule::Text && keep[s] != Keep::Value ? Keep::Text : Keep::Value;
    }
    QVector<kestro::grid::TextCells>& texts = rd.texts;
    QVector<QVector<kestro::Variant>>& values = rd.values;
    texts.resize(width);
    values.resize(width);
    QVector<int> textColumns, valueColumns;
    for (int i = 0; i < width; ++i) {
        if (keep[i] == Keep::Text)
            textColumns << i;
        else if (keep[i] == Keep::Value)
            valueColumns << i;
    }

    while (rs.next()) {
        kestro::TreeRecord rec;
        std::int64_t x = 0;
        if (width > 0 && rs.integer(0, x)) {
            rec.id = x;
        } else {
            const kestro::Variant id = width > 0 ? rs.value(0) : kestro::Variant();
            rec.id = id.isNullOrEmpty() ? -1 : id.toInt64();
        }
        if (width > 1 && rs.integer(1, x)) {
            rec.parentNull = false;
            rec.parent = x;
        } else {
            const kestro::Variant parent = width > 1 ? rs.value(1) : kestro::Variant();
            rec.parentNull = parent.isNullOrEmpty();
            rec.parent = rec.parentNull ? 0 : parent.toInt64();
        }
        if (rd.records.size() == rd.records.capacity())
            rd.records.reserve(kestro::grid::grownBytes((rd.records.size() + 1) * sizeof(rec),
                                                        rd.records.capacity() * sizeof(rec)) /
                               sizeof(rec));
        rd.records.push_back(rec);
        // Texts go straight into one buffer per column, without a QString
        // each; an empty text leaves the cell empty.
        for (int i : std::as_const(textColumns)) {
            kestro::grid::TextCells& cells = texts[i];
            const kestro::sql::RawCell cell = rs.raw(i);
            if (cell.kind == kestro::sql::RawCell::Kind::Text) {
                if (cell.bytes == 0)
                    cells.appendNull();
                else
                    cells.appendUtf8(QByteArrayView(cell.utf8, cell.bytes));
                continue;
            }
            const QString t = rs.text(i);
            cells.appendNull();
            if (!t.isEmpty())
                cells.set(cells.size() - 1, t);
        }
        for (int i : std::as_const(valueColumns))
            values[i].append(rs.value(i));
    }
    rs = kestro::sql::ResultSet();

    // The choices of list columns, and the kind of calculated ones by the values read.
    QVector<QHash<qint64, int>>& itemOfId = rd.itemOfId;
    itemOfId.resize(n);
    for (int k = 0; k < n; ++k) {
        GridColumn& col = cols[k];
        if (lookup[k]) {
            kestro::columns::lookupChoices(col, col.TableName, col.FieldName, st.types.value(k), itemOfId[k]);
        } else if (calc[k]) {
            // A number column when the result holds numbers, else text.
            bool numeric = false;
            const int s = source[k];
            if (s < width)
                for (const kestro::Variant& v : std::as_const(values[s]))
                    if (!v.isNullOrEmpty()) {
                        numeric = v.type() == kestro::Variant::Type::Double || v.type() == kestro::Variant::Type::Int64;
                        break;
                    }
            col.kind = numeric ? ColumnKind::Number : ColumnKind::Text;
            rules[k] = numeric ? Rule::Real : Rule::Text;
        }
    }
    return out;
}

// The rows into the model, in the order the nesting places them; `own`:
// the read is this tree's alone, so its text buffers may move into the
// model.
void fillTreeModel(GridModel& m, TreeRead& read, bool emptyRow, bool own)
{
    const int n = int(read.cols.size());
    const int width = read.width;
    const QVector<Rule>& rules = read.rules;
    const QVector<int>& source = read.source;
    const QVector<Keep>& keep = read.keep;
    const kestro::TreeRecords& records = read.records;
    const QVector<kestro::TreePlacement>& placed = read.placing(emptyRow);
    // The model takes the ids, the parents and the text columns whole, each
    // column's texts in the placing's order; everything else is set cell by
    // cell before the fill ends.
    const int rows = int(placed.size());
    QVector<int> ids(rows), parents(rows), order(rows);
    for (int i = 0; i < rows; ++i) {
        const kestro::TreePlacement& p = placed[i];
        order[i] = p.record;
        ids[i] = p.record < 0 ? -1 : int(records[p.record].id);
        parents[i] = p.parent;
    }
    // Each column's kept values by record, looked up once rather than per
    // row; null where the column takes none from the result.
    QVector<const kestro::Variant*> valuesOf(n, nullptr);
    QVector<int> textSource(n, -1), lastUse(width, -1);
    bool anyValues = false;
    for (int k = 0; k < n; ++k) {
        const int s = source[k];
        if (rules[k] == Rule::Skip || s < 0 || s >= width)
            continue;
        if (keep[s] == Keep::Text) {
            textSource[k] = s;
            lastUse[s] = k;
        } else {
            valuesOf[k] = std::as_const(read.values[s]).constData();
            anyValues = true;
        }
    }
    // A read of this tree alone gives each buffer to the last column showing
    // it; a shared read, and columns before that, copy it.
    QVector<kestro::grid::TextCells> columnTexts(n);
    for (int k = 0; k < n; ++k) {
        const int s = textSource[k];
        if (s < 0)
            continue;
        if (own && lastUse[s] == k)
            columnTexts[k] = std::move(read.texts[s]);
        else
            columnTexts[k] = read.texts[s];
        columnTexts[k].permute(order);
    }
    m.beginFill();
    m.fillTreeRows(std::move(ids), std::move(parents), std::move(columnTexts));
    for (int r = 0; r < rows && (emptyRow || anyValues); ++r) {
        const kestro::TreePlacement& p = placed[r];
        if (p.record < 0) {
            m.setCell(0, r, kestro::Lang.None);
            m.setCellTextColor(0, r, kestro::grid::tcolor::clGrayText);
            continue;
        }
        for (int k = 0; k < n; ++k) {
            if (!valuesOf[k])
                continue;
            const kestro::Variant& v = valuesOf[k][p.record];
            if (v.isNullOrEmpty()) {
                if (rules[k] == Rule::Boolean)
                    m.setCell(k, r, 0);
                continue;
            }
            switch (rules[k]) {
            case Rule::Lookup: {
                const int idx = read.itemOfId[k].value(v.toInt64(), -1);
                if (idx >= 0)
                    m.setCell(k, r, idx);
                break;
            }
            default:
                kestro::storeFieldCell(m, k, r, rules[k], v);
            }
        }
    }
    m.endFill();
}

} // namespace

TdbTreeView::TdbTreeView(QWidget* parent) : TdbStringGridEx(parent, false)
{
    unpreparedModel()->setTree(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setdbParentTable(QString());
    setdbParentTableId(-1);
    setdbSortField(QString());
    setdbSortAsc(true);
    setKeepUserSort(false);
    setdbIfUsed(false);
    setdbLimit(0);
    setAllowCreateEmpty(false);
    setdbSQL(QString());
    buildTreePopupMenu();
}

void TdbTreeView::rowsExpandedChanged(const QVector<int>& rows, bool on)
{
    // Expanding every row announces each one: build nothing for nobody.
    if (!on || !wantsEvent(QStringLiteral("OnExpand")))
        return;
    for (int r : rows) {
        kestro::VariantArray args{r};
        fire(QStringLiteral("OnExpand"), args);
    }
}

QString TdbTreeView::dbGetTableName() const
{
    return kestro::LookupTableName(dbForeignKey());
}

QString TdbTreeView::dbForeignKeyShort() const { return kestro::LookupFieldName(dbForeignKey()); }

void TdbTreeView::readAsSearchControl(kestro::SearchControl& c) const
{
    c.kind = kestro::SearchControl::TreeView;
    c.itemId = dbItemID();
    c.foreignKey = dbForeignKey();
    c.tableName = dbGetTableName();
    c.dbField = dbField();
    if (const int row = selectedRow(); row >= 0 && grid()->ColumnCount() > 0)
        c.displayText = grid()->cellText(0, row);
    for (int r : selectedRows())
        if (dbIndexToID(r) != -1)
            c.selectedIds << dbIndexToID(r);
}

void TdbTreeView::reportError(const QString& message, const QString& sql)
{
    kestro::ShowSqlError(kestro::SqlSource::ofControl(this), message, sql);
}

void TdbTreeView::refreshList()
{
    // The project's procedure for a change runs after each rebuild: it
    // keeps its moment.
    if (isVisible() || !dbOnChange().isEmpty()) {
        dbExecute();
        return;
    }
    setPendingFill([this] { dbExecute(); });
}

QString TdbTreeView::dbExecute()
{
    clearPendingFill(); // this rebuild stands for it
    if (dbForeignKey().isEmpty() || dbListFields().isEmpty())
        return {};
    kestro::TreeSettings s;
    static_cast<kestro::ListSettings&>(s) = listSettings();
    s.dbForeignKey = dbForeignKey();
    s.dbFieldParentID = dbFieldParentID();

    // Within a refresh, trees of the same connection, free statement and
    // settings that build the statement (table, parent field, list fields,
    // filter, sort, limit) take the first one's read, statement included. A
    // failed read is not kept: each tree tries and reports for itself.
    kestro::sql::Connection* conn = searchConnection();
    SharedTreeReads* shared = kestro::ListSharing::store<SharedTreeReads>();
    QString key;
    if (shared)
        key = QStringList{QString::number(quintptr(conn)), dbSQL(), s.dbForeignKey, s.dbFieldParentID, s.dbListFields,
                          s.dbFilter, s.dbCustomOrderBy, QString::number(s.dbLimit), QString::number(s.dialect->isMySQL())}
                  .join(QChar(0));
    std::shared_ptr<TreeRead> read = shared ? shared->byKey.value(key) : nullptr;
    const kestro::TreeStatement st = read ? read->statement : kestro::BuildTreeStatement(s);

    GridModel* m = gridModel();
    oldSelRow_ = selectedRow();
    QVector<int> widths;
    for (int c = 0; c < m->ColumnCount(); ++c)
        widths << header()->sectionSize(c);
    dbClear();

    const QString sql = dbSQL().isEmpty() ? st.sql : dbSQL();
    // Only an SQLite read shows the hourglass, as the report query's does.
    const bool hourglass = !s.dialect->isMySQL() && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        bool on;
        ~CursorBack() { if (on) QGuiApplication::restoreOverrideCursor(); }
    } cursorBack{hourglass};

    if (!read) {
        try {
            read = readTree(conn, sql, st);
        } catch (const kestro::sql::Error& e) {
            if (hourglass) {
                QGuiApplication::restoreOverrideCursor();
                cursorBack.on = false;
            }
            reportError(e.message(), sql);
            return st.sql;
        }
        if (shared)
            shared->byKey.insert(key, read);
    }
    setdbGetSqlStatement(sql);

    const int n = int(read->cols.size());
    for (int k = 0; k < n; ++k) {
        kestro::grid::GridColumn col = read->cols[k];
        // A header click sorts only the tree column and a picture column.
        col.canSort = col.kind == ColumnKind::Tree || col.kind == ColumnKind::Graphic;
        m->addColumn(col);
        header()->resizeSection(k, 5);
    }

    applyColumnSettings(dbListFieldsNames().isEmpty() ? QStringList() : dbListFieldsNames().split(u','));

    fillTreeModel(*m, *read, FirstEmptyItem() && m->ColumnCount() > 0, !shared);

    setFooters(dbListFooters().isEmpty() ? QStringList() : dbListFooters().split(u','));
    restoreWidths(widths);
    if (oldSelRow_ >= m->RowCount()) {
        selectRow(m->RowCount() - 1);
        scrollToSelected();
    } else {
        selectRow(oldSelRow_);
    }
    fire(QStringLiteral("OnDataChange"));
    return st.sql;
}

void TdbTreeView::ExpandAll()
{
    expandAll();
}

void TdbTreeView::CollapseAll()
{
    collapseAll();
}

void TdbTreeView::ExpandNode(int Index)
{
    GridModel* m = gridModel();
    if (Index < 0 || Index >= m->RowCount())
        return;
    for (int p = m->rowParent(Index); p >= 0; p = m->rowParent(p))
        setExpanded(m->indexOfRow(p), true);
}

// --- the record ------------------------------------------------------------
// The tree takes part in a record as a lookup of its foreign key, not as
// the grid it derives from.

void TdbTreeView::prepareNewRecord(const kestro::NewRecord&)
{
    setdbItemID(-1);
    FullExpand();
}

void TdbTreeView::clearRecord() { setdbItemID(-1); }

kestro::RequiredValue TdbTreeView::requiredValue() const
{
    const QString fk = dbForeignKey();
    if (!fk.contains(u'.'))
        return kestro::RequiredValue::Given;
    return kestro::requiredOf(fk.section(u'.', 0, 0), dbForeignKeyShort(), dbItemID() == -1);
}

// A new record is linked only through a foreign key naming its table.
QString TdbTreeView::saveColumn(const kestro::RecordSave& save) const
{
    const QString fk = dbForeignKey();
    if (fk.isEmpty() || (save.insert && !fk.contains(u'.')))
        return {};
    return save.keyColumn(dbForeignKeyShort());
}

// A button's statement does not see the tree; a report's sees its node.
kestro::SqlValue TdbTreeView::sqlValueFor(kestro::SqlValueMode mode)
{
    const int id = dbItemID();
    switch (mode) {
    case kestro::SqlValueMode::Save: return {id == -1 ? QStringLiteral("NULL") : QString::number(id)};
    case kestro::SqlValueMode::Report: return {QString::number(id)};
    case kestro::SqlValueMode::SqlAction: break;
    }
    return {};
}

void TdbTreeView::loadRecord(const kestro::RecordRow& row)
{
    DbControl::loadRecord(row);
    CollapseAll();
    const int shown = selectedRow();
    if (shown >= 0)
        ExpandNode(shown);
}

void TdbTreeView::loadColumn(const kestro::RecordRow& row, int i)
{
    if (dbForeignKey().compare(row.table + u'.' + row.names[i], Qt::CaseInsensitive) == 0)
        setdbItemID(row.idValue(i));
}
