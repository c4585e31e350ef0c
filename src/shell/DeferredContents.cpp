/*
 * Asks every top-level widget that is a DeferredContents to make its widgets, if not made yet.
 */
#include "shell/DeferredContents.h"

#include <QApplication>
#include <QWidget>

namespace kestro {

void makeDeferredContents()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* deferred = dynamic_cast<DeferredContents*>(w))
            deferred->makeContents();
}

} // namespace kestro
