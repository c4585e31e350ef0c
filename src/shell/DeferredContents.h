#pragma once
// A fixed window is made at start and kept until exit, so the lists of
// windows, their names and their order never change; the widgets inside
// some of them are made only when first needed: the window is shown, a
// member is read through its class, or a walk over the windows' children
// (the script's names, caption translations, titles) is about to begin.
// Such a window holds no data controls: the role rules at login only
// walk those, and would otherwise have to make every window first.

class QWidget;

namespace kestro {

class DeferredContents {
public:
    virtual ~DeferredContents() = default;
    // Makes the widgets when they are not made yet; safe to call again.
    virtual void makeContents() = 0;
};

// The widgets of every window that still waits for them; called before a
// walk that must find what a window holds.
void makeDeferredContents();

} // namespace kestro
