// The grid's search: gathering the search controls' values, running the
// statement, building the typed columns and filling the rows.

#include "controls/grid/TdbStringGridEx.h"
#include "controls/grid/ColumnBuilders.h"
#include "controls/grid/GridCellValues.h"
#include "controls/grid/SearchControls.h"
#include "platform/ui/WaitCursor.h"

#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "platform/core/DateTime.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QHeaderView>
#include <algorithm>
#include <cmath>
#include <vector>

using kestro::SearchChange;
using kestro::SearchControl;
using kestro::grid::ColumnKind;
using kestro::grid::FooterFormula;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::SortKind;

namespace {

const QChar CR = u'\r';

using kestro::WaitCursor;

// Column class and settings of a calculated field by its result type.
void calcColumn(GridColumn& col, const QString& x)
{
    // The three numeric result types share one number column with a right-aligned footer. Any name
    // not listed here, such as TEXT, falls through to a text column.
    if (x == u"INTEGER" || x == u"REAL" || x == u"CURRENCY") {
        kestro::columns::number(col);
        col.footerAlignment = Qt::AlignRight;
    } else if (x == u"BOOLEAN") {
        kestro::columns::yesNo(col);
    } else if (x == u"DATETIME" || x == u"DATE") {
        kestro::columns::date(col);
    } else if (x == u"TIME") {
        kestro::columns::time(col);
    } else {
        kestro::columns::text(col);
    }
}

// What the column builders read of the grid and its statement.
struct ColumnContext {
    // Compared case-insensitively with each field's table to tell main-table fields from related
    // ones.
    QString mainTable;
    bool fillRelated = true; // related tables' fields get lookups and edits
    // Taken from AllowEdit(). It turns on editing only for columns whose builder or lookup path
    // applies it.
    bool allowEdit = false;
};

// One result column of a search: the field it shows and its type name.
struct SearchField {
    QString resultName; // the column's name in the result
    QString fieldType;
    // Split from the statement item written as table.field.
    QString table, field;
    // fillFromSearch clears this for a calculated field whose expression contains its own select.
    bool lookupsAllowed = true;
};

// A list column's choices by record id and the result column holding the
// foreign key; the key column is -1 elsewhere.
struct LookupColumn {
    // Result-set index of the mainTable.id_<table> column that fillFromSearch finds after building
    // an FK column. Cells of the list column are looked up through this key rather than through
    // their own value.
    int keyColumn = -1;
    // Filled by lookupChoices. It maps a related record id to the item index shown in the list.
    QHash<qint64, int> itemOfId;
};

// Case-insensitive, so a field of "Orders" in a grid whose main table is "orders" is not related.
bool isRelated(const ColumnContext& ctx, const SearchField& f)
{
    return f.table.toLower() != ctx.mainTable.toLower();
}

// A related table's field is read-only when related fields are not filled;
// others take edits when the grid allows them.
void relatedFieldEditing(GridColumn& col, const ColumnContext& ctx, const SearchField& f)
{
    if (!ctx.fillRelated && isRelated(ctx, f)) {
        col.canInput = false;
        col.inputCaption = kestro::Lang.Disabled;
    } else if (ctx.allowEdit) {
        col.editing = true;
    }
}

// Builders by field type.
void currencyColumn(GridColumn& col, const SearchField& f) { kestro::columns::currency(col, f.table, f.field); }

// The mask shows up to eight decimal places without padding zeros.
void realColumn(GridColumn& col, const SearchField&)
{
    kestro::columns::number(col);
    col.formatMask = QStringLiteral("0.########");
}

void integerColumn(GridColumn& col, const SearchField&) { kestro::columns::number(col); }

void yesNoColumn(GridColumn& col, const SearchField&) { kestro::columns::yesNo(col); }

void dateColumn(GridColumn& col, const SearchField&) { kestro::columns::date(col); }

void timeColumn(GridColumn& col, const SearchField&) { kestro::columns::time(col); }

void calcFieldColumn(GridColumn& col, const SearchField& f)
{
    // Option 3 of the field is read as the calculation's result type. A field without one is
    // treated as TEXT, so it builds a text column.
    QString resultType = kestro::ReadFieldOption(f.table, f.field, 3);
    if (resultType.isEmpty())
        resultType = QStringLiteral("TEXT");
    calcColumn(col, resultType);
    // A calculated value can't be typed in, so the input line shows the calculated-field caption
    // instead.
    col.canInput = false;
    col.inputCaption = kestro::Lang.Calculated_field;
    // Kept so that cellRule reads the cells by the result type rather than as CALC.
    col.FieldTypeCalc = resultType;
}

void counterColumn(GridColumn& col, const SearchField&)
{
    kestro::columns::counter(col);
    // A numeric sort puts 10 after 9 rather than after 1.
    col.sortKind = SortKind::Numeric;
}

void imageColumn(GridColumn& col, const SearchField&) { kestro::columns::image(col); }

void textColumn(GridColumn& col, const SearchField&) { kestro::columns::text(col); }

// One row of the type table: the exact type name that selects it, the builder, and whether
// relatedFieldEditing runs afterwards.
struct ColumnBuilder {
    QStringView fieldType;
    void (*build)(GridColumn&, const SearchField&);
    bool editable; // takes the related-field editing rule
};

// Matched by exact, case-sensitive type name, first match wins. The CALC, COUNTER and IMAGE rows
// never pass through relatedFieldEditing, so they never get editing turned on.
constexpr ColumnBuilder kColumnBuilders[] = {
    {u"BOOLEAN", yesNoColumn, true},
    {u"CURRENCY", currencyColumn, true},
    {u"REAL", realColumn, true},
    {u"INTEGER", integerColumn, true},
    {u"DATETIME", dateColumn, true},
    {u"DATE", dateColumn, true},
    {u"TIME", timeColumn, true},
    {u"CALC", calcFieldColumn, false},
    {u"COUNTER", counterColumn, false},
    {u"IMAGE", imageColumn, false},
};
// Any other type shows as text.
constexpr ColumnBuilder kTextBuilder{u"TEXT", textColumn, true};

// A field of a related table the main table links to by "id_<table>"
// becomes a list of that table's items.
GridColumn lookupColumn(const ColumnContext& ctx, const SearchField& f, LookupColumn& lookup)
{
    // Builds a list column whose choices come from the related table. It is also editable whenever
    // the grid allows edits, whatever fillRelated says.
    GridColumn col;
    col.kind = ColumnKind::List;
    kestro::columns::lookupChoices(col, f.table, f.field, f.fieldType, lookup.itemOfId);
    if (ctx.allowEdit)
        col.editing = true;
    // For main table "orders" and related table "clients", ForeignKey is "id_clients" and
    // ForeignKeyFull is "orders.id_clients".
    col.ForeignKey = QStringLiteral("id_") + f.table;
    col.ForeignKeyFull = ctx.mainTable + QStringLiteral(".id_") + f.table;
    // The FK type is what cellRule and fillFromSearch test to treat the column as a lookup.
    col.FieldType = QStringLiteral("FK");
    return col;
}

bool showsAsLookup(const ColumnContext& ctx, const SearchField& f)
{
    // All four must hold: related fields are filled, the table is not the main one, the main table
    // has the id_<table> link field, and lookups are allowed.
    return ctx.fillRelated && isRelated(ctx, f) && kestro::FieldExists(ctx.mainTable, QStringLiteral("id_") + f.table)
           && f.lookupsAllowed;
}

// The column of one search field; a list column also fills its lookup.
GridColumn searchColumn(const ColumnContext& ctx, const SearchField& f, LookupColumn& lookup)
{
    GridColumn col;
    // When marker takes the result name, the column is returned as marker built it, without
    // TableName or FieldName.
    if (kestro::columns::marker(col, f.resultName))
        return col;
    if (showsAsLookup(ctx, f)) {
        col = lookupColumn(ctx, f, lookup);
    } else {
        // Starts at the text builder, so any type missing from the table builds a text column.
        const ColumnBuilder* builder = &kTextBuilder;
        for (const ColumnBuilder& b : kColumnBuilders)
            if (f.fieldType == b.fieldType) {
                builder = &b;
                break;
            }
        builder->build(col, f);
        if (builder->editable)
            relatedFieldEditing(col, ctx, f);
        // The builder's spelling is stored, so an unmatched type ends up with FieldType TEXT.
        col.FieldType = builder->fieldType.toString();
    }
    col.TableName = f.table;
    col.FieldName = f.field;
    return col;
}

// How the cells of a built column are read from the result.
kestro::CellRule cellRule(const GridColumn& col)
{
    using Rule = kestro::CellRule;
    const QString& type = col.FieldType;
    // For a calculated column the value rules use its result type. CALC with REAL reads as Real,
    // and CALC with INTEGER reads as CalcInteger, which also accepts reals.
    const QString& valueType = type == u"CALC" ? col.FieldTypeCalc : type;
    // The order matters: FK and AUTOINC are decided first, then a check-box kind wins over any
    // value type.
    if (type == u"FK")
        return Rule::Lookup;
    if (type == u"AUTOINC")
        return Rule::Skip;
    if (col.kind == ColumnKind::CheckBox)
        return Rule::Check;
    // Plain INTEGER and COUNTER columns read integer cells. A calculated INTEGER column is caught
    // only by the next test.
    if (type == u"COUNTER" || type == u"INTEGER")
        return Rule::Integer;
    if (valueType == u"INTEGER")
        return Rule::CalcInteger;
    if (valueType == u"REAL" || valueType == u"CURRENCY")
        return Rule::Real;
    if (valueType == u"DATE" || valueType == u"TIME" || valueType == u"DATETIME")
        return Rule::Date;
    if (valueType == u"BOOLEAN")
        return Rule::Boolean;
    if (type == u"IMAGE")
        return Rule::Image;
    return Rule::Text;
}

// Where one column's cells go and how they are read. Values the database
// hands over in the column's own form (an integer for an integer column,
// UTF-8 for a text) go straight into the column's cells; any other goes
// through a Variant and storeFieldCell, which reads it by the same rules.
struct FillColumn {
    // Decided once per column in fillRows and used for every cell of that column.
    kestro::CellRule rule = kestro::CellRule::Text;
    // Points into the lookups vector passed to fillRows. Only the Lookup rule reads it.
    const LookupColumn* lookup = nullptr;
    // When this is null, numeric rules return false from storeFast and the cell goes through
    // storeSlowly. fillRows reloads it after each block append.
    double* numbers = nullptr; // the column's cells in a number store
    kestro::grid::TextCells* texts = nullptr;
};

// A cell the fast forms below do not take.
void storeSlowly(GridModel& m, const kestro::sql::ResultSet& rs, int c, int r, const FillColumn& col)
{
    using Rule = kestro::CellRule;
    // A null or empty value leaves the cell empty, except for Boolean, which stores 0.
    const kestro::Variant v = rs.value(c);
    if (v.isNullOrEmpty()) {
        if (col.rule == Rule::Boolean)
            m.setCell(c, r, 0);
        return;
    }
    // Every rule other than Lookup defers to storeFieldCell with the same rule.
    if (col.rule != Rule::Lookup) {
        kestro::storeFieldCell(m, c, r, col.rule, v);
        return;
    }
    // For a lookup, the value in column c is ignored and the key column's value picks the list
    // item. keyColumn is not negative here, because storeFast already returned true in that case.
    const kestro::Variant key = rs.value(col.lookup->keyColumn);
    if (key.isNullOrEmpty())
        return;
    if (const int item = col.lookup->itemOfId.value(key.toInt64(), -1); item >= 0)
        m.setNumber(c, r, item);
}

// Cell (c, r) from the current row; false when the fast forms do not take it.
bool storeFast(const kestro::sql::ResultSet& rs, int c, int r, const FillColumn& col)
{
    using Rule = kestro::CellRule;
    using Kind = kestro::sql::RawCell::Kind;
    const kestro::sql::RawCell v = rs.raw(c);
    // A null cell is finished with the cell left empty. The exception is Boolean, which goes on to
    // storeSlowly so that it stores 0.
    if (v.kind == Kind::Null)
        return col.rule != Rule::Boolean; // an empty yes/no cell shows "neither"
    // Each case returns false when the raw kind is not the one it handles or its store is missing.
    double* out = col.numbers;
    switch (col.rule) {
    case Rule::Integer:
        if (v.kind != Kind::Integer || !out)
            return false;
        out[r] = double(v.integer);
        return true;
    case Rule::CalcInteger:
        if (!out || (v.kind != Kind::Integer && v.kind != Kind::Real))
            return false;
        // Real results are truncated toward zero: 3.7 stores 3 and -3.7 stores -3.
        out[r] = v.kind == Kind::Integer ? double(v.integer) : double(qlonglong(std::trunc(v.real)));
        return true;
    case Rule::Real:
        if (!out || (v.kind != Kind::Integer && v.kind != Kind::Real))
            return false;
        out[r] = v.kind == Kind::Integer ? double(v.integer) : v.real;
        return true;
    case Rule::Date:
        if (!out || v.kind != Kind::Text)
            return false;
        if (const double d = kestro::storedDateTime(v.utf8, v.bytes); d != 0) // a zero date shows as empty
            out[r] = d;
        return true;
    case Rule::Boolean:
        if (!out || v.kind != Kind::Integer)
            return false;
        // 1 stores 1 and 0 stores 2, while storeSlowly stores 0 for a null. Any other integer
        // leaves the cell as it was.
        if (v.integer == 0 || v.integer == 1)
            out[r] = v.integer == 1 ? 1 : 2;
        return true;
    case Rule::Text:
        if (!col.texts || v.kind != Kind::Text)
            return false;
        // An empty string leaves the text cell unset.
        if (v.bytes > 0)
            col.texts->setUtf8(r, v.utf8, v.bytes);
        return true;
    case Rule::Lookup: {
        // A list column whose key column was not found stays empty.
        if (col.lookup->keyColumn < 0)
            return true;
        const kestro::sql::RawCell key = rs.raw(col.lookup->keyColumn);
        if (key.kind == Kind::Null)
            return true;
        if (key.kind != Kind::Integer || !out)
            return false;
        // An id missing from itemOfId leaves the cell empty.
        if (const int item = col.lookup->itemOfId.value(key.integer, -1); item >= 0)
            out[r] = item;
        return true;
    }
    // AUTOINC cells are not read from the result.
    case Rule::Skip:
        return true;
    // Check, Image and any other rule always go through storeSlowly.
    default:
        return false;
    }
}

// The rows of the result into the model; the record id follows the
// columns. The rule of each column is decided once, not per cell.
void fillRows(GridModel& m, kestro::sql::ResultSet& rs, int idColumn, const QVector<LookupColumn>& lookups)
{
    // Only columns present in both the model and the result are filled.
    const int columns = std::min(m.ColumnCount(), rs.columnCount());
    std::vector<FillColumn> cols(std::size_t(std::max(columns, 0)));
    for (int i = 0; i < columns; ++i) {
        cols[i].rule = cellRule(m.column(i));
        // The lookups vector is indexed by the same column number, so it needs an entry for each
        // filled column.
        cols[i].lookup = &lookups[i];
    }
    // runQuery already moved to the first row. An empty result returns before beginFill, so the
    // model is not touched.
    if (!rs.onRow())
        return;
    m.beginFill();
    // Rows are taken in blocks (the count is not known up front): one
    // append per row and column costs more than the value it holds.
    constexpr int Block = 1024;
    // Filling starts after any rows already in the model.
    int r = m.RowCount();
    int taken = r;
    // The destructor runs on every exit, including an exception. Through the reference to r, it
    // drops the unused tail of the last block and then ends the fill.
    struct FillEnd {
        GridModel& m;
        const int& used;
        ~FillEnd()
        {
            m.dropRowsFrom(used);
            m.endFill();
        }
    } end{m, r};
    // The record id sits right after the fieldCount list columns. If the result is shorter than
    // that, every row gets id -1.
    const bool hasId = idColumn < rs.columnCount();
    for (;; ++r) {
        if (r == taken) {
            // appendRows is used as returning the first new row, so taken becomes the index just
            // past the block. From an empty model, 1500 rows leave r at 1500 and taken at 2048,
            // and FillEnd drops the 548 spare rows.
            taken = m.appendRows(Block) + Block;
            for (int i = 0; i < columns; ++i) { // the cells moved
                cols[i].numbers = m.numberCells(i);
                cols[i].texts = m.textCells(i);
            }
        }
        int id = -1;
        // Integer ids are read raw, and other forms go through the Variant. A null or empty id
        // stays -1.
        if (hasId) {
            const kestro::sql::RawCell raw = rs.raw(idColumn);
            if (raw.kind == kestro::sql::RawCell::Kind::Integer)
                id = int(raw.integer);
            else if (const kestro::Variant v = rs.value(idColumn); !v.isNullOrEmpty())
                id = int(v.toInt64());
        }
        m.setRowId(r, id);
        for (int i = 0; i < columns; ++i)
            if (!storeFast(rs, i, r, cols[i]))
                storeSlowly(m, rs, i, r, cols[i]);
        // r is moved past the row just filled before leaving, so FillEnd keeps that row.
        if (!rs.next()) {
            ++r;
            break;
        }
    }
}

} // namespace

QVector<SearchControl> TdbStringGridEx::searchControls() const
{
    // The comma-separated names in dbListControls are resolved through this grid's findComponent.
    return kestro::readSearchControls(dbListControls(), [this](const QString& n) { return findComponent(n); });
}

kestro::ListSettings TdbStringGridEx::listSettings() const
{
    // The part of the settings shared with other list builders. The dialect follows the connection
    // the search runs on.
    kestro::ListSettings s;
    s.dbListFields = dbListFields();
    s.dbFilter = dbFilter();
    s.dbCustomOrderBy = dbCustomOrderBy();
    s.dbLimit = dbLimit();
    s.dialect = &kestro::dialectOf(searchConnection());
    return s;
}

kestro::SearchStatement TdbStringGridEx::buildSearchStatement() const
{
    kestro::SearchSettings s;
    // Copies the list part into the SearchSettings base before the search-only fields are set.
    static_cast<kestro::ListSettings&>(s) = listSettings();
    s.dbGeneralTable = dbGeneralTable();
    s.dbParentTable = dbParentTable();
    s.dbParentTableId = dbParentTableId();
    s.dbOffSet = dbOffSet();
    s.roleDataFilter = slRoleDataFilter();
    s.rolesApply = kestro::CurrentUser().rolesApply();
    s.role = kestro::CurrentUser().Role;
    QVector<SearchControl> controls;
    // A grid filtered by a parent id passes no controls, and the builder then writes no control
    // conditions either.
    if (dbParentTableId() == -1)
        controls = searchControls();
    return kestro::BuildSearchStatement(s, controls);
}

void TdbStringGridEx::applySearchChanges(const QList<SearchChange>& changes)
{
    // Controls are found by name the same way readSearchControls found them, and messages are
    // owned by the form.
    kestro::applySearchChanges(changes, [this](const QString& n) { return findComponent(n); }, form());
}

bool TdbStringGridEx::runQuery(const QString& sql, kestro::sql::ResultSet& rs, bool freeSql)
{
    using kestro::FixedText::Component;
    using kestro::Lang;
    kestro::sql::Connection* conn = searchConnection();
    const kestro::sql::Dialect& dialect = kestro::dialectOf(conn);
    kestro::SqlSource source = kestro::SqlSource::ofControl(this);
    if (freeSql) {
        // The free SQL path reports at once, without an owner: no hook, no reconnect.
        source.owner = nullptr;
        source.askScript = false;
        source.reconnect = false;
        // Under MySQL the label starts with the translated component word and a colon, otherwise
        // with the fixed component text. A line break and form.control follow.
        source.label = (dialect.isMySQL() ? Lang.Component + QStringLiteral(": ") : Component()) + CR +
                       form()->objectName() + u'.' + objectName();
    } else if (dialect.isMySQL()) {
        source.label = kestro::SqlSource::actionLabel(kestro::FixedText::ActionSearch(), form());
    }
    // RunSql runs the lambda and reports whether it succeeded. The lambda leaves the result on its
    // first row, which fillRows expects.
    const bool ran = kestro::RunSql(source, sql, conn, [&] {
        rs = kestro::ReadyConnection(conn).query(sql);
        rs.next();
    });
    // On failure rs is reset, so the caller never reads a partly opened result.
    if (!ran)
        rs = kestro::sql::ResultSet();
    return ran;
}

QString TdbStringGridEx::dbExecute(int idNewRecord)
{
    // Returns an empty string when no table or field list is set. After that point it returns the
    // statement even when it failed to run.
    if (dbGeneralTable().isEmpty() || dbListFields().isEmpty())
        return {};
    GridModel* m = gridModel();
    // The user's sort is captured before the model is cleared and rebuilt.
    const auto [keptSort, keptAsc] = keptUserSort();
    setdbSQL(QString());
    const kestro::SearchStatement st = buildSearchStatement();
    // The control changes of the build (not-a-number message, cleared edits, reduced dates) are
    // applied before the query runs.
    applySearchChanges(st.changes);
    // Widths, and for a plain refresh also the selected id and scroll, are saved before dbClear.
    const QVector<int> widths = rememberPlace(idNewRecord);
    dbClear();

    WaitCursor wait;
    kestro::sql::ResultSet rs;
    if (!runQuery(st.sql, rs, false))
        return st.sql;
    setdbGetSqlStatement(st.sql);
    fillFromSearch(rs, st);
    rs = kestro::sql::ResultSet(); // the result is released before the shell runs scripts

    // the user's sort comes back with its mark on the header
    if (keptSort >= 0 && keptSort < m->ColumnCount())
        sortColumn(keptSort, keptAsc);
    else {
        // Otherwise the grid's own sort field, compared as table.field, picks the first matching
        // column.
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (m->column(c).TableName + u'.' + m->column(c).FieldName == dbSortField()) {
                m->sortBy(c, dbSortAsc());
                break;
            }
    }
    restorePlace(idNewRecord);
    restoreWidths(widths);
    resetInputLine();
    // An OnDataChange handler may change the columns. When the count differs afterwards, the
    // widths are applied again.
    const int columns = m->ColumnCount();
    fire(QStringLiteral("OnDataChange"));
    if (m->ColumnCount() != columns)
        restoreWidths(widths);
    return st.sql;
}

// Returns column -1 when user sorts are not kept or no column is sorted.
std::pair<int, bool> TdbStringGridEx::keptUserSort() const
{
    const GridModel* m = gridModel();
    if (KeepUserSort() && m->sortedColumn() >= 0)
        return {m->sortedColumn(), m->sortAscending()};
    return {-1, true};
}

// Selection and scroll are saved only for a refresh (idNewRecord -1). Widths are saved in every
// case.
QVector<int> TdbStringGridEx::rememberPlace(int idNewRecord)
{
    if (idNewRecord == -1) {
        oldSelRowId_ = dbItemID();
        oldScrollPos_ = scrollPosition();
    }
    QVector<int> widths;
    for (int c = 0; c < gridModel()->ColumnCount(); ++c)
        widths << header()->sectionSize(c);
    return widths;
}

// After a new record the new id is selected instead of the old row, without restoring the old
// scroll.
void TdbStringGridEx::restorePlace(int idNewRecord)
{
    if (idNewRecord == -1) {
        setScrollPosition(oldScrollPos_);
        setdbItemID(oldSelRowId_);
    } else {
        setdbItemID(idNewRecord);
    }
    scrollToSelected();
}

// With no saved widths, the columns are fitted by bestFitColumns(15). Columns beyond the saved
// list get width 80.
void TdbStringGridEx::restoreWidths(const QVector<int>& widths)
{
    GridModel* m = gridModel();
    if (widths.isEmpty()) {
        bestFitColumns(15);
        return;
    }
    for (int c = 0; c < m->ColumnCount(); ++c)
        header()->resizeSection(c, c < widths.size() ? widths[c] : 80);
}

void TdbStringGridEx::fillFromSearch(kestro::sql::ResultSet& rs, const kestro::SearchStatement& st)
{
    GridModel* m = gridModel();
    // fieldCount is the number of list items. The result carries the id and the foreign-key
    // columns after them.
    const int fieldCount = int(st.items.size());
    QStringList names;
    // Display names come from dbListFieldsNames when it is set, and otherwise from the result's
    // column names.
    if (!dbListFieldsNames().isEmpty())
        names = dbListFieldsNames().split(u',');
    else
        for (int i = 0; i < rs.columnCount(); ++i)
            names << rs.columnName(i);

    ColumnContext ctx;
    ctx.mainTable = st.mainTable;
    ctx.fillRelated = !DisableFillRelatedFields();
    ctx.allowEdit = AllowEdit();
    QVector<LookupColumn> lookups(fieldCount);
    // Stops early when the result has fewer columns than there are items.
    for (int i = 0; i < fieldCount && i < rs.columnCount(); ++i) {
        SearchField f;
        f.resultName = rs.columnName(i);
        f.fieldType = st.types.value(i);
        kestro::SplitTableField(st.items[i], f.table, f.field);
        // A calculated field running its own select gets no lookups.
        f.lookupsAllowed = !(f.fieldType == u"CALC"
                             && kestro::GetCalcFieldExpression(f.table, f.field)
                                        .toLower()
                                        .contains(QLatin1String("select ")));
        const GridColumn col = searchColumn(ctx, f, lookups[i]);
        // The key column is found by the alias mainTable.id_<table>, the form BuildSearchJoins
        // gives its selected link columns.
        if (col.FieldType == u"FK")
            lookups[i].keyColumn = rs.columnIndex(QString(ctx.mainTable + QStringLiteral(".id_") + f.table));
        m->addColumn(col);
        // Each new column starts at width 5. Its real width comes later from restoreWidths or
        // bestFitColumns.
        header()->resizeSection(i, 5);
    }

    // In right-to-left mode every column is right-aligned, overriding the builders' alignment.
    if (BiDiMode() == ctl::bdRightToLeft)
        for (int i = 0; i < m->ColumnCount(); ++i)
            m->column(i).alignment = Qt::AlignRight;
    applyColumnSettings(names);

    // The id column index equals fieldCount, matching the select list, which places the main id
    // right after the items.
    fillRows(*m, rs, fieldCount, lookups);
    setFooters(dbListFooters().isEmpty() ? QStringList() : dbListFooters().split(u','));
}

// Each item reads "Kind:before^after" for the column at its position. "Sum:Total ^ units" sets Sum
// with "Total " before and " units" after. Items lacking ':' or '^' are skipped but still use up
// their position.
void TdbStringGridEx::setFooters(const QStringList& footers)
{
    GridModel* m = gridModel();
    // The footer stays on if it is already set. A formula can turn it on, but nothing here turns
    // it off.
    bool on = Options() & gridpack::goFooter;
    for (int j = 0; j < footers.size(); ++j) {
        const QString& item = footers[j];
        if (!item.contains(u':') || !item.contains(u'^'))
            continue;
        if (j >= m->ColumnCount())
            break;
        GridColumn& col = m->column(j);
        const int colon = item.indexOf(u':');
        const int caret = item.indexOf(u'^');
        const QString kind = item.left(colon);
        // An unknown kind leaves no formula but still sets the before and after texts.
        col.footer = FooterFormula::None;
        if (kind == u"None")
            col.footerFormatMask.clear();
        else if (kind == u"Sum")
            col.footer = FooterFormula::Sum;
        else if (kind == u"Count")
            col.footer = FooterFormula::Count;
        else if (kind == u"Average")
            col.footer = FooterFormula::Average;
        else if (kind == u"Maximum")
            col.footer = FooterFormula::Maximum;
        else if (kind == u"Minimum")
            col.footer = FooterFormula::Minimum;
        else if (kind == u"Distinct")
            col.footer = FooterFormula::Distinct;
        // When the caret comes before the colon, no before text is taken, and the after text is
        // everything past the caret.
        col.footerBefore = caret > colon ? item.mid(colon + 1, caret - colon - 1) : QString();
        col.footerAfter = item.mid(caret + 1);
        if (col.footer != FooterFormula::None)
            on = true;
    }
    if (on) {
        gridpack::TGridOptions o = Options();
        o.setFlag(gridpack::goFooter, true);
        setOptions(o);
        updateFooters();
    }
}
