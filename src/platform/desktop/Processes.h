#pragma once
// Processes of the machine, as scripts end them by name.

#include <QString>

namespace kestro {

// Ends (SIGKILL) every process whose executable name, as a file name or as
// the whole path, equals exeFileName ignoring the case of a-z only. Returns
// the outcome of the last attempt (non-zero for success), 0 when none matched.
int KillTask(const QString& exeFileName);

} // namespace kestro
