/*
 * Reloads the data-bound lists on every top-level form after one table's data changed. Grids of
 * that table on visible forms re-run their statement. Lookup combo boxes and trees of that table
 * reload, or all of them when no table is named; a grid needs an exact name match. A global flag,
 * owned by the outermost ListsWhenNeeded scope, lets combo boxes defer their read. A ListSharing
 * scope spanning the pass lets alike-bound lists share one read.
 */
#include "controls/ListRefresh.h"

#include "controls/FormComponents.h"
#include "controls/ListSharing.h"
#include "controls/TAForm.h"
#include "controls/TdbComboBox.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"

#include <QApplication>
#include <QPointer>

namespace kestro {

namespace {

// Set by the first ListsWhenNeeded and cleared only by that same object's destructor.
bool whenNeeded = false;

} // namespace

// A scope made while another lives is not outermost, so ending it leaves the flag set for the
// outer scope.
ListsWhenNeeded::ListsWhenNeeded() : outermost_(!whenNeeded) { whenNeeded = true; }

ListsWhenNeeded::~ListsWhenNeeded()
{
    if (outermost_)
        whenNeeded = false;
}

bool ListsWhenNeeded::active() { return whenNeeded; }

void FillDictionaries(const QString& TableName, int idNewRecord)
{
    // A refill may run script procedures that close forms: walk guarded lists.
    // Lookup lists and trees of the same statement are read once for the
    // whole pass.
    const ListSharing sharing;
    QList<QPointer<TAForm>> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAForm*>(w))
            forms << f;
    for (const QPointer<TAForm>& form : forms) {
        if (!form)
            continue;
        QList<QPointer<QObject>> components;
        for (QObject* c : OwnedComponents(form))
            components << c;
        for (const QPointer<QObject>& c : components) {
            // The form is rechecked as well, because refilling one of its components may have
            // deleted the form partway through this loop.
            if (!c || !form)
                continue;
            if (TdbStringGridEx* grid = searchGrid(c.data())) {
                if (grid->dbGeneralTable().compare(TableName, Qt::CaseInsensitive) != 0 || !form->isVisible())
                    continue;
                // A grid that does not execute itself but has SQL only gets its statement prepared
                // for idNewRecord; any other grid runs now.
                if (!grid->dbAutoExecute() && !grid->dbSQL().isEmpty())
                    grid->setdbGetSqlStatement(grid->dbSQLExecute(idNewRecord));
                else
                    grid->dbExecute(idNewRecord);
            } else if (auto* combo = qobject_cast<TdbComboBox*>(c.data())) {
                if (!TableName.isEmpty() && TableName.compare(combo->dbGetTableName(), Qt::CaseInsensitive) != 0)
                    continue;
                // Inside a ListsWhenNeeded scope the combo box postpones its read instead of
                // reading now.
                if (ListsWhenNeeded::active())
                    combo->dbUpdateWhenNeeded();
                else
                    combo->dbUpdate();
            } else if (auto* tree = qobject_cast<TdbTreeView*>(c.data())) {
                if (TableName.isEmpty() || TableName.compare(tree->dbGetTableName(), Qt::CaseInsensitive) == 0)
                    tree->refreshList();
            }
        }
    }
}

} // namespace kestro
