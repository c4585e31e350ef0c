#pragma once
// ZIP archives scripts write and unpack (libzip). Unpacking holds to the same
// rule as the container: every entry name is checked before anything is
// written, and nothing lands outside the destination folder.

#include "platform/archive/Archive.h"

struct zip;

namespace kestro::archive {

// An archive opened to read, to change (an existing one) or to write anew
// (replacing any file there). Changes reach the file at close(): libzip
// writes a temporary file beside it and renames it over the archive, so a
// failed close leaves the old archive whole. Destroying an open archive
// discards its changes. Entry names are stored as UTF-8.
class ZipFile {
public:
    enum class Mode { Read = 1, ReadWrite = 2, Write = 3 };

    ZipFile() = default;
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Closes (writes) an archive already open first. Throws ArchiveError.
    void open(const QString& zipPath, Mode mode);
    bool isOpen() const { return zip_ != nullptr; }
    // `file` deflated under `entryName`, replacing an entry of that name.
    // The file is read when the archive is closed. Throws ArchiveError
    // (not open for writing, no such file, a name that is absolute, has a
    // drive letter or a ".." part, or names no file).
    void add(const QString& file, const QString& entryName);
    // Writes the changes; nothing when none is open. Throws ArchiveError.
    void close();

private:
    struct zip* zip_ = nullptr;
    QString path_;
    Mode mode_ = Mode::Read;
};

// True when `zipPath` is a ZIP archive whose directory reads whole.
bool IsZipFile(const QString& zipPath);

// A new archive at `zipPath` (an existing file there is replaced only once
// the new one is complete) holding `file` deflated under `entryName`.
// Throws ArchiveError.
void CompressZipFile(const QString& file, const QString& entryName, const QString& zipPath);

// Unpacks every entry below `destDirectory`, creating the folders the names
// give. Refused before anything is written, naming the entry: an archive
// whose directory is damaged, a name that is absolute, has a drive letter
// or a ".." part, a symbolic link, two entries for one place, a file where
// another entry or the destination needs a folder (or the other way round),
// and sizes beyond `limits` as the directory states them. The files are
// unpacked into a private folder first, their real sizes held to `limits`,
// then moved into place: a call that fails leaves the destination as it
// was. Files are written without the executable bit whatever the archive
// records. Throws ArchiveError.
void ExtractZipFile(const QString& zipPath, const QString& destDirectory, const ArchiveLimits& limits = {});

} // namespace kestro::archive
