/*
 * Walks a folder tree for the script's listings and builds one CR LF separated text of matching
 * paths. list checks the mask, opens the start folder through its local path and hands the
 * descriptor to a Lister, whose walk recurses depth-first through descriptors with openat,
 * appending each match to the shared `out` text. Paths in the result start from the script's form
 * of the given path, not from the local one. Files at any depth use the same mask, and a folder's
 * own entry is written after everything found inside it.
 */
#include "script/api/files/FileListing.h"

#include "script/api/files/FileErrors.h"
#include "script/api/files/ScriptPath.h"
#include "script/api/files/WildcardMask.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::api {

namespace {

// Every entry ends with CR LF, the last one too; no match gives an empty text.
const QString CRLF = QStringLiteral("\r\n");

class Lister {
public:
    // `folders` chooses whether folders or files are collected; `descend` whether sub-folders are
    // entered.
    Lister(const QString& mask, bool folders, bool descend) : mask_(mask), folders_(folders), descend_(descend) {}

    // Takes over `fd`, an open folder; `prefix` ends with "/".
    void walk(int fd, const QString& prefix)
    {
        // On success the DIR owns `fd` and closedir releases it; on failure it must be closed by
        // hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* e = ::readdir(dir)) {
            const char* raw = e->d_name;
            // Skips only "." and ".."; other names beginning with a dot are listed like any other.
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
            unsigned char type = e->d_type;
            // Some file systems leave d_type unknown; the type is then taken with fstatat on the
            // entry itself, without following a link.
            if (type == DT_UNKNOWN) type = typeAt(::dirfd(dir), raw, false);
            if (type == DT_UNKNOWN) continue; // gone meanwhile
            const QString name = QFile::decodeName(raw);
            if (type == DT_DIR) {
                // an unreadable sub-folder is passed over, as the system's search does
                if (descend_) {
                    // O_NOFOLLOW refuses a link, so only real sub-folders are entered and a link
                    // cannot lead the walk outside the tree.
                    const int sub = ::openat(::dirfd(dir), raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    // Recursing before writing the folder's own name puts a folder after its
                    // contents: for "a/b" the output holds "…/a/b/" before "…/a".
                    if (sub >= 0) walk(sub, prefix + name + u'/');
                }
                // Folder entries carry no trailing "/"; only the prefix passed down has one.
                if (folders_ && mask_.matches(name)) out += prefix + name + CRLF;
            } else if (!folders_ && mask_.matches(name)) {
                // a link counts as the file it leads to; links to folders and dangling ones not at all
                if (type == DT_LNK && typeAt(::dirfd(dir), raw, true) != DT_REG) continue;
                out += prefix + name + CRLF;
            }
        }
        ::closedir(dir);
    }

    // Written by walk across all levels; read once the walk returns.
    QString out;

private:
    // Any type other than folder or link, sockets and pipes included, is reported as a regular
    // file.
    static unsigned char typeAt(int dirFd, const char* name, bool follow)
    {
        struct stat st {};
        if (::fstatat(dirFd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
        if (S_ISDIR(st.st_mode)) return DT_DIR;
        if (S_ISLNK(st.st_mode)) return DT_LNK;
        // Links to folders and dangling links are dropped by the caller, not here.
        return DT_REG;
    }

    WildcardMask mask_;
    bool folders_;
    bool descend_;
};

QString list(QString path, const QString& mask, bool folders, bool descend)
{
    // The mask is checked first, so a bad mask is reported even when the path is missing too.
    if (!WildcardMask::isValidMask(mask)) throw FileErrors::invalidSearchPattern();
    // A lone "/" is kept; "dir/" becomes "dir", and "dir//" loses only one delimiter.
    if (path.size() > 1 && isPathDelimiter(path.back())) path.chop(1);
    const std::optional<QString> local = localPath(path);
    if (!local) throw FileErrors::pathNotFound();
    const int fd = ::open(QFile::encodeName(*local).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A path that exists but is not a folder or cannot be read is also reported as not found.
    if (fd < 0) throw FileErrors::pathNotFound();
    Lister lister(mask, folders, descend);
    QString prefix = scriptPathOf(path);
    // Ensures exactly one "/" between the start path and each name, whether or not the script's
    // form already ends with one.
    if (!prefix.endsWith(u'/')) prefix += u'/';
    lister.walk(fd, prefix);
    return lister.out;
}

} // namespace

QString listFiles(const QString& path, const QString& mask, bool subDirs) { return list(path, mask, false, subDirs); }

QString listDirectories(const QString& path, const QString& mask) { return list(path, mask, true, true); }

} // namespace kestro::api
