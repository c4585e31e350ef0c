#pragma once
// ZIP archives scripts write and unpack (libzip). Unpacking holds to the same
// rule as the container: every entry name is checked before anything is
// written, and nothing lands outside the destination folder.

#include "platform/archive/Archive.h"

namespace kestro::archive {

// A new archive at `zipPath` (an existing file there is replaced only once
// the new one is complete) holding `file` deflated under `entryName`.
// Throws ArchiveError.
void CompressZipFile(const QString& file, const QString& entryName, const QString& zipPath);

// Unpacks every entry below `destDirectory`, creating the folders the names
// give. Refused before anything is written: an archive whose directory is
// damaged, an entry whose name is absolute, has a drive letter or a ".."
// part, and a symbolic link entry. Files are written without the executable
// bit whatever the archive records. Throws ArchiveError.
void ExtractZipFile(const QString& zipPath, const QString& destDirectory);

} // namespace kestro::archive
