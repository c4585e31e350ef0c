// The grid's search: gathering the search controls' values, running the
// statement, building the typed columns and filling the rows.

#include "controls/TdbStringGridEx.h"
#include "controls/GridCellValues.h"
#include "platform/core/WaitCursor.h"

#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "controls/TdbTreeView.h"
#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Lookup.h"
#include "database/PictureUtils.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <cmath>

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

// Tries the current settings first, then a copy with '.' as the decimal separator, so "3.5" reads
// as a number even where ',' is the separator.
bool readsAsNumber(const QString& text, double& out)
{
    if (kestro::TryStrToFloat(text, out))
        return true;
    kestro::FormatSettings dot;
    dot.decimalSeparator = u'.';
    return kestro::TryStrToFloat(text, out, dot);
}

void makeListYesNo(GridColumn& col)
{
    col.kind = ColumnKind::List;
    // The first item is empty, for no value. No item stands for a record, so every id is -1.
    col.items = {QString(), kestro::Lang.Yes, kestro::Lang.No};
    col.itemIds = {-1, -1, -1};
}

// Column class and settings of a calculated field by its result type.
void calcColumn(GridColumn& col, const QString& x)
{
    // CURRENCY gets only the numeric kind here; no mask or prefix text is read for calculated
    // results.
    if (x == u"INTEGER" || x == u"REAL" || x == u"CURRENCY") {
        col.kind = ColumnKind::Number;
        col.sortKind = SortKind::Numeric;
        col.footerAlignment = Qt::AlignRight;
    } else if (x == u"BOOLEAN") {
        makeListYesNo(col);
    } else if (x == u"DATETIME" || x == u"DATE") {
        col.kind = ColumnKind::Date;
        col.sortKind = SortKind::Date;
        col.hideWhenEmpty = true;
    } else if (x == u"TIME") {
        col.kind = ColumnKind::Time;
        col.sortKind = SortKind::Date;
        col.hideWhenEmpty = true;
    } else {
        col.kind = ColumnKind::Text;
    }
}

} // namespace

// Gathers a snapshot of each control named in the comma-separated dbListControls, so
// BuildSearchStatement works from plain values rather than widgets. Names with no component, and
// components of none of the handled kinds, are skipped. Order follows the list.
QVector<SearchControl> TdbStringGridEx::searchControls() const
{
    QVector<SearchControl> out;
    if (dbListControls().isEmpty())
        return out;
    for (const QString& name : dbListControls().split(u',')) {
        QObject* o = findComponent(name);
        if (!o)
            continue;
        SearchControl c;
        c.name = o->objectName();
        if (auto* e = qobject_cast<TdbEdit*>(o)) {
            c.kind = SearchControl::Edit;
            c.dbTable = e->dbTable();
            c.dbField = e->dbField();
            c.op = e->dbFilter();
            c.text = e->Text();
            c.isEmpty = e->IsEmpty();
            c.hasEditMask = !e->EditMask().isEmpty();
            c.value = e->Value();
            double d = 0;
            // With an edit mask the text is trimmed before the number test. A currency box counts
            // as a number as soon as it holds any digit.
            const QString t = c.hasEditMask ? c.text.trimmed() : c.text;
            c.valueIsNumber = readsAsNumber(t, d) || (e->dbCurrency() && t.contains(QRegularExpression(QStringLiteral("[0-9]"))));
            c.numbersOnly = e->NumbersOnly();
            c.currency = e->dbCurrency();
        } else if (auto* m = qobject_cast<TdbMemo*>(o)) {
            c.kind = SearchControl::Memo;
            c.dbTable = m->dbTable();
            c.dbField = m->dbField();
            c.text = m->Text();
        } else if (auto* ec = qobject_cast<TdbEditCount*>(o)) {
            c.kind = SearchControl::EditCount;
            c.dbTable = ec->dbTable();
            c.text = ec->text();
        } else if (auto* cb = qobject_cast<TdbCheckBox*>(o)) {
            c.kind = SearchControl::CheckBox;
            c.dbTable = cb->dbTable();
            c.dbField = cb->dbField();
            c.state = int(cb->State());
        } else if (auto* combo = qobject_cast<TdbComboBox*>(o)) {
            c.kind = SearchControl::ComboBox;
            c.itemId = combo->dbItemID();
            c.multiSelect = combo->MultiSelect();
            c.foreignKey = combo->dbForeignKey();
            c.tableName = combo->dbGetTableName();
            c.dbField = combo->dbField();
            // The ids of checked items are gathered, skipping the first item when it is the
            // combo's empty one.
            if (c.multiSelect)
                for (int i = combo->FirstEmptyItem() ? 1 : 0; i < combo->count(); ++i)
                    if (combo->GetChecked(i))
                        c.selectedIds << combo->dbIndexToID(i);
        } else if (auto* tree = qobject_cast<TdbTreeView*>(o)) {
            c.kind = SearchControl::TreeView;
            c.itemId = tree->dbItemID();
            c.foreignKey = tree->dbForeignKey();
            c.tableName = tree->dbGetTableName();
            c.dbField = tree->dbField();
            // Tree rows with id -1 are left out; the grid rows below are taken as they are.
            for (int r : tree->selectedRows())
                if (tree->dbIndexToID(r) != -1)
                    c.selectedIds << tree->dbIndexToID(r);
        } else if (qstrcmp(o->metaObject()->className(), "TdbStringGridEx") == 0) {
            auto* g = static_cast<TdbStringGridEx*>(o);
            c.kind = SearchControl::Grid;
            c.itemId = g->dbItemID();
            c.generalTable = g->dbGeneralTable();
            for (int r : g->selectedRows())
                c.selectedIds << g->dbIndexToID(r);
        } else if (auto* p = qobject_cast<TdbDateTimePicker*>(o)) {
            c.kind = SearchControl::DateTimePicker;
            c.dbTable = p->dbTable();
            c.dbField = p->dbField();
            c.op = p->dbFilter();
            c.pickerKind = int(p->Kind());
            c.dbKind = p->dbKind();
            c.showCheckbox = p->ShowCheckbox();
            // A picker without a checkbox always counts as checked.
            c.checked = p->Checked() || !p->ShowCheckbox();
            c.dateTime = p->DateTime();
            // A linked calendar control, either a picker or a month calendar, supplies a second
            // date; any other kind leaves hasCalendarDate false.
            QObject* cal = findComponent(p->dbCalendarControl());
            if (auto* cp = qobject_cast<TdbDateTimePicker*>(cal)) {
                c.hasCalendarDate = true;
                c.calendarDate = cp->DateTime();
            } else if (auto* cc = qobject_cast<TdbMonthCalendar*>(cal)) {
                c.hasCalendarDate = true;
                c.calendarDate = cc->Date();
            }
        } else if (auto* mc = qobject_cast<TdbMonthCalendar*>(o)) {
            c.kind = SearchControl::MonthCalendar;
            c.dbTable = mc->dbTable();
            c.dbField = mc->dbField();
            c.op = mc->dbFilter();
            c.dateTime = mc->Date();
        } else {
            continue;
        }
        out.append(c);
    }
    return out;
}

kestro::ListSettings TdbStringGridEx::listSettings() const
{
    kestro::ListSettings s;
    s.dbListFields = dbListFields();
    s.dbFilter = dbFilter();
    s.dbCustomOrderBy = dbCustomOrderBy();
    s.dbLimit = dbLimit();
    s.isMySQL = kestro::IsMySQL;
    return s;
}

kestro::SearchStatement TdbStringGridEx::buildSearchStatement() const
{
    kestro::SearchSettings s;
    // Copies the list fields into the base part of the search settings.
    static_cast<kestro::ListSettings&>(s) = listSettings();
    s.dbGeneralTable = dbGeneralTable();
    s.dbParentTable = dbParentTable();
    s.dbParentTableId = dbParentTableId();
    s.dbOffSet = dbOffSet();
    s.roleDataFilter = slRoleDataFilter();
    s.rolesApply = kestro::CurrentUser().rolesApply();
    s.role = kestro::CurrentUser().Role;
    QVector<SearchControl> controls;
    // Search controls apply only when the grid isn't limited to children of a parent record, which
    // is the case when dbParentTableId is -1.
    if (dbParentTableId() == -1)
        controls = searchControls();
    return kestro::BuildSearchStatement(s, controls);
}

// Carries out what the statement builder asks of the controls: a message for a box that should
// hold a number, clearing a text, or writing back a date. A change naming a missing control is
// ignored, apart from the message, which needs no control.
void TdbStringGridEx::applySearchChanges(const QList<SearchChange>& changes)
{
    for (const SearchChange& ch : changes) {
        QObject* o = findComponent(ch.control);
        switch (ch.kind) {
        case SearchChange::NotANumberBox:
            kestro::Ui::message(kestro::Lang.Error, ch.text, kestro::MsgIcon::Information, kestro::MsgOk, form());
            break;
        case SearchChange::ClearText:
            if (o)
                o->setProperty("Text", QString());
            break;
        case SearchChange::SetDateTime:
            if (auto* p = qobject_cast<TdbDateTimePicker*>(o))
                p->setDateTimeValue(ch.value);
            else if (auto* mc = qobject_cast<TdbMonthCalendar*>(o))
                mc->setDateValue(ch.value);
            break;
        }
    }
}

// Runs sql on the grid's connection through RunSql, labelled for error reports. On success rs
// stands on its first row; on failure rs is reset to an empty result and false is returned.
bool TdbStringGridEx::runQuery(const QString& sql, kestro::sql::ResultSet& rs, bool freeSql)
{
    using kestro::FixedText::Component;
    using kestro::Lang;
    kestro::sql::Connection* conn = searchConnection();
    kestro::SqlSource source;
    source.control = this;
    source.owner = form();
    if (freeSql) {
        // The free SQL path reports at once, without an owner: no hook, no reconnect.
        source.owner = nullptr;
        source.askScript = false;
        source.reconnect = false;
        // The label reads "component", a CR, then form.control, so the report names where the
        // statement came from.
        source.label = (kestro::IsMySQL ? Lang.Component + QStringLiteral(": ") : Component()) + CR +
                       form()->objectName() + u'.' + objectName();
    } else if (kestro::IsMySQL) {
        source.label = kestro::SqlSource::actionLabel(kestro::FixedText::ActionSearch(), form());
    } else {
        source.label = kestro::SqlSource::componentLabel(form(), this);
    }
    const bool ran = kestro::RunSql(source, sql, conn, [&] {
        // A missing or closed connection is thrown as an error inside the call, so it is reported
        // through the same path as a failing statement.
        if (!conn || !conn->isOpen())
            throw kestro::sql::Error(kestro::IsMySQL ? 2006 : kestro::sql::Error::LayerError,
                                     kestro::FixedText::NotConnected());
        rs = conn->query(sql);
        rs.next();
    });
    if (!ran)
        rs = kestro::sql::ResultSet();
    return ran;
}

// Builds and runs the search statement, refills the grid, restores sort, scroll, selection and
// widths, and then raises OnDataChange. Without a main table or field list nothing runs and an
// empty string is returned. Otherwise the statement is returned even when it failed.
QString TdbStringGridEx::dbExecute(int idNewRecord)
{
    if (dbGeneralTable().isEmpty() || dbListFields().isEmpty())
        return {};
    GridModel* m = gridModel();
    int keptSort = -1;
    bool keptAsc = true;
    if (KeepUserSort() && m->sortedColumn() >= 0) {
        keptSort = m->sortedColumn();
        keptAsc = m->sortAscending();
    }
    setdbSQL(QString());
    const kestro::SearchStatement st = buildSearchStatement();
    // Changes are applied before the query runs, so messages appear and boxes are corrected even
    // when the query fails.
    applySearchChanges(st.changes);
    if (idNewRecord == -1) {
        oldSelRowId_ = dbItemID();
        oldScrollPos_ = scrollPosition();
    }
    QVector<int> widths;
    for (int c = 0; c < m->ColumnCount(); ++c)
        widths << header()->sectionSize(c);
    dbClear();

    // The wait cursor lasts until the method returns, covering the query, the fill and the
    // OnDataChange handlers.
    WaitCursor wait;
    kestro::sql::ResultSet rs;
    if (!runQuery(st.sql, rs, false))
        return st.sql;
    // Only a statement that ran is stored as the grid's current statement.
    setdbGetSqlStatement(st.sql);
    fillFromSearch(rs, st);
    rs = kestro::sql::ResultSet(); // the result is released before the shell runs scripts

    // A kept user sort takes precedence. Otherwise the column whose "table.field" equals
    // dbSortField is sorted by dbSortAsc; for example, "orders.date" matches TableName "orders"
    // with FieldName "date".
    if (keptSort >= 0 && keptSort < m->ColumnCount())
        m->sortBy(keptSort, keptAsc);
    else {
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (m->column(c).TableName + u'.' + m->column(c).FieldName == dbSortField()) {
                m->sortBy(c, dbSortAsc());
                break;
            }
    }
    if (idNewRecord == -1) {
        setScrollPosition(oldScrollPos_);
        setdbItemID(oldSelRowId_);
    } else {
        setdbItemID(idNewRecord);
    }
    scrollToSelected();
    restoreWidths(widths);
    resetInputLine();
    // OnDataChange handlers may add or remove columns; widths are restored again only when the
    // count changed.
    const int columns = m->ColumnCount();
    fire(QStringLiteral("OnDataChange"));
    if (m->ColumnCount() != columns)
        restoreWidths(widths);
    return st.sql;
}

void TdbStringGridEx::restoreWidths(const QVector<int>& widths)
{
    GridModel* m = gridModel();
    if (widths.isEmpty()) {
        // With no earlier columns, widths are fitted to content; columns beyond the saved list get
        // 80.
        bestFitColumns(15);
        return;
    }
    for (int c = 0; c < m->ColumnCount(); ++c)
        header()->resizeSection(c, c < widths.size() ? widths[c] : 80);
}

// Builds one typed column per statement item from its field type, then applies captions, alignment
// and role rules, and then fills the rows. The row id is read at result position n, just after the
// items; foreign-key id columns are found by name.
void TdbStringGridEx::fillFromSearch(kestro::sql::ResultSet& rs, const kestro::SearchStatement& st)
{
    using kestro::Lang;
    GridModel* m = gridModel();
    const QString M = st.mainTable;
    const int n = int(st.items.size());
    QStringList names;
    if (!dbListFieldsNames().isEmpty())
        names = dbListFieldsNames().split(u',');
    else
        for (int i = 0; i < rs.columnCount(); ++i)
            names << rs.columnName(i);

    // Lookup columns find their id in the foreign-key select columns, and
    // the item of an id through a hash.
    QVector<int> fkColumn(n, -1);
    // Each id maps to the index of its first item, so a repeated id keeps its first position.
    QVector<QHash<qint64, int>> itemOfId(n);
    for (int i = 0; i < n && i < rs.columnCount(); ++i) {
        const QString K = st.types.value(i);
        QString T, F;
        kestro::SplitTableField(st.items[i], T, F);
        const QString R = rs.columnName(i);
        GridColumn col;
        auto isMarker = [&](const char* word) {
            const QString w = QString::fromLatin1(word);
            return R.startsWith(w) || R.startsWith(u'"' + w + u'"');
        };
        bool lookupsAllowed = true;
        // A calculated field whose expression contains a subselect never becomes a lookup.
        if (K == u"CALC" && kestro::GetCalcFieldExpression(T, F).toLower().contains(QLatin1String("select ")))
            lookupsAllowed = false;
        // For a field of another table, DisableFillRelatedFields makes the column read-only;
        // otherwise AllowEdit makes it editable.
        auto related = [&] {
            if (DisableFillRelatedFields() && T.toLower() != M.toLower()) {
                col.canInput = false;
                col.inputCaption = Lang.Disabled;
            } else if (AllowEdit()) {
                col.editing = true;
            }
        };
        if (isMarker("$autoinc")) {
            col.kind = ColumnKind::Increment;
            col.FieldType = QStringLiteral("AUTOINC");
        } else if (isMarker("$checkbox")) {
            col.kind = ColumnKind::CheckBox;
            col.FieldType = QStringLiteral("CHECKBOX");
        } else if (!DisableFillRelatedFields() && T.toLower() != M.toLower() &&
                   kestro::FieldExists(M, QStringLiteral("id_") + T) && lookupsAllowed) {
            col.kind = ColumnKind::List;
            kestro::LookupItems items;
            try {
                kestro::FillLookupItems(T, F, items, K, true);
            } catch (const kestro::sql::Error&) {
                // A failing lookup query leaves the column as a list with no items, so its cells
                // stay empty.
                items.clear(); // the column stays, without choices
            }
            for (const kestro::LookupItem& it : items) {
                if (!itemOfId[i].contains(it.id))
                    itemOfId[i].insert(it.id, int(col.items.size()));
                col.items << it.text;
                col.itemIds << it.id;
            }
            if (AllowEdit())
                col.editing = true;
            col.ForeignKey = QStringLiteral("id_") + T;
            col.ForeignKeyFull = M + QStringLiteral(".id_") + T;
            col.FieldType = QStringLiteral("FK");
            fkColumn[i] = rs.columnIndex(QString(M + QStringLiteral(".id_") + T));
        } else if (K == u"BOOLEAN") {
            makeListYesNo(col);
            related();
            col.FieldType = K;
        } else if (K == u"CURRENCY" || K == u"REAL" || K == u"INTEGER") {
            col.kind = ColumnKind::Number;
            col.sortKind = SortKind::Numeric;
            if (K == u"CURRENCY") {
                col.formatMask = col.footerFormatMask = kestro::GetFieldNumberFormat(T, F);
                col.textBefore = kestro::ReadFieldOption(T, F, 1);
                col.textAfter = kestro::ReadFieldOption(T, F, 2);
            } else if (K == u"REAL") {
                col.formatMask = QStringLiteral("0.########");
            }
            // The footer takes the alignment the column has now; a later alignment word overrides
            // both.
            col.footerAlignment = col.alignment;
            related();
            col.FieldType = K;
        } else if (K == u"DATETIME" || K == u"DATE") {
            col.kind = ColumnKind::Date;
            col.sortKind = SortKind::Date;
            col.hideWhenEmpty = true;
            related();
            col.FieldType = K;
        } else if (K == u"TIME") {
            col.kind = ColumnKind::Time;
            col.sortKind = SortKind::Date;
            col.hideWhenEmpty = true;
            related();
            col.FieldType = K;
        } else if (K == u"CALC") {
            // Field option 3 is the calculated result type; when it is empty, the column is
            // treated as TEXT.
            QString x = kestro::ReadFieldOption(T, F, 3);
            if (x.isEmpty())
                x = QStringLiteral("TEXT");
            calcColumn(col, x);
            col.canInput = false;
            col.inputCaption = Lang.Calculated_field;
            col.FieldTypeCalc = x;
            col.FieldType = K;
        } else if (K == u"COUNTER") {
            col.kind = ColumnKind::Text;
            col.sortKind = SortKind::Numeric;
            col.canInput = false;
            col.inputCaption = Lang.Counter_field;
            col.FieldType = K;
        } else if (K == u"IMAGE") {
            col.kind = ColumnKind::Graphic;
            col.FieldType = K;
        } else {
            col.kind = ColumnKind::Text;
            related();
            col.FieldType = QStringLiteral("TEXT");
        }
        // Marker columns have no table or field, so they never match dbSortField.
        if (col.kind != ColumnKind::Increment && col.kind != ColumnKind::CheckBox) {
            col.TableName = T;
            col.FieldName = F;
        }
        m->addColumn(col);
        // Columns start narrow; dbExecute then restores the saved widths or fits them.
        header()->resizeSection(i, 5);
    }

    // Captions, alignment, roles.
    const QStringList aligns = dbListAlignment().split(u',');
    const QStringList headerAligns = dbListAlignmentHeader().split(u',');
    QStringList roleItems;
    // dbListRolesColumns holds one bracketed item per column, "[a]*[b]". The outer brackets are
    // stripped and the rest is split on "]*[". An item is an optional "mode:" prefix followed by
    // role names joined by "*%*". For example, "1:admin*%*clerk" leaves the column visible but
    // locked for other roles, while "admin" hides it from them.
    if (kestro::CurrentUser().rolesApply() && !dbListRolesColumns().isEmpty()) {
        QString all = dbListRolesColumns();
        if (all.startsWith(u'[') && all.endsWith(u']'))
            all = all.mid(1, all.size() - 2);
        roleItems = all.split(QStringLiteral("]*["));
    }
    names << QString();
    for (int i = 0; i < m->ColumnCount(); ++i) {
        GridColumn& col = m->column(i);
        if (BiDiMode() == ctl::bdRightToLeft)
            col.alignment = Qt::AlignRight;
        if (i < names.size())
            col.caption = kestro::columnCaption(names[i]);
        Qt::Alignment a;
        // Alignment words are taken by position. An empty or unknown word keeps the earlier
        // alignment, and a body alignment also sets the footer's.
        if (kestro::alignmentWord(aligns.value(i), a))
            col.alignment = col.footerAlignment = a;
        if (kestro::alignmentWord(headerAligns.value(i), a))
            col.headerAlignment = a;
        const QString item = roleItems.value(i);
        if (!item.isEmpty()) {
            QString mode = QStringLiteral("0");
            QString rest = item;
            // Only a single-character prefix followed by ':' counts as a mode, so a role name
            // never loses its first letters.
            if (item.size() > 1 && item[1] == u':') {
                mode = item.left(1);
                rest = item.mid(2);
            }
            bool allowed = false;
            for (const QString& role : rest.split(QStringLiteral("*%*")))
                if (role.toLower() == kestro::CurrentUser().Role.toLower())
                    allowed = true;
            if (!allowed) {
                if (mode == u"1") {
                    // Visible, but takes no value: neither input nor cell edits.
                    col.canInput = false;
                    col.editing = false;
                    if (col.inputCaption.isEmpty())
                        col.inputCaption = Lang.AccessDenied;
                } else {
                    col.visible = false;
                    col.denied = true;
                    setColumnHidden(i, true);
                }
            }
        }
        // The model is told once per column, after all of that column's settings are made.
        m->columnChanged(i);
    }
    setdbIfUsed(true);

    // Rows. The rule of each column is decided once, not per cell.
    using Rule = kestro::CellRule;
    QVector<Rule> rules;
    for (int i = 0; i < m->ColumnCount(); ++i) {
        const GridColumn& col = m->column(i);
        const QString& K = col.FieldType;
        const QString kind = K == u"CALC" ? col.FieldTypeCalc : K;
        Rule rule = Rule::Text;
        // The checks run in order. A stored INTEGER or COUNTER gets Integer, while a CALC with an
        // INTEGER result gets CalcInteger.
        if (K == u"FK")
            rule = Rule::Lookup;
        else if (K == u"AUTOINC")
            rule = Rule::Skip;
        else if (col.kind == ColumnKind::CheckBox)
            rule = Rule::Check;
        else if (K == u"COUNTER" || K == u"INTEGER")
            rule = Rule::Integer;
        else if (kind == u"INTEGER")
            rule = Rule::CalcInteger;
        else if (kind == u"REAL" || kind == u"CURRENCY")
            rule = Rule::Real;
        else if (kind == u"DATE" || kind == u"TIME" || kind == u"DATETIME")
            rule = Rule::Date;
        else if (kind == u"BOOLEAN")
            rule = Rule::Boolean;
        else if (K == u"IMAGE")
            rule = Rule::Image;
        rules << rule;
    }
    if (rs.onRow()) {
        m->beginFill();
        // endFill runs even if storing a cell throws, so the model doesn't stay in fill mode.
        struct FillEnd {
            GridModel* m;
            ~FillEnd() { m->endFill(); }
        } end{m};
        do {
            const kestro::Variant idv = n < rs.columnCount() ? rs.value(n) : kestro::Variant();
            const int r = m->appendRow(idv.isNullOrEmpty() ? -1 : int(idv.toInt64()));
            for (int i = 0; i < m->ColumnCount(); ++i) {
                const Rule rule = rules[i];
                if (rule == Rule::Skip)
                    continue;
                const kestro::Variant v = rs.value(i);
                // An empty value leaves the cell unset, except in a Boolean column, where it is
                // set to 0.
                if (v.isNullOrEmpty()) {
                    if (rule == Rule::Boolean)
                        m->setCell(i, r, 0);
                    continue;
                }
                switch (rule) {
                case Rule::Lookup: {
                    // The cell stores the index of the item for the row's foreign-key id, not the
                    // text. An id not among the items leaves the cell empty.
                    if (fkColumn[i] < 0)
                        break;
                    const kestro::Variant key = rs.value(fkColumn[i]);
                    if (key.isNullOrEmpty())
                        break;
                    const int idx = itemOfId[i].value(key.toInt64(), -1);
                    if (idx >= 0)
                        m->setNumber(i, r, idx);
                    break;
                }
                default:
                    kestro::storeFieldCell(*m, i, r, rule, v);
                }
            }
        } while (rs.next());
    }
    setFooters(dbListFooters().isEmpty() ? QStringList() : dbListFooters().split(u','));
}

// Each entry is "Kind:before^after", by column position. For example, "Sum:Total ^ pcs" sums the
// column between "Total " and " pcs". Entries lacking ':' or '^' are skipped. The footer row is
// switched on when any formula is set or it was already on; it is never switched off here.
void TdbStringGridEx::setFooters(const QStringList& footers)
{
    GridModel* m = gridModel();
    bool on = Options() & gridpack::goFooter;
    for (int j = 0; j < footers.size(); ++j) {
        const QString& item = footers[j];
        if (!item.contains(u':') || !item.contains(u'^'))
            continue;
        // Entries past the last column end the walk.
        if (j >= m->ColumnCount())
            break;
        GridColumn& col = m->column(j);
        const int colon = item.indexOf(u':');
        const int caret = item.indexOf(u'^');
        const QString kind = item.left(colon);
        col.footer = FooterFormula::None;
        // An unknown kind clears the formula but still sets the texts; "None" also drops the
        // footer's number format.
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
