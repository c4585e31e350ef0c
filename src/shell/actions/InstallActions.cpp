#include "shell/actions/Actions.h"
#include "shell/actions/ActionSteps.h"

#include "controls/Events.h"
#include "shell/ShellPieces.h"

namespace kestro {

void installActions()
{
    setEventSink(&actionSink());
    installReportAction();
    shellPieces().FillForm = [](QWidget* form, const QString& table, int id, sql::Connection* another) {
        ShowRecordOnForm(form, table, id, another);
    };
}

} // namespace kestro
