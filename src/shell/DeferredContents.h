#pragma once
// A fixed window is made at start and kept until exit, so the lists of
// windows, their names and their order never change; the widgets inside
// some of them are made only when first needed: the window is shown, a
// member is read through its class, or a walk over the windows' children
// (the script's names, caption translations, titles) is about to begin.
// Such a window holds no data controls: the role rules at login only
// walk those, and would otherwise have to make every window first.

#include <memory>

class QWidget;

namespace kestro {

class DeferredContents {
public:
    virtual ~DeferredContents() = default;
    // Makes the widgets when they are not made yet; safe to call again.
    virtual void makeContents() = 0;
};

// A window (Base: the widget class it is) that makes its widgets before it
// is first shown; ui() gives them, made first when they are not yet.
template <class Base>
class DeferredWindow : public Base, public DeferredContents {
public:
    using Base::Base;
    void setVisible(bool visible) override
    {
        if (visible)
            makeContents();
        Base::setVisible(visible);
    }

protected:
    template <class Ui>
    Ui& made(const std::unique_ptr<Ui>& ui) const
    {
        const_cast<DeferredWindow*>(this)->makeContents();
        return *ui;
    }
};

// The widgets of every window that still waits for them; called before a
// walk that must find what a window holds.
void makeDeferredContents();

} // namespace kestro
