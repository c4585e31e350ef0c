#pragma once
// The hourglass (or another busy pointer) for the length of a scope, or until
// end(), restored on every way out; does nothing without a GUI application
// (tests of plain code, tools).

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace kestro {

class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor)
        : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (on_)
            QGuiApplication::setOverrideCursor(shape);
    }
    ~WaitCursor() { end(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void end()
    {
        if (!on_)
            return;
        on_ = false;
        QGuiApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};

} // namespace kestro
