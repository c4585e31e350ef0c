/*
 * Routes the named events of controls to handlers. A process-wide sink and an optional script hook
 * are set here; each EventSource keeps its own wiring from event name to handler name and the sink
 * to call. fire hands an event first to its wired handler through that sink, then to the hook, and
 * reports whether either took it.
 */
#include "controls/Events.h"

#include <QObject>
#include <QPointer>

namespace kestro {

namespace {

EventSink* g_sink = nullptr;

// Hands an event to the sink installed when it is raised.
class InstalledSink : public EventSink {
public:
    void handle(const QString& handler, QObject* sender, VariantArray& args) override
    {
        if (g_sink)
            g_sink->handle(handler, sender, args);
    }
};

InstalledSink installedSink;
ScriptEventHook g_scriptHook = nullptr;

} // namespace

// The installed-sink forwarder is stored as null, since keeping it in g_sink would make it forward
// to itself without end.
void setEventSink(EventSink* sink) { g_sink = sink == &installedSink ? nullptr : sink; }
void setScriptEventHook(ScriptEventHook hook) { g_scriptHook = hook; }

// With no sink set, callers get the forwarder, which reaches whatever sink is set by the time each
// event is raised.
EventSink* eventSink() { return g_sink ? g_sink : &installedSink; }

void EventSource::wireEvent(const QString& event, const QString& handler, EventSink* sink)
{
    // An empty handler only unwires the event; the sink and the other wiring stay.
    if (handler.isEmpty()) {
        wiring_.remove(event);
        return;
    }
    wiring_.insert(event, handler);
    sink_ = sink;
    eventWired(event);
}

void EventSource::wireEvents(const EventTable& table, EventSink* sink)
{
    if (table.handlers.isEmpty())
        return;
    // Handlers of the table replace earlier ones of the same event; each event the table lists is
    // then reported as wired.
    if (wiring_.isEmpty())
        wiring_ = table.handlers;
    else
        wiring_.insert(table.handlers);
    sink_ = sink;
    for (const QString& event : table.events)
        eventWired(event);
}

bool EventSource::wantsEvent(const QString& event) const
{
    // A script hook makes every event wanted, wired or not.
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
    // True when the wired handler ran or the hook reported the event handled.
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
