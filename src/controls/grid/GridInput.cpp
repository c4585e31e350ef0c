// New records from the grid's input line and single-field updates from
// in-place cell edits.

#include "controls/grid/TdbStringGridEx.h"

#include "controls/ListRefresh.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/ui/Ui.h"

#include <QHeaderView>
#include <cmath>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

const kestro::FormatSettings& dotSettings()
{
    // Built once, with a dot as decimal separator, so numbers written into SQL read the same in
    // any locale.
    static const kestro::FormatSettings fs = [] {
        kestro::FormatSettings s;
        s.decimalSeparator = u'.';
        return s;
    }();
    return fs;
}

void refuse(const QString& text, const char* what)
{
    kestro::Ui::message(kestro::Lang.Error,
                        u'\'' + text + QStringLiteral("' is not a valid ") + QString::fromLatin1(what),
                        kestro::MsgIcon::Error, kestro::MsgOk);
}

} // namespace

void TdbStringGridEx::setupEditing()
{
    GridModel* m = unpreparedModel();
    m->editable = true;
    // Each cell edit the model is asked to accept goes through acceptCellEdit; a false result
    // rejects the edit.
    m->editAccept = [this](int c, int r, const QString& text) { return acceptCellEdit(c, r, text); };
    // A double click opens the record; editing starts from the keyboard,
    // and on a second click with SecondClickEdit.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

// The relay calls the project's procedure and then NextGridEditAccept; a
// grid nobody wired accepts through its own method.
bool TdbStringGridEx::acceptCellEdit(int col, int row, const QString& text)
{
    // The fourth element is the accept flag a handler may change; it starts true.
    kestro::VariantArray args{col, row, text, true};
    // When fire returns false the grid's own update runs; otherwise the handler's args[3] decides,
    // and an array cut below four elements rejects the edit.
    if (!fire(QStringLiteral("OnEditAccept"), args)) {
        bool accept = true;
        NextGridEditAccept(this, col, row, text, accept);
        return accept;
    }
    return args.size() > 3 && args[3].toBool();
}

QString TdbStringGridEx::literalOf(const GridColumn& col, const QString& text, bool inputLine, bool& ok) const
{
    // ok ends false only after refuse has shown a message, and callers then stop without writing
    // anything.
    ok = true;
    using kestro::FieldType;
    const QString& type = col.FieldType;
    const FieldType kind = kestro::fieldTypeNamed(type);
    const QString NUL = QStringLiteral("NULL");
    // An FK value is an index into the column's itemIds, not an id: empty or non-numeric text
    // means index 0, and an index outside the list gives NULL. With itemIds 7, 12 and 30, "1"
    // gives "12" and "5" gives NULL.
    if (type == u"FK") {
        bool isNum = false;
        int idx = text.isEmpty() ? 0 : text.toInt(&isNum);
        if (!text.isEmpty() && !isNum)
            idx = 0;
        const qint64 id = idx >= 0 && idx < col.itemIds.size() ? col.itemIds[idx] : -1;
        return id == -1 ? NUL : QString::number(id);
    }
    // In the input line a counter field ignores the typed text and takes the next counter value of
    // its table.
    if (kind == FieldType::Counter && inputLine) {
        const int next = kestro::GetNextCounterValue(col.TableName, kestro::GetCounterStartValue(col.TableName),
                                                     const_cast<TdbStringGridEx*>(this));
        return QString::number(next);
    }
    if (text.isEmpty())
        return NUL;
    // Text "1" stores 1, "2" stores 0, anything else NULL.
    if (kind == FieldType::Boolean) {
        const int idx = text.toInt();
        return idx == 1 ? QStringLiteral("1") : idx == 2 ? QStringLiteral("0") : NUL;
    }
    if (kind == FieldType::Currency || kind == FieldType::Real) {
        double d = 0;
        // The text is read by TryStrToFloat's own settings and written back with the dot settings.
        if (!kestro::TryStrToFloat(text, d)) {
            refuse(text, "floating point value");
            ok = false;
            return {};
        }
        return kestro::FloatToStr(d, dotSettings());
    }
    if (kestro::isTemporalType(kind)) {
        kestro::TDateTime d = 0;
        const bool read = kind == FieldType::Time ? kestro::TryStrToTime(text, d)
                          : kind == FieldType::Date ? kestro::TryStrToDate(text, d)
                                            : kestro::TryStrToDateTime(text, d);
        if (!read) {
            refuse(text, kind == FieldType::Time ? "time" : kind == FieldType::Date ? "date" : "date and time");
            ok = false;
            return {};
        }
        // A date keeps the day and drops the time; a time keeps only the fraction: 45000.75
        // becomes 45000 as a date and 0.75 as a time.
        if (kind == FieldType::Date)
            d = std::floor(d);
        else if (kind == FieldType::Time)
            d = d - std::floor(d);
        return kestro::SQLDateTimeLiteral(d);
    }
    if (kind == FieldType::Integer) {
        std::int64_t n = 0;
        // Typed text goes into the statement only as a whole number.
        if (!kestro::TryStrToInt64(text.trimmed(), n)) {
            refuse(text, "integer value");
            ok = false;
            return {};
        }
        return QString::number(n);
    }
    if (kind == FieldType::Text)
        return kestro::QuotedSqlString(text);
    // Any other kind takes a number only.
    double d = 0;
    // The dot form is tried first, then the default one, so "2.5" passes under either separator.
    if (!kestro::TryStrToFloat(text, d, dotSettings()) && !kestro::TryStrToFloat(text, d)) {
        refuse(text, "floating point value");
        ok = false;
        return {};
    }
    return kestro::FloatToStr(d, dotSettings());
}

void TdbStringGridEx::InputAccept()
{
    kestro::VariantArray args{true};
    if (!fire(QStringLiteral("OnInputAccept"), args)) {
        bool accept = true;
        NextGridInputAccept(this, accept);
    }
}

void TdbStringGridEx::NextGridInputAccept(QObject*, bool& Accept)
{
    using kestro::Lang;
    // Accept starts false, and nothing is inserted when creation is not allowed.
    Accept = false;
    if (!AllowCreate())
        return;
    GridModel* m = gridModel();
    const QString main = kestro::ExtractForeignKeyTable(dbGeneralTable());
    // A field is required when its input is empty, or for FK also "0", and the database marks the
    // target column NOT NULL.
    auto required = [&](int c) {
        const GridColumn& col = m->column(c);
        const QString& in = col.InputValue;
        if (col.FieldType == u"FK") {
            if (!(in.isEmpty() || in == u"0"))
                return false;
            return kestro::IsFieldNotNull(col.ForeignKeyFull.section(u'.', 0, 0), col.ForeignKey);
        }
        return in.isEmpty() && kestro::IsFieldNotNull(col.TableName, col.FieldName);
    };
    for (int c = 0; c < m->ColumnCount(); ++c) {
        const QString& t = m->column(c).FieldType;
        // Automatic, checkbox and calculated fields are never checked here and never inserted.
        if (t == u"AUTOINC" || t == u"CHECKBOX" || t == u"CALC")
            continue;
        if (required(c)) {
            // The hint points at the middle of the column, just below the header and the input
            // line; the first required empty field stops the insert.
            const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) / 2 + viewport()->x();
            const int y = header()->height() + InputSize();
            kestro::shellServices().showBalloonHint(Lang.This_Field_is_required, 2000, mapToGlobal(QPoint(x, y)));
            return;
        }
    }
    QString columns, values;
    bool allEmpty = true;
    for (int c = 0; c < m->ColumnCount(); ++c) {
        const GridColumn& col = m->column(c);
        // Columns not shown, hidden in the view or closed to input are left out.
        if (!col.visible || isColumnHidden(c) || !col.canInput)
            continue;
        if (col.FieldType == u"AUTOINC" || col.FieldType == u"CHECKBOX" || col.FieldType == u"CALC")
            continue;
        // Only the grid's own table is written; a joined table's field is not.
        if (col.FieldType != u"FK" && col.TableName.compare(main, Qt::CaseInsensitive) != 0)
            continue;
        // An FK column belongs to the main table when the table part of its full key matches it.
        if (col.FieldType == u"FK" && col.ForeignKeyFull.section(u'.', 0, 0).compare(main, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = true;
        const QString v = literalOf(col, col.InputValue, true, ok);
        // literalOf has already shown why the value was refused.
        if (!ok)
            return;
        columns += kestro::QuoteIdentifier(col.FieldType == u"FK" ? col.ForeignKey : col.FieldName) + u',';
        values += v + u',';
        // A counter field always counts as a value, so a row holding only a counter is not empty.
        if (v != u"NULL" || col.FieldType == u"COUNTER")
            allEmpty = false;
    }
    if (allEmpty && !AllowCreateEmpty())
        return;
    // The parent link is added only when the grid is not auto-executed and the table has an
    // id_<parent> column.
    if (!dbAutoExecute() && !dbParentTable().isEmpty() &&
        kestro::FieldExists(dbGeneralTable(), QStringLiteral("id_") + dbParentTable())) {
        columns += kestro::QuoteIdentifier(QStringLiteral("id_") + dbParentTable()) + u',';
        // Without a parent the link stays empty rather than pointing at -1.
        values += (dbParentTableId() < 0 ? QStringLiteral("NULL") : QString::number(dbParentTableId())) + u',';
    }
    // Drops the trailing comma each loop left behind.
    columns.chop(1);
    values.chop(1);
    if (columns.isEmpty() || values.isEmpty())
        return;
    const QString sql = QStringLiteral("INSERT INTO ") + kestro::QuoteIdentifier(main) + u'(' + columns +
                        QStringLiteral(") VALUES(") + values + QStringLiteral(");");
    if (!kestro::ExecSql(sql, form(), this))
        return;
    // The new id is read right after the insert, before the dictionaries and the grid are
    // refreshed.
    const std::int64_t id = kestro::Last_Insert_id();
    if (kestro::shellServices().mayAct())
        kestro::FillDictionaries(dbGeneralTable(), -1);
    // An auto-executing grid is not reloaded here.
    if (!dbAutoExecute())
        dbExecute(-1);
    // Input values are cleared only after a successful insert, so a refused row keeps what was
    // typed.
    for (int c = 0; c < m->ColumnCount(); ++c)
        m->column(c).InputValue.clear();
    // Selects the new record by id and scrolls to it.
    setdbItemID(int(id));
    scrollToSelected();
}

void TdbStringGridEx::NextGridEditAccept(QObject*, int ACol, int ARow, const QString& Value, bool& Accept)
{
    using kestro::Lang;
    if (!AllowEdit())
        return;
    GridModel* m = gridModel();
    // Cells outside the model are rejected.
    if (ACol < 0 || ACol >= m->ColumnCount() || ARow < 0 || ARow >= m->RowCount()) {
        Accept = false;
        return;
    }
    const GridColumn& col = m->column(ACol);
    if (col.FieldName.isEmpty() || col.FieldType.isEmpty()) {
        Accept = false;
        return;
    }
    const QString main = kestro::ExtractForeignKeyTable(dbGeneralTable());
    const bool ownField = col.FieldType == u"FK"
                              ? col.ForeignKeyFull.section(u'.', 0, 0).compare(main, Qt::CaseInsensitive) == 0
                              : col.TableName.compare(main, Qt::CaseInsensitive) == 0;
    // A joined table's field, or one the role denies, takes no edit.
    if (!ownField || !col.editing || m->rowId(ARow) == -1) {
        Accept = false;
        return;
    }
    // The same required rule as the input line: an empty value, or "0" for FK, on a NOT NULL
    // column is refused with a hint at the cell.
    const bool empty = col.FieldType == u"FK" ? (Value.isEmpty() || Value == u"0") : Value.isEmpty();
    const bool req = empty && (col.FieldType == u"FK"
                                   ? kestro::IsFieldNotNull(col.ForeignKeyFull.section(u'.', 0, 0), col.ForeignKey)
                                   : kestro::IsFieldNotNull(col.TableName, col.FieldName));
    if (req) {
        Accept = false;
        const QRect r = visualRect(m->index(ARow, ACol));
        kestro::shellServices().showBalloonHint(Lang.This_Field_is_required, 2000,
                                                viewport()->mapToGlobal(r.center()));
        return;
    }
    bool ok = true;
    // With inputLine false a counter field is read as a number from the typed text instead of
    // taking a new counter value.
    const QString v = literalOf(col, Value, false, ok);
    if (!ok) {
        Accept = false;
        return;
    }
    // The edited row's record, whatever row is selected.
    const QString sql = QStringLiteral("UPDATE ") + kestro::QuoteIdentifier(main) + QStringLiteral(" SET ") +
                        kestro::QuoteIdentifier(col.FieldType == u"FK" ? col.ForeignKey : col.FieldName) + u'=' + v +
                        QStringLiteral(" WHERE id=") + QString::number(m->rowId(ARow));
    // Dictionaries are refreshed only when the update succeeded.
    if (kestro::ExecSql(sql, form(), this) && kestro::shellServices().mayAct())
        kestro::FillDictionaries(dbGeneralTable(), -1);
}
