/*
 * Turns an exception that escapes event delivery into a message: KestroApplication::notify wraps
 * each delivery in GuardedNotify, which hands the caught exception here.
 */
#include "shell/ExceptionHandler.h"

#include "platform/ui/Ui.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellPieces.h"
#include "shell/TfrmMainKestro.h"

namespace kestro {

namespace {

// Rethrows to reach the exception's type: a NamedError gives its message, a standard exception its
// what() read as UTF-8, anything else a fixed text.
QString messageOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const NamedError& n) {
        return n.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace

void HandleEscapedException(std::exception_ptr e)
{
    const QString message = messageOf(e);
    if (frmMainKestro)
        frmMainKestro->AppException(message);
    else
        Ui::message(QStringLiteral("Exception"), message, MsgIcon::Error);
}

bool KestroApplication::notify(QObject* receiver, QEvent* event)
{
    return GuardedNotify([&] { return QApplication::notify(receiver, event); });
}

} // namespace kestro
