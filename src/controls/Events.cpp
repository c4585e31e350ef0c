#include "controls/Events.h"

#include "database/ShellServices.h"

#include <QObject>
#include <QPointer>

namespace kestro {

namespace {

// Hands events to the shell's services as they are installed at call time.
class ShellSink : public EventSink {
public:
    void handle(const QString& handler, QObject* sender, VariantArray& args) override
    {
        if (handler == QLatin1String("OnButtonClick"))
            shellServices().OnButtonClick(sender);
        else
            shellServices().handleEvent(handler.toLatin1().constData(), sender, args);
    }
};

EventSink* g_sink = nullptr;
ScriptEventHook g_scriptHook = nullptr;

} // namespace

void setEventSink(EventSink* sink) { g_sink = sink; }
void setScriptEventHook(ScriptEventHook hook) { g_scriptHook = hook; }

EventSink* eventSink()
{
    static ShellSink shell;
    return g_sink ? g_sink : &shell;
}

void EventSource::wireEvent(const QString& event, const QString& handler, EventSink* sink)
{
    if (handler.isEmpty()) {
        wiring_.remove(event);
        return;
    }
    wiring_.insert(event, handler);
    sink_ = sink;
    eventWired(event);
}

void EventSource::wireEvents(const QHash<QString, QString>& wiring, EventSink* sink)
{
    if (wiring.isEmpty())
        return;
    if (wiring_.isEmpty())
        wiring_ = wiring;
    else
        wiring_.insert(wiring);
    sink_ = sink;
    for (auto it = wiring.cbegin(); it != wiring.cend(); ++it)
        eventWired(it.key());
}

bool EventSource::wantsEvent(const QString& event) const
{
    return g_scriptHook || (sink_ && wiring_.contains(event));
}

bool EventSource::fire(const QString& event, VariantArray& args)
{
    auto it = wiring_.constFind(event);
    const bool wired = it != wiring_.constEnd() && sink_;
    if (!wired && !g_scriptHook)
        return false;
    const QPointer<QObject> sender = eventSender();
    bool handled = false;
    if (wired) {
        sink_->handle(it.value(), sender, args);
        handled = true;
    }
    // the handler may have freed the control
    if (g_scriptHook && sender && g_scriptHook(sender, event, args))
        handled = true;
    return handled;
}

bool EventSource::fire(const QString& event)
{
    VariantArray none;
    return fire(event, none);
}

EventSource* eventSource(QObject* object)
{
    return dynamic_cast<EventSource*>(object);
}

} // namespace kestro
