#pragma once
// Which event of which control class goes to which handler of the event
// sink, and AssignEvents, which gives a control that wiring.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class QObject;
class TAForm;

namespace kestro {

class EventSink;

struct WiredEvent {
    QString event;   // "OnClick"
    QString handler; // "OnButtonClick", "OnDefaultClick", ...
};

// The wiring of a control class by its class name, in wiring order; empty
// for a class that has none.
QVector<WiredEvent> wiringOf(const QString& className);
// The wiring of a form built by the loader, or of the main window.
QVector<WiredEvent> formWiring(bool mainWindow);

// Points the control's events at `sink` (the process-wide sink when null),
// by its class; false for a class that is not a data-aware control.
bool AssignEvents(QObject* component, EventSink* sink = nullptr);
void wireForm(TAForm* form, bool mainWindow, EventSink* sink = nullptr);

// The dbOn property an event relays to ("OnDblClick" -> "dbOnDoubleClick").
QString procedureProperty(const QString& event);
// Every dbOn property of the class's events, wired or called by the
// control itself: the procedure names the loader reads.
QList<QByteArray> procedureProperties(const QString& className);
QList<QByteArray> formProcedureProperties();
// The classes the wiring knows, by class name.
QStringList wiredClasses();
// The dbOn property whose procedure a wired handler calls; empty for a
// handler the wiring does not name.
QByteArray handlerProcedure(const QString& handler);

} // namespace kestro
