// The one sink of the controls' wired events: once the main window lets
// forms act (a required login done), a button's click runs its action and
// every other event its relay.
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
};

} // namespace

EventSink& actionSink()
{
    static ActionSink sink;
    return sink;
}

} // namespace kestro
