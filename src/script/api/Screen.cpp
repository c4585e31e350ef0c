#include "script/api/Screen.h"

#include "controls/TAForm.h"
#include "shell/ShellGlobals.h"
#include "shell/TfrmMainKestro.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace kestro {

namespace {
bool isForm(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog;
}
} // namespace

QList<QWidget*> screenForms()
{
    // Qt's top-level list has no order of its own. The fixed windows are the
    // main window's children, which keep the order they were made in; the
    // project forms carry theirs; the rest go by name.
    QList<QWidget*> forms, project, other;
    QWidget* main = frmMainKestro;
    if (main) {
        forms << main;
        for (QObject* o : main->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && isForm(w) && !w->objectName().isEmpty() && !qobject_cast<TAForm*>(w))
                forms << w;
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !isForm(w) || w->objectName().isEmpty())
            continue;
        if (auto* form = qobject_cast<TAForm*>(w))
            project << form;
        else if (!main || w->parentWidget() != main)
            other << w;
    }
    std::sort(project.begin(), project.end(), [](const QWidget* a, const QWidget* b) {
        return static_cast<const TAForm*>(a)->creationOrder() < static_cast<const TAForm*>(b)->creationOrder();
    });
    std::sort(other.begin(), other.end(), [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    return forms + project + other;
}

} // namespace kestro
