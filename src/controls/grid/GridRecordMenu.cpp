// The grid's record actions: show the selected record (menu, Enter, double
// click) and delete it.

#include "controls/grid/TdbStringGridEx.h"

#include "controls/ListRefresh.h"
#include "controls/TdbButton.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/Globals.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"

#include <QAction>

void TdbStringGridEx::ShowRecord()
{
    const QList<QAction*> actions = popup_.actions();
    // A disabled Show Record item, when it is the popup's first entry, blocks every way of showing
    // the record.
    if (!actions.isEmpty() && actions.first()->objectName() == u"mniShowRecord" && !actions.first()->isEnabled())
        return;
    // The record is shown by clicking each enabled show-record button on the form whose result
    // control is this grid; with none, nothing happens.
    for (auto* b : form()->findChildren<TdbButton*>())
        if (b->dbActionType() == ctl::adbShowRecord && b->dbResultControl() == objectName() && b->isEnabled())
            b->click();
}

void TdbStringGridEx::DeleteRecord()
{
    using kestro::Lang;
    // dbItemID -1 means no record is selected.
    if (dbItemID() == -1) {
        kestro::Ui::message(Lang.Error, Lang.Unable_to_determine_the_record_ID, kestro::MsgIcon::Information,
                            kestro::MsgOk, form());
        return;
    }
    if (kestro::Ui::message(Lang.Confirm, Lang.Are_you_sure_you_want_to_delete_the_record,
                            kestro::MsgIcon::Question, kestro::MsgYes | kestro::MsgNo, form()) != kestro::MsgYes)
        return;
    // The main table of the grid, quoted.
    const QString table = kestro::ExtractForeignKeyTable(dbGeneralTable());
    kestro::sql::Connection* conn = searchConnection();
    const QString sql = QStringLiteral("DELETE FROM ") + kestro::dialectOf(conn).quoteIdentifier(table) +
                        QStringLiteral(" WHERE id=") + sqlValue();
    // An SQL error is shown, and the refresh below still runs.
    try {
        kestro::ReadyConnection(conn).execute(sql);
    } catch (const kestro::sql::Error& e) {
        kestro::ShowSqlError(kestro::SqlSource::ofControl(this), e.message(), sql);
    }
    // dbExecute reloads the grid only when the row count after FillDictionaries is the same as
    // before it.
    const int rows = gridModel()->RowCount();
    if (kestro::shellServices().mayAct())
        kestro::FillDictionaries(dbGeneralTable(), -1);
    if (gridModel()->RowCount() == rows)
        dbExecute(-1);
}

void TdbStringGridEx::StringGridKeyPress(QObject*, QChar& Key)
{
    if (Key != QChar(13))
        return;
    // Clearing the key swallows Enter.
    Key = QChar(0);
    // While a cell is being edited, Enter commits the editor's value and returns focus to the grid
    // instead of showing the record.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* w = indexWidget(currentIndex()))
            commitData(w);
        setFocus();
        return;
    }
    ShowRecord();
}

void TdbStringGridEx::StringGridDblClick(QObject*, int, int)
{
    ShowRecord();
}
