#include "controls/FormComponents.h"

#include "controls/TAForm.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace kestro {

namespace {

// The owner of each component a script gave one (few; asked of every
// control of every walk over a form).
QHash<const QObject*, QObject*>& owners()
{
    static QHash<const QObject*, QObject*> map;
    return map;
}

// The components scripts gave an owner, kept by the owner: a child of it,
// gone with it.
class OwnedList : public QObject {
public:
    explicit OwnedList(QObject* owner) : QObject(owner) { setObjectName(name()); }
    static QString name() { return QStringLiteral("_scriptOwned"); }
    QList<QPointer<QObject>> items;
};

OwnedList* ownedList(const QObject* owner)
{
    return static_cast<OwnedList*>(owner->findChild<QObject*>(OwnedList::name(), Qt::FindDirectChildrenOnly));
}

} // namespace

// Children are kept in the order they were made, and the loader makes a
// container before what it holds. Inner parts of a control are left out:
// resetting a control may replace them, and so are the controls of other
// windows the form parents (the main window owns the fixed dialogs) and
// the controls a script gave an owner of its own.
QList<QObject*> OwnedComponents(TAForm* form)
{
    QList<QObject*> out;
    for (QObject* o : form->findChildren<QObject*>()) {
        if (qstrncmp(o->metaObject()->className(), "Tdb", 3) != 0 || componentOwner(o))
            continue;
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() != form)
            continue;
        out << o;
    }
    return out + ScriptOwnedComponents(form);
}

void setComponentOwner(QObject* component, QObject* owner)
{
    if (!component || !owner || componentOwner(component))
        return;
    OwnedList* list = ownedList(owner);
    if (!list)
        list = new OwnedList(owner);
    list->items.append(component);
    owners().insert(component, owner);
    QObject::connect(component, &QObject::destroyed, [component] { owners().remove(component); });
    QObject::connect(owner, &QObject::destroyed, component, [c = QPointer<QObject>(component)] { delete c.data(); });
}

QObject* componentOwner(const QObject* component)
{
    return owners().value(component);
}

QList<QObject*> ScriptOwnedComponents(const QObject* owner)
{
    QList<QObject*> out;
    if (const OwnedList* list = ownedList(owner))
        for (const QPointer<QObject>& o : list->items)
            if (o)
                out << o.data();
    return out;
}

QWidget* FindFormByName(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

} // namespace kestro
