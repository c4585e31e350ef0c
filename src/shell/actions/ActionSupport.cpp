/*
 * Helpers for the actions: finding a control's project form by walking up its parents, looking
 * components up by exact object name, recognising the main window by name, and turning objects
 * into script handles before calling project procedures through the script calls.
 */
#include "shell/actions/ActionSupport.h"

#include "controls/TAForm.h"
#include "database/ShellServices.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "shell/FormBase.h"

namespace kestro::actions {

TAForm* formOf(QObject* o)
{
    // Climbs the parent chain until it reaches a TAForm; a null result means no ancestor is one.
    while (o && !o->inherits("TAForm"))
        o = o->parent();
    return static_cast<TAForm*>(o);
}

QList<QObject*> componentsOf(TAForm* form) { return form ? OwnedComponents(form) : QList<QObject*>{}; }

QObject* componentNamed(TAForm* form, const QString& name)
{
    if (!form || name.isEmpty())
        return nullptr;
    for (QObject* c : componentsOf(form))
        if (c->objectName() == name)
            return c;
    return nullptr;
}

bool isMainForm(const QWidget* form)
{
    const QWidget* main = shellServices().mainWindow();
    return form && main && form->objectName() == main->objectName();
}

Variant scriptObject(QObject* o)
{
    if (!o)
        return Variant(0);
    HandleTable& t = HandleTable::instance();
    Handle h = t.find(o);
    // An object not yet in the table is added once, so later calls give scripts the same handle
    // for it.
    if (h == 0)
        h = t.add(o);
    return Variant(int(h));
}

Variant callScript(const QString& name, VariantArray& args, bool readBack)
{
    if (name.isEmpty())
        return Variant::null();
    return readBack ? scriptCalls()->callFunction1(name, args) : scriptCalls()->callFunction(name, args);
}

} // namespace kestro::actions
