#pragma once
// The data controls of a project form, and the forms by name.

#include <QList>

class QObject;
class QString;
class QWidget;
class TAForm;

namespace kestro {

// The form's data controls in the order they were made: the order every
// walk over a form's components follows.
QList<QObject*> OwnedComponents(TAForm* form);

// The first top-level window whose objectName is exactly `name`.
QWidget* FindFormByName(const QString& name);

} // namespace kestro
