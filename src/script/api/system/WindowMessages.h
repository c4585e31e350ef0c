#pragma once
// Windows and window messages for scripts. A window handle is the handle
// table's id of the widget, so only this process's windows are reachable; a
// stale, forged or foreign handle finds nothing and the call answers 0 or
// False.

#include "platform/handles/HandleTable.h"

#include <QString>

class QWidget;

namespace kestro::api {

// The widget of a window handle, or null.
QWidget* windowOf(Handle h);
// A widget's window handle (its handle-table id); 0 for null.
Handle windowHandle(QWidget* w);

// The first top-level window, shown or hidden, whose class name and caption
// match (ignoring case); "" or "0" matches any. 0 when none does.
Handle findWindow(const QString& className, const QString& title);
// Re-parents `child` (0 as new parent: a top-level window again) and answers
// the former parent (0 when it was top-level or the call failed).
Handle setParent(Handle child, Handle newParent);
bool setWindowPos(Handle h, int insertAfter, int x, int y, int cx, int cy, unsigned flags);
int getWindowLong(Handle h, int index);
// Answers the former value.
int setWindowLong(Handle h, int index, int value);

// Acts on the message when the event loop next turns; true when the handle
// is live (or 0 for a quit message).
bool postMessage(Handle h, unsigned msg, int wParam, int lParam);
// Acts on the message now and answers its result.
int sendMessage(Handle h, unsigned msg, int wParam, int lParam);
bool releaseCapture();

} // namespace kestro::api
