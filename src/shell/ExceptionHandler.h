#pragma once
// The global exception handler: no exception crosses the event loop. One
// that escapes an event handler is shown in the "Exception" box (with the
// script position when scripts are on) and the program goes on.

#include <QApplication>

#include <exception>

namespace kestro {

// Shows the escaped exception through the main window's handler (a plain
// "Exception" box before the main window exists).
void HandleEscapedException(std::exception_ptr e);

// Delivers one event; an exception that escapes the delivery is shown and
// the event counts as not handled.
template <class Deliver>
bool GuardedNotify(Deliver&& deliver)
{
    try {
        return deliver();
    } catch (...) {
        HandleEscapedException(std::current_exception());
        return false;
    }
}

class KestroApplication : public QApplication {
public:
    KestroApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kestro
