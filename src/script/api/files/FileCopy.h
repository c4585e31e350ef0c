#pragma once
// Copying, moving and renaming files and folder trees for scripts. Paths are
// taken as scripts write them (ScriptPath). Bytes are copied in the kernel;
// a file is never truncated before it is known not to be the source itself.

#include <QString>

namespace kestro::api {

// Copies one file (links followed); with `failIfExists` an existing target
// makes it fail. False also for a folder, a missing source, or a target that
// is the source itself (which is left intact). The last-write time goes along.
bool copyFile(const QString& from, const QString& to, bool failIfExists);

// Moves a file or folder to a name that does not exist yet, on the same
// file system; false when the new name exists, whatever the file system
// offers.
bool renameFile(const QString& from, const QString& to);

// Copies the tree below `source` into `dest` (created with its parents),
// files overwritten, links copied as links. Throws a script error for a
// missing source, the same folder, a destination inside the source (before
// anything changes) and any failing step (what was copied stays).
void copyDirectory(const QString& source, const QString& dest);

// Moves the folder `source` to `dest`, whose parents are created. Throws a
// script error for a missing source, the same folder, a destination inside
// the source, an existing destination or another file system.
void moveDirectory(const QString& source, const QString& dest);

} // namespace kestro::api
