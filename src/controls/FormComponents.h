#pragma once
// The data controls of a project form, and the forms by name.

#include <QList>

class QObject;
class QString;
class QWidget;
class TAForm;

namespace kestro {

// The form's data controls in the order they were made: the order every
// walk over a form's components follows. The loader's controls belong to
// their form wherever they are drawn; then come the components scripts
// made with the form as owner.
QList<QObject*> OwnedComponents(TAForm* form);

// Ownership apart from parenthood: the owner frees a component, finds it by
// name and counts it; the parent only draws it. A component a script makes
// names its owner here (nothing for none); it is freed with the owner.
void setComponentOwner(QObject* component, QObject* owner);
// The owner a script gave the component, or null.
QObject* componentOwner(const QObject* component);
// The components scripts made with `owner` as their owner, in the order made.
QList<QObject*> ScriptOwnedComponents(const QObject* owner);

// The first top-level window whose objectName is exactly `name`.
QWidget* FindFormByName(const QString& name);

} // namespace kestro
