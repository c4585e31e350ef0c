#pragma once
// Small helpers the actions share: reading properties by name, walking a
// form's components in creation order, calling script procedures.

#include "platform/core/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class TAForm;

namespace kestro::actions {

inline QString str(const QObject* o, const char* p) { return o->property(p).toString(); }

// The project form a control sits on (the control itself for a form).
TAForm* formOf(QObject* o);
// The form's data controls in creation order.
QList<QObject*> componentsOf(TAForm* form);
// The component named `name` (exact), or null.
QObject* componentNamed(TAForm* form, const QString& name);
// True for the main window (compared by name).
bool isMainForm(const QWidget* form);

// The object as a script sees it: its handle as an integer.
Variant scriptObject(QObject* o);
// Calls a project procedure (nothing when the name is empty); `readBack`
// copies var parameters back into `args`.
Variant callScript(const QString& name, VariantArray& args, bool readBack);

} // namespace kestro::actions
