/*
 * Copies, renames and moves files and folder trees with Linux calls; script paths are first mapped
 * by localPath. copyOpenFile writes one open source file into a name within a folder descriptor.
 * copyFile uses it directly, and TreeCopy uses it for each regular file while walking folders by
 * descriptor. Both tree operations run checkedTree first, which compares the link-resolved paths.
 * Renames and moves use renameat2 with RENAME_NOREPLACE. When the file system lacks it, they fall
 * back to a plain rename after checking the target.
 */
#include "script/api/files/FileCopy.h"

#include "script/api/files/FileErrors.h"
#include "script/api/files/ScriptPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::api {

namespace {

// Owns one descriptor and closes it on destruction. It cannot be copied, so the descriptor is
// closed once.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Copies every byte of `in` (a regular file) to `out`; 0 or errno.
int copyBytes(int in, int out)
{
    for (;;) {
        // A null offset makes sendfile advance `in`'s own offset, up to 1 GiB per call. A return
        // of 0 means end of file.
        const ssize_t n = ::sendfile(out, in, nullptr, 1 << 30);
        if (n > 0) continue;
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        // EINVAL or ENOSYS means sendfile is unusable here. The read/write loop below continues
        // from `in`'s current offset.
        if (errno != EINVAL && errno != ENOSYS) return errno;
        break; // a file system sendfile cannot serve: plain reads and writes
    }
    char buffer[128 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may accept less than asked, so the rest of the chunk is written again.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += put;
        }
    }
}

// Fail refuses an existing target. Overwrite writes through a link at the target. OverwriteNoLinks
// replaces such a link with a new file.
enum class Existing { Fail, Overwrite, OverwriteNoLinks };

// Copies the open file `in` (status `st`) to `name` in the folder `dirFd`.
// 0, EEXIST (target exists and Existing::Fail), ESAME for the file itself,
// or the errno of the failing step. A target made here and left half
// written is removed.
constexpr int ESAME = -1;

int copyOpenFile(int in, const struct stat& st, int dirFd, const char* name, Existing existing)
{
    bool created = true;
    // O_EXCL makes the create succeed only for a new name. The source's permission bits are given
    // as the mode.
    int out = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0 && errno == EEXIST) {
        if (existing == Existing::Fail) return EEXIST;
        created = false;
        const int noLinks = existing == Existing::OverwriteNoLinks ? O_NOFOLLOW : 0;
        out = ::openat(dirFd, name, O_WRONLY | O_CLOEXEC | noLinks);
        if (out < 0 && errno == ELOOP) {
            // a link in a copied tree is replaced, never written through
            if (::unlinkat(dirFd, name, 0) != 0) return errno;
            // After the link is unlinked, the name is free, so the retry creates a new file.
            return copyOpenFile(in, st, dirFd, name, existing);
        }
    }
    if (out < 0) return errno;
    Fd guard(out);
    struct stat target {};
    if (::fstat(out, &target) != 0) return errno;
    // The same device and inode means the target is the source itself, for example through a hard
    // link. It is checked before anything is truncated.
    if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) return ESAME;
    // Only an existing target is truncated, and only after the identity check.
    int error = created ? 0 : (::ftruncate(out, 0) == 0 ? 0 : errno);
    if (!error) error = copyBytes(in, out);
    if (!error) {
        // The access time is left as it is; the modification time is taken from the source.
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(out, times);
    }
    // An existing target that was overwritten is not removed on failure.
    if (error && created) ::unlinkat(dirFd, name, 0);
    return error;
}

QString absolute(const QString& local) { return QDir::cleanPath(QDir::current().absoluteFilePath(local)); }

// The absolute path with every link of its existing part resolved, so that
// two names of one folder compare equal.
QString resolved(const QString& absolutePath)
{
    // Climbs toward the root until a prefix exists and can be canonicalised, then re-attaches the
    // missing tail. For example, for /a/link/new where /a/link points to /b and new does not
    // exist, the result is /b/new.
    QString head = absolutePath;
    QString tail;
    while (!head.isEmpty()) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty()) return tail.isEmpty() ? real : QDir::cleanPath(real + u'/' + tail);
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash < 0) break;
        tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + u'/' + tail;
        head = head.left(slash);
        if (head.isEmpty()) head = QStringLiteral("/");
        if (head == u"/" && QFileInfo(head).canonicalFilePath() == u"/") return QDir::cleanPath(u'/' + tail);
    }
    return absolutePath;
}

bool isInside(const QString& path, const QString& folder)
{
    // The trailing slash keeps /data/ab from counting as inside /data/a.
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

struct TreePaths {
    QString source; // absolute, local
    QString dest;
};

// The checks both tree operations make before anything changes.
TreePaths checkedTree(const QString& source, const QString& dest)
{
    const std::optional<QString> from = localPath(source);
    struct stat st {};
    // stat follows links, so a link to a folder is accepted as a source.
    if (!from || ::stat(QFile::encodeName(*from).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileErrors::pathNotFound();
    const std::optional<QString> to = localPath(dest);
    if (!to) throw FileErrors::pathNotFound();
    TreePaths p{absolute(*from), absolute(*to)};
    const QString realFrom = resolved(p.source), realTo = resolved(p.dest);
    if (realFrom == realTo)
        throw FileErrors::inOut(QStringLiteral("The source directory is the same as the destination directory"));
    // the walk would meet its own output
    if (isInside(realTo, realFrom))
        throw FileErrors::inOut(QStringLiteral("The destination directory is inside the source directory"));
    return p;
}

class TreeCopy {
public:
    // Takes over both open folders.
    void copy(int from, int to, const QString& fromPath, const QString& toPath)
    {
        // From here `to` is owned by the guard. `from` belongs to the DIR stream, and closedir
        // closes it.
        Fd target(to);
        DIR* dir = ::fdopendir(from);
        if (!dir) {
            ::close(from);
            fail(fromPath, toPath, errno);
        }
        struct Close {
            DIR* d;
            ~Close() { ::closedir(d); }
        } close{dir};
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            // Skips the "." and ".." entries.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const QString n = QFile::decodeName(name);
            const QString source = fromPath + u'/' + n, dest = toPath + u'/' + n;
            unsigned char type = e->d_type;
            // Some file systems leave d_type unset. The type is then read without following links,
            // and entries that cannot be read are skipped.
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                // An existing folder is reused, so the copy merges into it.
                if (::mkdirat(target.fd, name, 0777) != 0 && errno != EEXIST) fail(source, dest, errno);
                // O_NOFOLLOW makes a link found in a folder's place fail here instead of being
                // followed.
                const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) fail(source, dest, errno);
                const int subTarget = ::openat(target.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (subTarget < 0) {
                    const int error = errno;
                    ::close(sub);
                    fail(source, dest, error);
                }
                // Recursion depth equals the tree's depth. The nested call owns both new
                // descriptors.
                copy(sub, subTarget, source, dest);
            } else if (type == DT_REG) {
                Fd in(::openat(::dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
                struct stat st {};
                if (in.fd < 0 || ::fstat(in.fd, &st) != 0) fail(source, dest, errno);
                const int error = copyOpenFile(in.fd, st, target.fd, name, Existing::OverwriteNoLinks);
                // A target that is the source itself is reported as an existing file.
                if (error) fail(source, dest, error == ESAME ? EEXIST : error);
            } else if (type == DT_LNK) {
                copyLink(::dirfd(dir), target.fd, name, source, dest);
            }
            // sockets, pipes and devices are no files to copy
        }
    }

private:
    [[noreturn]] static void fail(const QString& from, const QString& to, int error)
    {
        throw FileErrors::inOut(
            QStringLiteral("Cannot copy \"%1\" to \"%2\". %3").arg(from, to, FileErrors::systemText(error)));
    }

    static void copyLink(int fromDir, int toDir, const char* name, const QString& source, const QString& dest)
    {
        // A result that fills the whole buffer may have been cut off, so it is treated as
        // ENAMETOOLONG.
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(fromDir, name, link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) fail(source, dest, n < 0 ? errno : ENAMETOOLONG);
        link.truncate(n);
        if (::symlinkat(link.constData(), toDir, name) == 0) return;
        if (errno != EEXIST) fail(source, dest, errno);
        struct stat st {};
        // An existing folder is never replaced by a link. Any other existing entry is unlinked,
        // and the link is made again.
        if (::fstatat(toDir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) fail(source, dest, EISDIR);
        if (::unlinkat(toDir, name, 0) != 0 || ::symlinkat(link.constData(), toDir, name) != 0) fail(source, dest, errno);
    }
};

} // namespace

bool copyFile(const QString& from, const QString& to, bool failIfExists)
{
    const std::optional<QString> source = localPath(from), target = localPath(to);
    // A path localPath cannot map makes the copy fail without touching anything.
    if (!source || !target) return false;
    Fd in(::open(QFile::encodeName(*source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // open follows links, so the status is that of the file a link points to.
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return copyOpenFile(in.fd, st, AT_FDCWD, QFile::encodeName(*target).constData(),
                        failIfExists ? Existing::Fail : Existing::Overwrite) == 0;
}

bool renameFile(const QString& from, const QString& to)
{
    const std::optional<QString> source = localPath(from), target = localPath(to);
    if (!source || !target) return false;
    const QByteArray a = QFile::encodeName(*source), b = QFile::encodeName(*target);
    // With RENAME_NOREPLACE, an existing target makes the call fail with EEXIST instead of being
    // replaced.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look first. (EINVAL is
    // also the answer for a folder moved into itself; rename refuses that too.)
    struct stat st {};
    // lstat counts a dangling link as existing. Any error other than ENOENT also refuses the
    // rename.
    if (::lstat(b.constData(), &st) == 0 || errno != ENOENT) return false;
    return ::rename(a.constData(), b.constData()) == 0;
}

void copyDirectory(const QString& source, const QString& dest)
{
    const TreePaths p = checkedTree(source, dest);
    // Creates the destination together with any missing parents.
    if (!QDir().mkpath(p.dest))
        throw FileErrors::inOut(QStringLiteral("Cannot create directory \"%1\"").arg(p.dest));
    const int from = ::open(QFile::encodeName(p.source).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) throw FileErrors::pathNotFound();
    const int to = ::open(QFile::encodeName(p.dest).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        throw FileErrors::inOut(QStringLiteral("Cannot open directory \"%1\". %2").arg(p.dest, FileErrors::systemText(error)));
    }
    // TreeCopy takes over both descriptors and closes them.
    TreeCopy().copy(from, to, p.source, p.dest);
}

void moveDirectory(const QString& source, const QString& dest)
{
    const TreePaths p = checkedTree(source, dest);
    const QByteArray to = QFile::encodeName(p.dest);
    struct stat st {};
    // lstat also catches a dangling link at the destination name.
    if (::lstat(to.constData(), &st) == 0)
        throw FileErrors::inOut(QStringLiteral("The specified directory already exists"));
    // the file system the destination would be on: that of its nearest existing folder
    struct stat from {}, there {};
    ::stat(QFile::encodeName(p.source).constData(), &from);
    QString parent = QFileInfo(p.dest).absolutePath();
    // For example, with dest /mnt/x/y/z where only /mnt/x exists, the device compared is that of
    // /mnt/x.
    while (::stat(QFile::encodeName(parent).constData(), &there) != 0 && parent != u"/")
        parent = QFileInfo(parent).absolutePath();
    if (from.st_dev != there.st_dev)
        throw FileErrors::inOut(QStringLiteral("The source and destination paths must contain the same root drive"));
    if (!QDir().mkpath(QFileInfo(p.dest).absolutePath()))
        throw FileErrors::inOut(QStringLiteral("Cannot create directory \"%1\"").arg(QFileInfo(p.dest).absolutePath()));
    // one rename moves the whole tree with its attributes, and leaves no emptied folders
    if (::renameat2(AT_FDCWD, QFile::encodeName(p.source).constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        // The plain rename is tried only when renameat2 itself is unsupported. The message carries
        // renameat2's error.
        if ((error != EINVAL && error != ENOSYS) || ::rename(QFile::encodeName(p.source).constData(), to.constData()) != 0)
            throw FileErrors::inOut(QStringLiteral("Cannot move \"%1\" to \"%2\". %3")
                                        .arg(p.source, p.dest, FileErrors::systemText(error)));
    }
}

} // namespace kestro::api
