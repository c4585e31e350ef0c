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
    QList<QWidget*> forms, project, other;
    QWidget* main = frmMainKestro;
    if (main)
        forms << main;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !isForm(w) || w->objectName().isEmpty())
            continue;
        (qobject_cast<TAForm*>(w) ? project : other) << w;
    }
    // the top-level list has no order of its own: project forms keep the
    // order they were made in, the rest a stable one by name
    std::sort(project.begin(), project.end(), [](const QWidget* a, const QWidget* b) {
        return static_cast<const TAForm*>(a)->creationOrder() < static_cast<const TAForm*>(b)->creationOrder();
    });
    const auto byName = [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); };
    std::stable_sort(other.begin(), other.end(), byName);
    return forms + project + other;
}

} // namespace kestro
