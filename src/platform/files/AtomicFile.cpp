#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The file a write to `path` must replace: links followed to their end.
QString resolveTarget(const QString& path)
{
    QFileInfo fi(path);
    for (int hops = 0; fi.isSymLink() && hops < 40; ++hops) {
        const QString canonical = fi.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        // A dangling link: write the file it names.
        fi = QFileInfo(fi.symLinkTarget());
    }
    return fi.absoluteFilePath();
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool sameContent(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == data;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const QString target = resolveTarget(path);
    const QByteArray target8 = QFile::encodeName(target);

    struct stat st {};
    const bool exists = ::stat(target8.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return fail(error, QStringLiteral("Cannot save \"%1\": not a regular file").arg(path));
        // No write bit at all means read-only even for a user who could
        // override it; renaming over it would bypass that.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target8.constData(), W_OK) != 0)
            return fail(error, QStringLiteral("Cannot save \"%1\": the file is read-only").arg(path));
    }

    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    // The same bytes again (settings saved at every close) are not written:
    // the flush to disk would cost far more than the read.
    if (exists && st.st_size == data.size() && sameContent(target, data)
        && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0)
        return true;
    QByteArray temp8;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(dir, targetInfo.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        temp8 = QFile::encodeName(temp);
        fd = ::open(temp8.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot save \"%1\": %2").arg(path, systemError(errno)));

    bool ok = writeAll(fd, data);
    int err = errno;
    if (ok && exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp8.constData(), target8.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp8.constData());
        return fail(error, QStringLiteral("Cannot save \"%1\": %2").arg(path, systemError(err)));
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace kestro
