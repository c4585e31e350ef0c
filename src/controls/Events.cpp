#include "controls/Events.h"

#include <QObject>

namespace kestro {

namespace {
EventSink* g_sink = nullptr;
}

void setEventSink(EventSink* sink) { g_sink = sink; }
EventSink* eventSink() { return g_sink; }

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

bool EventSource::fire(const QString& event, VariantArray& args)
{
    auto it = wiring_.constFind(event);
    if (it == wiring_.constEnd() || !sink_)
        return false;
    sink_->handle(it.value(), eventSender(), args);
    return true;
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
