/*
 * Hands roles and event wiring to the control library when its headers exist at build time;
 * without them, roles become a plain property write and wiring does nothing.
 */
#include "loader/Wiring.h"

#include "loader/ElementReader.h"

#if __has_include("controls/DbControl.h")
#include "controls/DbControl.h"
#include "controls/Events.h"
#define KESTRO_HAS_DBCONTROL 1
#endif

#if __has_include("controls/AssignEvents.h")
#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#define KESTRO_HAS_ASSIGN_EVENTS 1
#endif

#include <QObject>

namespace kestro::loader {

void setControlRoles(const ElementReader& r, QObject* control, const QStringList& roles)
{
#ifdef KESTRO_HAS_DBCONTROL
    // A control the library recognises takes the roles through its own setter.
    if (DbControl* c = dbControl(control)) {
        c->setRoles(roles);
        return;
    }
#endif
    // Any other object gets the list written as its Roles property through the reader.
    r.write("Roles", roles, "Roles");
}

void wireControlEvents(const ElementReader& r, QObject* control)
{
#ifdef KESTRO_HAS_ASSIGN_EVENTS
    // A refused wiring ends the load with a failure naming this element's path.
    if (!AssignEvents(control))
        throw LoadFailure(r.path(), QString(), QStringLiteral("the control's events cannot be wired"));
#else
    (void)r;
    (void)control;
#endif
}

void wireFormEvents(QObject* form, bool isMainWindow)
{
#ifdef KESTRO_HAS_ASSIGN_EVENTS
    // Objects that are not a TAForm stay unwired.
    if (auto* f = qobject_cast<TAForm*>(form))
        wireForm(f, isMainWindow);
#else
    (void)form;
    (void)isMainWindow;
#endif
}

} // namespace kestro::loader
