#pragma once
// The one place where a path a script gives becomes a path of this system.
// Scripts were written for drive letters and "\": "\" becomes "/", and a path
// starting with a drive letter ("C:...") or "\\server" names nothing here.
// Relative paths stay relative to the process's current folder.

#include <QString>

#include <optional>

namespace kestro::api {

// The local path, or nullopt when the text names nothing on this system
// (callers answer as for a missing file: False, or the missing-path error).
std::optional<QString> localPath(const QString& scriptPath);

// A path handed back to a script: "/" throughout.
QString scriptPathOf(const QString& localPath);

// True for "C:..." (a single letter and ":" at the start) or "\\server...".
bool namesForeignDrive(const QString& scriptPath);

} // namespace kestro::api
