/*
 * Bridges the loader to control calls that are not plain properties. Roles go straight to a
 * control's DbControl part when it has one, or else through its Roles property. A failure to wire
 * events throws LoadFailure with the element's path, and form wiring applies only to TAForm
 * objects.
 */
#include "loader/ControlCalls.h"

#include "loader/ElementReader.h"

#include "controls/AssignEvents.h"
#include "controls/DbControl.h"
#include "controls/TAForm.h"

#include <QObject>

namespace kestro::loader {

void setControlRoles(const ElementReader& r, QObject* control, const QStringList& roles)
{
    if (DbControl* c = dbControl(control))
        c->setRoles(roles);
    else
        r.write("Roles", roles, "Roles");
}

void wireControlEvents(const ElementReader& r, QObject* control)
{
    if (!AssignEvents(control))
        throw LoadFailure(r.path(), QString(), QStringLiteral("the control's events cannot be wired"));
}

void wireFormEvents(QObject* form, bool isMainWindow)
{
    // An object that is not a TAForm is left unwired without any message.
    if (auto* f = qobject_cast<TAForm*>(form))
        wireForm(f, isMainWindow);
}

} // namespace kestro::loader
