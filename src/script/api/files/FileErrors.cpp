/*
 * Builds the script errors the file functions throw, each pairing an exception class name a script
 * can catch with its message. The system variants turn an errno value into the system's text
 * through strerror, read in the local 8-bit encoding.
 */
#include "script/api/files/FileErrors.h"

#include <cstring>

namespace kestro::api::FileErrors {

pascal::ScriptError pathNotFound()
{
    return pascal::ScriptError(QStringLiteral("EDirectoryNotFoundException"), QStringLiteral("The specified path was not found"));
}

pascal::ScriptError invalidSearchPattern()
{
    return pascal::ScriptError(QStringLiteral("EArgumentException"), QStringLiteral("Invalid characters in search pattern"));
}

pascal::ScriptError inOut(const QString& message) { return pascal::ScriptError(QStringLiteral("EInOutError"), message); }

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

pascal::ScriptError system(int code) { return pascal::ScriptError(QStringLiteral("EOSError"), systemText(code)); }

} // namespace kestro::api::FileErrors
