// The save action: an INSERT of a new record or an UPDATE of the shown one,
// from the controls the button lists.
#include "shell/actions/ActionSteps.h"
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"

#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Error.h"
#include "platform/sql/ResultSet.h"
#include "shell/FormBase.h"
#include "shell/ShellGlobals.h"

#include <QPointer>

namespace kestro {

using namespace actions;

namespace {

// Every table and column name that the INSERT, UPDATE and SELECT below write goes through this one
// quoting call.
QString q(const QString& name) { return QuoteIdentifier(name); }

// False when a value cannot be formed (the control showed the box).
bool collect(RecordSave& st, TdbButton* b, TAForm* form)
{
    // The form closes after the save only when both button flags are set; closeAfterSave tests the
    // same pair.
    st.closesForm = b->dbCloseFormAfterSave() && b->dbDoCloseForm();
    // An empty list stays empty, because QString::split on an empty string gives one empty name,
    // and that would be looked up as a control.
    const QStringList names = b->dbListControls().isEmpty() ? QStringList() : b->dbListControls().split(u',');
    for (const QString& name : names) {
        // A listed name that matches no data control is skipped, but a control that cannot form
        // its value stops the save before any statement runs.
        DbControl* c = dbControl(componentNamed(form, name));
        if (c && !c->addToSave(st, form))
            return false;
    }
    return true;
}

void closeAfterSave(TdbButton* b, TAForm* form)
{
    // what is stored now is no unsaved edit
    RememberRecordState(form);
    if (b->dbDoCloseForm() && b->dbCloseFormAfterSave()) {
        // The action name is set before close() so it is already in place while the form closes.
        form->setdbAction(QStringLiteral("SaveRecord"));
        form->close();
    }
}

bool insert(RecordSave& st, TdbButton* b, TAForm* form, ClickResult& result)
{
    // On a tree view form the new row gets its parent id column, and a parent id of -1 (the root)
    // is written as NULL; a tree form with that column therefore never reaches the box below.
    if (form->IsTreeViewForm() && !form->ParentIDFieldTreeView().isEmpty())
        st.add(q(form->ParentIDFieldTreeView()),
               form->ParentIDTreeView() == -1 ? QStringLiteral("NULL") : QString::number(form->ParentIDTreeView()));
    if (st.columns.isEmpty()) {
        Ui::message(Lang.Error, Lang.No_data_to_add, MsgIcon::Information, MsgOk, form);
        return false;
    }
    const QString table = b->dbGeneralTable();
    // The parent link column is "id_" plus the parent table, so parent table orders gives
    // id_orders; it is added only when the button holds a parent id and the table has that column.
    const QString parentColumn = QStringLiteral("id_") + b->dbParentTable();
    if (b->dbParentTableId() >= 0 && FieldExists(table, parentColumn))
        st.add(parentColumn, QString::number(b->dbParentTableId()));
    const QString sql = QStringLiteral("INSERT INTO ") + q(table) + QStringLiteral(" (") + st.columns.join(u',')
        + QStringLiteral(") VALUES (") + st.values.join(u',') + QStringLiteral(");");
    QString error;
    // When the INSERT fails nothing below runs, so the button keeps id -1 and the form stays open.
    if (!ExecSql(sql, form, b, error, &st.params))
        return false;
    const int id = int(Last_Insert_id());
    // st.id started as -1 for an insert; it is set to the new id before the afterInsert steps run.
    st.id = id;
    for (const auto& done : st.afterInsert)
        done();
    // The button now points at the stored record, so a second click updates it instead of
    // inserting a second row.
    b->setdbGeneralTableId(id);
    form->setdbIdAfterNewRecord(id);
    b->setdbGetSqlStatement(sql);
    result.insertedId = id;
    result.insertedTable = table;
    LastInsertId = id;
    LastInsertTable = table;
    FillDictionaries(table, id);
    form->setHint(table);
    if (b->dbDoCloseForm()) {
        // The parent link is dropped so the button does not carry it to its next record.
        b->setdbParentTable(QString());
        b->setdbParentTableId(-1);
        closeAfterSave(b, form);
    }
    return true;
}

// An UPDATE that found no row: the record was deleted since the form was
// filled (by another program, or before it was shown). Nothing was saved,
// and no new record is made in its place.
bool recordIsGone(const QString& table, int id)
{
    sql::Connection* c = currentConnection();
    // A nonzero change count means the UPDATE touched a row; without a connection the save is
    // counted as done.
    if (!c || c->changes() != 0)
        return false;
    try {
        sql::ResultSet rs = c->query(QStringLiteral("SELECT id FROM ") + q(table) + QStringLiteral(" WHERE id = ")
                                     + QString::number(id));
        // Zero changes can also mean that the row held the same values already (MySQL counts only
        // rows it changed), so the SELECT decides: no row means it is gone.
        return !rs.next();
    } catch (const sql::Error&) {
        // A failing check does not count as a missing record.
        return false;
    }
}

bool update(RecordSave& st, TdbButton* b, TAForm* form)
{
    // With no columns to write nothing is stored, but the hint, dictionaries and close still run.
    if (!st.columns.isEmpty()) {
        QStringList assignments;
        // columns and values are parallel lists: columns name, age with values 'Ann', 30 give
        // name='Ann',age=30.
        for (int i = 0; i < st.columns.size(); ++i)
            assignments << st.columns[i] + u'=' + st.values[i];
        const QString sql = QStringLiteral("UPDATE ") + q(b->dbGeneralTable()) + QStringLiteral(" SET ")
            + assignments.join(u',') + QStringLiteral(" WHERE id = ") + QString::number(b->dbGeneralTableId());
        QString error;
        if (!ExecSql(sql, form, b, error, &st.params))
            return false;
        if (recordIsGone(b->dbGeneralTable(), b->dbGeneralTableId())) {
            Ui::message(Lang.Error,
                        QStringLiteral("This record no longer exists: it was deleted from the database. "
                                       "The changes were not saved."),
                        MsgIcon::Information, MsgOk, form);
            return false;
        }
    }
    form->setHint(b->dbGeneralTable());
    // -1 passes no new record id.
    FillDictionaries(b->dbGeneralTable(), -1);
    closeAfterSave(b, form);
    return true;
}

} // namespace

ClickResult SaveRecordAction(TdbButton* b, TAForm* form)
{
    ClickResult result;
    const QStringList names = b->dbListControls().isEmpty() ? QStringList() : b->dbListControls().split(u',');
    if (b->dbCheckNotNull() && !CheckNotNull(form, names))
        return result;
    // A marker form only closes with ModalResult 1; nothing is saved.
    if (form->IsMarkerForm()) {
        form->setIsMarkerForm(false);
        form->setProperty("ModalResult", 1);
        form->close();
        return result;
    }
    // If the button is destroyed during the save, the QPointer becomes null and the function
    // returns before b is used again.
    QPointer<TdbButton> button = b;
    RecordSave st;
    // Id -1 chooses the INSERT, and any other id the UPDATE of that record.
    st.insert = b->dbGeneralTableId() == -1;
    st.table = b->dbGeneralTable();
    st.id = b->dbGeneralTableId();
    if (!collect(st, b, form))
        return result;
    if (!(st.insert ? insert(st, b, form, result) : update(st, b, form)) || !button)
        return result;
    b->setdbDoCloseForm(true);
    // completed is true only when the save ran through and the button still exists.
    result.completed = true;
    return result;
}

} // namespace kestro
