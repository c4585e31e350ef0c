// The click of a project button and the simple actions: show and close a
// form, search, new record, show record, grid to spreadsheet.
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"
#include "shell/actions/ActionSteps.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/SqlText.h"
#include "controls/FormComponents.h"
#include "platform/desktop/DesktopPrograms.h"
#include "platform/ui/Ui.h"
#include "shell/FormBase.h"
#include "shell/ShellGlobals.h"

#include <QPointer>

namespace kestro {

using namespace actions;

namespace {

// Grants the click when the user is not enabled, is an administrator, or the button lists no
// roles; otherwise the user's role must match one of the button's roles ignoring case, e.g. role
// "Sales" passes a button listing "sales".
bool rolesAllow(TdbButton* b)
{
    const TUserState& user = CurrentUser();
    if (!user.Enabled || user.is_admin || b->Roles().isEmpty())
        return true;
    const QString role = user.Role.toLower();
    for (const QString& r : b->Roles())
        if (r.toLower() == role)
            return true;
    // A refused click is silent unless the button asks for a message; its own RoleMessage, when
    // set, becomes the text under the access-denied title.
    if (b->RoleBtnBehavior() == ctl::rbbShowMessage) {
        if (!b->RoleMessage().isEmpty())
            Ui::message(Lang.AccessDenied, b->RoleMessage(), MsgIcon::Information, MsgOk, formOf(b));
        else
            Ui::message(Lang.Info, Lang.AccessDenied, MsgIcon::Information, MsgOk, formOf(b));
    }
    return false;
}

void gridToExcel(TdbButton* b, TAForm* form)
{
    auto* grid = qobject_cast<TdbStringGridEx*>(componentNamed(form, b->dbResultControl()));
    if (!grid)
        return;
    switch (b->dbExportTo()) {
    case ctl::exptExcel: grid->ExportToExcel(QString(), true, true); break;
    case ctl::exptOpenOfficeCalc: grid->ExportToLibreCalc(true); break;
    // Auto prefers Excel, then LibreOffice Calc, each checked by its registered program id; with
    // neither, the user is told and nothing is exported.
    case ctl::exptAuto:
        if (ProgIDExists(QStringLiteral("Excel.Application")))
            grid->ExportToExcel(QString(), true, true);
        else if (ProgIDExists(QStringLiteral("com.sun.star.ServiceManager")))
            grid->ExportToLibreCalc(true);
        else
            Ui::message(Lang.Error, Lang.Your_computer_does_not_have_Excel_or_LibreOffice, MsgIcon::Information,
                        MsgOk, form);
        break;
    }
}

// Opens the form named by dbFormName modally after readying it: grids that run on their own are
// requeried and its save buttons get id -1, so the form starts with no record loaded.
void showForm(TdbButton* b, TAForm* form)
{
    auto* target = qobject_cast<TAForm*>(FindFormByName(b->dbFormName()));
    if (!target)
        return;
    for (QObject* c : componentsOf(target)) {
        if (TdbStringGridEx* grid = searchGrid(c); grid && grid->dbAutoExecute())
            grid->dbExecute(-1);
        else if (auto* save = qobject_cast<TdbButton*>(c); save && save->dbActionType() == ctl::adbSaveRecord)
            save->setdbGeneralTableId(-1);
    }
    // The target learns why and from which form it was opened; the show relay passes this dbAction
    // to the form's procedure.
    target->setdbAction(QStringLiteral("ShowForm"));
    target->setCalledForm(form);
    ShowModal(target);
}

void closeForm(TAForm* form)
{
    // The action is set before closing so the close procedure sees "CloseForm"; the close relay
    // clears dbAction again once a procedure ran.
    form->setdbAction(QStringLiteral("CloseForm"));
    form->close();
}

// The first save button in creation order, or null when the form has none.
TdbButton* firstSaveButton(TAForm* form)
{
    for (QObject* c : componentsOf(form))
        if (auto* b = qobject_cast<TdbButton*>(c); b && b->dbActionType() == ctl::adbSaveRecord)
            return b;
    return nullptr;
}

// False when the calling form's own save inserted nothing.
bool saveCallingForm(TdbButton* b, TAForm* form)
{
    // No prior save is needed from the main window, for a child record (a parent table is given)
    // or when the button opens its own form.
    if (isMainForm(form) || !b->dbParentTable().isEmpty() || b->dbFormName() == form->objectName())
        return true;
    TdbButton* save = firstSaveButton(form);
    // Only a record not yet stored (id -1) is saved first; a form without a save button, or one
    // already holding a record, goes on unchanged.
    if (!save || save->dbGeneralTableId() != -1)
        return true;
    // Keeps the calling form open while its save runs, since the new record form is opened from it
    // next.
    save->setdbDoCloseForm(false);
    // An id the connection reported before, of the same table, is no new row.
    const std::int64_t previousId = Last_Insert_id();
    const QString previousTable = LastInsertTable;
    const ClickResult saved = ClickButton(save);
    if (saved.insertedId == -1)
        return false;
    if (saved.insertedId == previousId && saved.insertedTable == previousTable)
        return false;
    // Points the calling form's buttons at the row its save just inserted.
    FillForm2(saved.insertedId, form, save->dbGeneralTable());
    return true;
}

// Saves the calling form first when needed, then opens the target form for a new record under the
// button's parent table and id; a failed or empty save ends the click.
bool newRecord(TdbButton* b, TAForm* form)
{
    if (!saveCallingForm(b, form))
        return false;
    auto* target = qobject_cast<TAForm*>(FindFormByName(b->dbFormName()));
    if (!target)
        return true;
    NewRecordPrepare(target, b->dbParentTable(), b->dbParentTableId());
    // Hint is cleared before showing: once the form closes it holds the table a save stored, and
    // empty means nothing was saved.
    target->setHint(QString());
    target->setdbAction(QStringLiteral("NewRecord"));
    target->setCalledForm(form);
    // An already visible target is only prepared again, not shown a second time.
    if (!target->isVisible())
        ShowModal(target);
    const QString saved = target->Hint();
    if (saved.isEmpty())
        return true;
    // Requeries the calling form's grids over the saved table: self-running grids as they are, the
    // others narrowed to the button's parent record, through their own SQL when they have one.
    for (QObject* c : componentsOf(form)) {
        TdbStringGridEx* grid = searchGrid(c);
        if (!grid || grid->dbGeneralTable() != saved)
            continue;
        if (grid->dbAutoExecute()) {
            grid->dbExecute(-1);
            continue;
        }
        grid->setdbParentTable(b->dbParentTable());
        grid->setdbParentTableId(b->dbParentTableId());
        if (!grid->dbSQL().isEmpty())
            grid->dbSQLExecute(-1);
        else
            grid->dbExecute(-1);
    }
    return true;
}

void noSelection(QWidget* owner)
{
    Ui::message(Lang.Error, Lang.Entry_to_edit_is_no_selected, MsgIcon::Information, MsgOk, owner);
}

// Opens the record selected in the result control on the button's form; no list there lets the
// click go on, while no selection tells the user and ends the click.
bool showRecord(TdbButton* b, TAForm* form)
{
    QObject* c = componentNamed(form, b->dbResultControl());
    RecordList* list = recordList(c);
    if (!list)
        return true;
    const int id = list->dbItemID();
    if (id == -1) {
        noSelection(formOf(c));
        return false;
    }
    const QString table = list->listTable();
    // The button's table and parent are set to the list's table and record before FillForm reads
    // them.
    b->setdbGeneralTable(table);
    b->setdbParentTable(table);
    b->setdbParentTableId(id);
    const QString saved = FillForm(id, b, table);
    // A lookup ends the click when the form saved nothing, and picks the
    // record again after its refill; the grid keeps its own selection.
    if (!list->isLookup())
        return true;
    if (saved.isEmpty())
        return false;
    list->setdbItemID(id);
    return true;
}

// Copies the button's table, columns, footers, alignment, role columns, controls and sort onto the
// result grid, clears any parent filter, runs the query and stores the grid's statement on the
// button.
void search(TdbButton* b, TAForm* form)
{
    auto* grid = qobject_cast<TdbStringGridEx*>(componentNamed(form, b->dbResultControl()));
    if (!grid)
        return;
    grid->setdbParentTable(QString());
    grid->setdbParentTableId(-1);
    grid->setdbGeneralTable(b->dbGeneralTable());
    grid->setdbListFields(b->dbListFields());
    grid->setdbListFieldsNames(b->dbListFieldsNames());
    grid->setdbListFooters(b->dbListFooters());
    grid->setdbListAlignment(b->dbListAlignment());
    grid->setdbListAlignmentHeader(b->dbListAlignmentHeader());
    grid->setdbListRolesColumns(b->dbListRolesColumns());
    grid->setdbListControls(b->dbListControls());
    grid->setdbSortField(b->dbSortField());
    grid->setdbSortAsc(b->dbSortAsc());
    grid->setdbCustomOrderBy(b->dbCustomOrderBy());
    // The button's search, into a tree named as the result as well.
    grid->TdbStringGridEx::dbExecute(-1);
    b->setdbGetSqlStatement(grid->dbGetSqlStatement());
}

// A result that carries no inserted row.
ClickResult completed(bool done) { return ClickResult{done, -1, QString()}; }

// Runs the action; not completed ends the click before its common end.
ClickResult dispatch(TdbButton* b, TAForm* form)
{
    // Only the save action reports an inserted row; adbNone counts as not completed, so a plain
    // button never runs its after-click procedure.
    switch (b->dbActionType()) {
    case ctl::adbNone: return completed(false);
    case ctl::adbGridToExcel: gridToExcel(b, form); return completed(true);
    case ctl::adbShowForm: showForm(b, form); return completed(true);
    case ctl::adbCloseForm: closeForm(form); return completed(true);
    case ctl::adbNewRecord: return completed(newRecord(b, form));
    case ctl::adbSaveRecord: return SaveRecordAction(b, form);
    case ctl::adbShowRecord: return completed(showRecord(b, form));
    case ctl::adbSearch: search(b, form); return completed(true);
    case ctl::adbSQL: return completed(SqlAction(b, form));
    case ctl::adbReportNoSQL:
    case ctl::adbReport: return completed(ReportAction(b, form));
    case ctl::adbDelete: return completed(DeleteAction(b, form));
    }
    return completed(false);
}

} // namespace

// Runs one click: checks the form and roles, lets dbOnClick cancel, dispatches the action and,
// only when it completed, runs dbOnAfterClick and resets a save button's id unless it was told to
// keep it.
ClickResult ClickButton(TdbButton* Button)
{
    // The QPointer goes null when a script or action deletes the button; each later step checks it
    // before touching the button.
    QPointer<TdbButton> b = Button;
    if (!b)
        return {};
    TAForm* form = formOf(b);
    if (!form || !rolesAllow(b))
        return {};
    if (!b->dbOnClick().isEmpty()) {
        // The second argument is the script's cancel flag, read back after the call: true stops
        // the click before its action.
        VariantArray args{scriptObject(b), Variant(false)};
        callScript(b->dbOnClick(), args, true);
        if (!b || (args.size() > 1 && args[1].toBool()))
            return {};
    }
    const ClickResult result = dispatch(b, form);
    if (!result.completed || !b)
        return result;
    if (!b->dbOnAfterClick().isEmpty()) {
        VariantArray args{scriptObject(b)};
        callScript(b->dbOnAfterClick(), args, false);
    }
    if (b && b->dbActionType() == ctl::adbSaveRecord) {
        // dbDontResetID spares the id for this one click only; it is cleared in both cases.
        if (!b->dbDontResetID())
            b->setdbGeneralTableId(-1);
        b->setdbDontResetID(false);
    }
    return result;
}

// A sender that is not a TdbButton casts to null, and ClickButton then returns an empty result at
// once.
void OnButtonClick(QObject* Sender) { ClickButton(qobject_cast<TdbButton*>(Sender)); }

// A null form is ignored.
void ShowModal(TAForm* form)
{
    if (form)
        form->ShowModal();
}

} // namespace kestro
