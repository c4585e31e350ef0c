#pragma once
// The hourglass for the length of a scope, restored on every way out; does
// nothing without a GUI application (tests of plain code, tools).

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace kestro {

class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool on_;
};

} // namespace kestro
