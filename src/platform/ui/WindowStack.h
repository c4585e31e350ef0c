#pragma once
// Windows of our own opened while the user works in another: stacked over
// that one, so they open in front of it and a modal window does not hold
// them behind itself.

class QWidget;

namespace kestro {

// Before `window` is shown: over the window that opens it when given and
// shown, else over the modal window, else over the active one. Over a
// modal window it still takes the mouse and the keys.
void stackOverActive(QWidget* window, QWidget* opener = nullptr);

// Once `window` is shown: the window manager keeps it over the window it is
// stacked over (its transient parent), also when the user brings that one
// forward, as it does for dialogs. Qt tells an X window manager so only for
// dialogs; elsewhere the transient parent says it already.
void keepOverOpener(QWidget* window);

} // namespace kestro
