#pragma once
// The loader's calls into the control classes that are not properties:
// roles, image lists, event wiring.

#include <QStringList>

class QObject;
class QWidget;

namespace kestro::loader {

class ElementReader;

void setControlRoles(const ElementReader& r, QObject* control, const QStringList& roles);
// Points a control's events at the main window's handlers by its class.
void wireControlEvents(const ElementReader& r, QObject* control);
// The form rows of the wiring table: a loaded form gets 13 events, the main
// window the same without OnClose (its close handler stays its own).
void wireFormEvents(QObject* form, bool isMainWindow);

} // namespace kestro::loader
