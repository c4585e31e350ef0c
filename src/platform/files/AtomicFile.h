#pragma once
// Replaces a file's content all at once: the data goes to a temporary file
// beside the target, which is then renamed over it, so a crash or a full disk
// never leaves a half-written file.

#include <QByteArray>
#include <QString>

namespace kestro {

// Writes `data` to `path`. A symbolic link is followed and its target
// replaced; the target keeps its file mode. Refuses (false, `error` set) when
// the existing file is read-only: renaming over it would otherwise succeed.
// A file that already holds exactly `data` is left as it is.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace kestro
