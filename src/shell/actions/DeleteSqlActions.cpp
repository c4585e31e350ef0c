// The SQL action (the button's statement with the form's values filled in)
// and the delete action (the records selected in a grid or tree).
#include "shell/actions/ActionSteps.h"
#include "shell/actions/ActionSupport.h"
#include "shell/actions/SqlValueFormatter.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"

namespace kestro {

using namespace actions;

namespace {

// Holds the installed report action; it stays empty until setReportAction is called.
std::function<bool(TdbButton*, TAForm*)>& reportAction()
{
    static std::function<bool(TdbButton*, TAForm*)> action;
    return action;
}

} // namespace

void setReportAction(std::function<bool(TdbButton*, TAForm*)> action) { reportAction() = std::move(action); }

bool ReportAction(TdbButton* Button, TAForm* Form)
{
    // Without the report piece a report button does nothing and the click
    // ends there.
    return reportAction() ? reportAction()(Button, Form) : false;
}

bool SqlAction(TdbButton* b, TAForm* form)
{
    // Fills the form's values into the button's SQL in SQL-action mode, passing the button's
    // record id.
    const QString sql = substitutePlaceholders(b->dbSQL(), componentsOf(form), SqlValueMode::SqlAction,
                                               b->dbGeneralTableId());
    // With a grid as result control the statement becomes the grid's query and runs there;
    // otherwise it is executed, and the click completes only when that succeeded.
    if (auto* grid = qobject_cast<TdbStringGridEx*>(componentNamed(form, b->dbResultControl()))) {
        grid->setdbListFieldsNames(b->dbListFieldsNames());
        grid->setdbSQL(sql);
        grid->setdbGeneralTable(b->dbGeneralTable());
        grid->setdbGetSqlStatement(grid->dbSQLExecute(-1));
        return true;
    }
    QString error;
    return ExecSql(sql, form, b, error);
}

// Deletes the selected record, or every selected row of a grid, from the list's table, then
// requeries the result grid and calls FillDictionaries for the table; false when nothing is
// selected, the user declines or the statement fails.
bool DeleteAction(TdbButton* b, TAForm* form)
{
    int id = -1;
    QString table;
    // The id is cleared first, so a delete that stops early leaves the button with no record.
    b->setdbGeneralTableId(-1);
    QObject* c = componentNamed(form, b->dbResultControl());
    // A grid or a tree; the tree deletes its record's branch itself.
    auto* list = qobject_cast<TdbStringGridEx*>(c);
    auto* tree = qobject_cast<TdbTreeView*>(c);
    if (list) {
        id = list->dbItemID();
        table = list->listTable();
    }
    // Only a grid supplies the id; any other control leaves it at -1, and the click ends with a
    // message.
    if (id == -1) {
        Ui::message(Lang.Info, Lang.Entry_to_be_deleted_is_not_selected, MsgIcon::Information, MsgOk, form);
        return false;
    }
    b->setdbGeneralTableId(id);
    if (b->dbConfirmDelete()
        && Ui::message(Lang.Confirm, Lang.Are_you_sure_you_want_to_delete_the_record, MsgIcon::Question,
                       MsgYes | MsgNo, form)
               != MsgYes)
        return false;
    if (tree) {
        tree->DeleteRecord(id);
    } else {
        // With several rows selected the condition lists each row's id, e.g. rows with ids 3 and 7
        // give "id=3 OR id=7"; with one row or none the current id alone is used.
        QString condition = QStringLiteral("id=") + QString::number(id);
        const QList<int> rows = list->selectedRows();
        if (rows.size() > 1) {
            QStringList ids;
            for (int r : rows)
                ids << QStringLiteral("id=") + QString::number(list->dbIndexToID(r));
            condition = ids.join(QStringLiteral(" OR "));
        }
        QString error;
        if (!ExecSql(QStringLiteral("DELETE FROM ") + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + condition,
                     form, b, error))
            return false;
    }
    // Only grids named as the button's result control are requeried, through their own SQL when
    // they have one.
    for (QObject* o : componentsOf(form)) {
        TdbStringGridEx* g = searchGrid(o);
        if (!g || o->objectName() != b->dbResultControl())
            continue;
        if (g->dbSQL().isEmpty())
            g->dbExecute(-1);
        else
            g->dbSQLExecute(-1);
    }
    FillDictionaries(table, -1);
    return true;
}

} // namespace kestro
