#pragma once
// The data controls of a project form.

#include <QList>

class QObject;
class TAForm;

namespace kestro {

// The form's data controls in the order they were made: the order every
// walk over a form's components follows.
QList<QObject*> OwnedComponents(TAForm* form);

} // namespace kestro
