/*
 * Keeps a window stacked above the window that opened it. stackOverActive() chooses the window to
 * stay over (the opener when visible, else the active modal widget, else the active window) and
 * makes it the transient parent of the window's QWindow, refusing any loop. keepOverOpener() acts
 * only on a visible window that already has a transient parent, and only on an X server, where it
 * writes that parent into WM_TRANSIENT_FOR through libxcb functions looked up at run time. Builds
 * without xcb support make keepOverOpener() do nothing.
 */
#include "platform/ui/WindowStack.h"
#include "platform/lazy/LazyLibrary.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace kestro {

#if QT_CONFIG(xcb)
namespace {

// The X client library Qt's X11 connection already loaded.
#define KESTRO_XCB_FUNCTIONS(F) F(xcb_change_property) F(xcb_flush)
struct Xcb {
    KESTRO_XCB_FUNCTIONS(KESTRO_LAZY_FIELD)
};

// Returns null when the library cannot be loaded; callers then skip the X request.
const Xcb* xcb()
{
    static Xcb table;
    static LazyLibrary library("xcb", "libxcb.so.1", {KESTRO_XCB_FUNCTIONS(KESTRO_LAZY_SYMBOL)});
    return library.load() ? &table : nullptr;
}

} // namespace

void keepOverOpener(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QWindow* over = handle ? handle->transientParent() : nullptr;
    if (!over || !handle->isVisible())
        return;
    // Only windows on an X server: the offscreen platform may offer an X
    // connection of its own.
    if (QGuiApplication::platformName() != u"xcb")
        return;
    // The connection is looked up before the library, so xcb() is called only when an X connection
    // exists.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const Xcb* api = connection ? xcb() : nullptr;
    if (!api)
        return;
    // The property holds one 32-bit value: the opener's X window id.
    const auto parent = xcb_window_t(over->winId());
    api->xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()),
                             XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    // Flushing sends the request at once instead of leaving it buffered.
    api->xcb_flush(connection);
}
#else
void keepOverOpener(QWidget*) {}
#endif

void stackOverActive(QWidget* window, QWidget* opener)
{
    // An opener that is hidden is passed over.
    QWidget* over = opener && opener->isVisible() ? opener : QApplication::activeModalWidget();
    // The active window is used instead when the candidate is the window itself or is not visible.
    if (!over || over->window() == window || !over->isVisible())
        over = QApplication::activeWindow();
    if (!over || over->window() == window)
        return;
    // winId() creates the native window, so windowHandle() below is not null for a window that was
    // never shown.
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
