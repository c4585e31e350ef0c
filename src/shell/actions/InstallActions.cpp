#include "shell/actions/Actions.h"

#include "shell/ShellPieces.h"

namespace kestro {

void installActions()
{
    ShellPieces& p = shellPieces();
    p.OnButtonClick = [](QObject* sender) { OnButtonClick(sender); };
    p.HandleEvent = [](const char* handler, QObject* sender, VariantArray& args) { HandleEvent(handler, sender, args); };
    p.FillDictionaries = [](const QString& table, int id) { kestro::FillDictionaries(table, id); };
    p.FillForm = [](QWidget* form, const QString& table, int id, sql::Connection* another) {
        ShowRecordOnForm(form, table, id, another);
    };
}

} // namespace kestro
