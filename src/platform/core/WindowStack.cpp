/*
 * Makes a window transient for the one it should stay above: a visible opener, else the active
 * modal widget, else the active window, skipping itself and any choice that would form a loop.
 */
#include "platform/core/WindowStack.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace kestro {

void stackOverActive(QWidget* window, QWidget* opener)
{
    QWidget* over = opener && opener->isVisible() ? opener : QApplication::activeModalWidget();
    if (!over || over->window() == window || !over->isVisible())
        over = QApplication::activeWindow();
    if (!over || over->window() == window)
        return;
    // winId() creates the native window, so windowHandle() below is not null for a widget not yet
    // shown.
    window->winId();
    QWindow* handle = window->windowHandle();
    QWindow* parent = over->window()->windowHandle();
    if (!handle || !parent)
        return;
    // never a loop of windows each over the other
    for (QWindow* w = parent; w; w = w->transientParent())
        if (w == handle)
            return;
    handle->setTransientParent(parent);
}

} // namespace kestro
