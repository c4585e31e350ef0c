#pragma once
// How control events reach the actions. A control raises an event by its
// name ("OnClick", "OnMapZoomChange", ...); when the wiring names a handler
// for that event, the sink receives the handler's name, the sender and the
// event's arguments. `var` arguments (Key, Accept, AllowChange, Action) are
// read back from `args` after the call. Showing a record on a form (a
// form's ShowRecord, a tree's edit, the script's ShowRecord) takes the same
// sink. The actions library installs the one sink of the program
// (installActions); the controls only declare it.

#include "platform/core/Variant.h"

#include <QHash>
#include <QList>

#include <memory>
#include <QString>

class QObject;
class QWidget;

namespace kestro {

namespace sql {
class Connection;
}

// A class's wiring: each event's handler, and its events in wiring order
// (a walk over the hash visits every bucket, used or not, on each control).
struct EventTable {
    QHash<QString, QString> handlers;
    QList<QString> events;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void handle(const QString& handler, QObject* sender, VariantArray& args) = 0;
    // Shows record `id` of `table` on `form`, read through `another` when
    // given, else through the project's connection.
    virtual void showRecord(QWidget* form, const QString& table, int id, sql::Connection* another)
    {
        Q_UNUSED(form) Q_UNUSED(table) Q_UNUSED(id) Q_UNUSED(another)
    }
};

// The sink AssignEvents points controls at. A control wired before a sink
// is installed reaches the one installed when its event is raised; with
// none installed an event reaches nothing. Null uninstalls.
void setEventSink(EventSink* sink);
EventSink* eventSink();

// Something that raises named events: every control, the rich-text
// editor's inner editor and the forms.
class EventSource {
public:
    virtual ~EventSource() { *alive_ = false; }

    // Stays readable after the source is gone: a widget's own destructor
    // still delivers focus and hide events, which must not reach a source
    // that no longer exists.
    std::shared_ptr<const bool> aliveFlag() const { return alive_; }

    // Points `event` at `handler` of `sink`; an empty handler unwires it.
    void wireEvent(const QString& event, const QString& handler, EventSink* sink);
    // Points every event of the table at its handler; a source with nothing
    // wired yet shares the table until one of its events changes.
    void wireEvents(const EventTable& table, EventSink* sink);
    QString wiredHandler(const QString& event) const { return wiring_.value(event); }
    bool hasWiredEvents() const { return !wiring_.isEmpty(); }

    // Whether raising `event` can reach anything: a wired handler or the
    // script hook. Lets a source skip building arguments nobody reads.
    bool wantsEvent(const QString& event) const;

    // Raises an event; returns false when nothing is wired to it.
    bool fire(const QString& event, VariantArray& args);
    bool fire(const QString& event);

    virtual QObject* eventSender() = 0;

protected:
    // Called after wiring so a source can switch on what the event needs
    // (mouse tracking for OnMouseMove).
    virtual void eventWired(const QString& event) { Q_UNUSED(event); }

private:
    QHash<QString, QString> wiring_;
    EventSink* sink_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

EventSource* eventSource(QObject* object);

// Hands every raised event, after the wired handler, to the procedures a
// script attached to it (the script host installs it); true when one ran.
using ScriptEventHook = bool (*)(QObject* sender, const QString& event, VariantArray& args);
void setScriptEventHook(ScriptEventHook hook);

} // namespace kestro
