#include "shell/actions/Actions.h"
#include "shell/actions/ActionSteps.h"

#include "shell/ShellPieces.h"

namespace kestro {

void installActions()
{
    ShellPieces& p = shellPieces();
    p.OnButtonClick = OnButtonClick;
    installReportAction();
    p.HandleEvent = HandleEvent;
    p.FillDictionaries = FillDictionaries;
    p.FillForm = [](QWidget* form, const QString& table, int id, sql::Connection* another) {
        ShowRecordOnForm(form, table, id, another);
    };
}

} // namespace kestro
