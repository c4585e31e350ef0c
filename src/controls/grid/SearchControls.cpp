/*
 * Turns the form controls named by a search into plain SearchControl records for the statement
 * builders, and later writes back the changes a built statement asks for. readSearchControls
 * resolves each comma-separated name through the caller's find function, keeps the names' order,
 * and copies only the values that the control's class exposes. applySearchChanges uses the same
 * lookup afterwards to show the not-a-number message, blank an edit, or set a picker or calendar
 * date. A grid used as a search control fills its own record through readAsSearchControl.
 */
#include "controls/grid/SearchControls.h"

#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Lang.h"
#include "platform/core/Format.h"
#include "platform/ui/Ui.h"

#include <QRegularExpression>

namespace kestro {

namespace {

bool readsAsNumber(const QString& text, double& out)
{
    // The current locale is tried first and a dot decimal separator second, so "3.5" reads under a
    // comma locale too.
    if (TryStrToFloat(text, out))
        return true;
    FormatSettings dot;
    dot.decimalSeparator = u'.';
    return TryStrToFloat(text, out, dot);
}

} // namespace

QVector<SearchControl> readSearchControls(const QString& names, const std::function<QObject*(const QString&)>& find)
{
    QVector<SearchControl> out;
    // An empty list gives no controls, rather than one lookup of an empty name.
    if (names.isEmpty())
        return out;
    for (const QString& name : names.split(u',')) {
        QObject* o = find(name);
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
            // A masked edit's text is trimmed, the same trim the builder applies before using it.
            const QString t = c.hasEditMask ? c.text.trimmed() : c.text;
            // For a currency edit, text holding any digit counts as a number even when it does not
            // parse, such as an amount with a symbol.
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
            c.displayText = combo->currentText();
            // With a leading empty item, index 0 is skipped. Each checked item becomes its record
            // id.
            if (c.multiSelect)
                for (int i = combo->FirstEmptyItem() ? 1 : 0; i < combo->count(); ++i)
                    if (combo->GetChecked(i))
                        c.selectedIds << combo->dbIndexToID(i);
        } else if (auto* g = qobject_cast<TdbStringGridEx*>(o)) {
            g->readAsSearchControl(c);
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
            // The control named by dbCalendarControl, a picker or a month calendar, supplies the
            // date used for time searches on a date-time field.
            QObject* cal = find(p->dbCalendarControl());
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
            // Controls of any other class are dropped.
            continue;
        }
        out.append(c);
    }
    return out;
}

void applySearchChanges(const QList<SearchChange>& changes, const std::function<QObject*(const QString&)>& find,
                        QWidget* owner)
{
    for (const SearchChange& ch : changes) {
        QObject* o = find(ch.control);
        // A NotANumberBox message is shown even when no control was found. Clear and date changes
        // are ignored for a missing control.
        switch (ch.kind) {
        case SearchChange::NotANumberBox:
            Ui::message(Lang.Error, ch.text, MsgIcon::Information, MsgOk, owner);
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

} // namespace kestro

void TdbStringGridEx::readAsSearchControl(kestro::SearchControl& c) const
{
    // The current id goes to itemId, and each selected row is converted to its record id.
    c.kind = kestro::SearchControl::Grid;
    c.itemId = dbItemID();
    c.generalTable = dbGeneralTable();
    for (int r : selectedRows())
        c.selectedIds << dbIndexToID(r);
}
