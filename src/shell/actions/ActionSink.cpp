// The one sink of the controls' wired events: once the main window lets
// forms act (a required login done), a button's click runs its action,
// every other event its relay, and a record display its action.
#include "shell/actions/Actions.h"

#include "controls/Events.h"
#include "controls/TdbButton.h"
#include "database/ShellServices.h"

namespace kestro {

namespace {

class ActionSink : public EventSink {
public:
    void handle(const QString& handler, QObject* sender, VariantArray& args) override
    {
        if (!shellServices().mayAct())
            return;
        if (handler == u"OnButtonClick")
            ClickButton(qobject_cast<TdbButton*>(sender));
        else
            HandleEvent(handler.toLatin1().constData(), sender, args);
    }

    void showRecord(QWidget* form, const QString& table, int id, sql::Connection* another) override
    {
        if (shellServices().mayAct())
            ShowRecordOnForm(form, table, id, another);
    }
};

} // namespace

EventSink& actionSink()
{
    static ActionSink sink;
    return sink;
}

} // namespace kestro
