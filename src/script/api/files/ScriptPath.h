#pragma once
// The one place where a path a script gives becomes a path of this system.
// Scripts were written for drive letters and "\": "\" becomes "/", and a path
// starting with a drive letter ("C:...") or "\\server" names nothing here.
// Relative paths stay relative to the process's current folder.
//
// The text functions below take paths as scripts write them: "\" and "/"
// both separate folders, and ":" counts only as a drive separator right
// after a single letter at the start, so Linux names holding ":" stay whole.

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

// "\" or "/".
inline bool isPathDelimiter(QChar c) { return c == u'\\' || c == u'/'; }

// Everything up to and including the last delimiter (or drive colon).
QString extractFilePath(const QString& fileName);
// The same without the final delimiter, except for a root ("C:\", "/").
QString extractFileDir(const QString& fileName);
// "C:" or "\\server\share" the name begins with; empty otherwise.
QString extractFileDrive(const QString& fileName);
// The part after the last delimiter (or drive colon).
QString extractFileName(const QString& fileName);
// From the last "." after the last delimiter, dot included; empty when none.
QString extractFileExt(const QString& fileName);
// The extension replaced by `extension`, or `extension` appended.
QString changeFileExt(const QString& fileName, const QString& extension);

} // namespace kestro::api
