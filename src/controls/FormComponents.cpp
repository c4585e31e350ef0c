#include "controls/FormComponents.h"

#include "controls/TAForm.h"

#include <QApplication>

namespace kestro {

// Children are kept in the order they were made, and the loader makes a
// container before what it holds. Inner parts of a control are left out:
// resetting a control may replace them, and so are the controls of other
// windows the form parents (the main window owns the fixed dialogs).
QList<QObject*> OwnedComponents(TAForm* form)
{
    QList<QObject*> out;
    for (QObject* o : form->findChildren<QObject*>()) {
        if (qstrncmp(o->metaObject()->className(), "Tdb", 3) != 0)
            continue;
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() != form)
            continue;
        out << o;
    }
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
