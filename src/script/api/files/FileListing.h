#pragma once
// The file and folder listings scripts ask for: one walk over the tree in
// the file system's own order, names matched by a WildcardMask, each path
// written in the script's form and followed by CR LF.

#include <QString>

namespace kestro::api {

// The files below `path` whose names match `mask`, a sub-folder's files at
// the place of its entry (all depths with `subDirs`, else the folder only).
// One trailing delimiter of `path` is dropped. Links to folders are not
// followed; a link to a file counts as a file. Throws the script errors
// "The specified path was not found" and "Invalid characters in search
// pattern".
QString listFiles(const QString& path, const QString& mask, bool subDirs);

// Every folder below `path`, at any depth, whose name matches `mask`; a
// folder comes after the folders inside it. Errors as listFiles.
QString listDirectories(const QString& path, const QString& mask);

} // namespace kestro::api
