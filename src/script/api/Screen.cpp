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
    // the top-level list has no order of its own; names give a stable one
    const auto byName = [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); };
    std::stable_sort(project.begin(), project.end(), byName);
    std::stable_sort(other.begin(), other.end(), byName);
    return forms + project + other;
}

} // namespace kestro
