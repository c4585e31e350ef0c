/*
 * Queries file sizes and times on POSIX systems and zips a folder through libzip, reporting
 * failures as EFileError or EOSError. Times come from statx and become day counts since
 * 1899-12-30, with a fraction for the time of day, through UnixToLocalDateTime and daysFromCivil.
 * Both folder walks use opendir and lstat. ListFilesRecursive gathers every entry quietly.
 * CompressZipDirectory collects regular files with a private walker that throws, then adds them to
 * an archive that libzip writes only when it is closed.
 */
#include "platform/files/FileUtils.h"

#include "platform/lazy/ZipLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestro {

// The message is the system's text for code, as given by strerror.
EOSError::EOSError(int code) : EFileError(QString::fromLocal8Bit(std::strerror(code))), code_(code) {}

namespace {

// Days from 1899-12-30 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that a leap day falls last: January and February belong to
    // the year before.
    y -= m <= 2;
    // Floor division, so years before 0 still land in the right 400-year era of 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1: March gives 0, and January (m = 1, so 1 + 9 = 10)
    // gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked example for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080. Then
    // 4 * 146097 + 135080 - 719468 = 0, so the function returns 25569.
    const std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return unixDays + 25569; // 1970-01-01 is day 25569
}

// The values are the kind numbers GetFileTimeByKind accepts, so it can cast them directly.
enum class Kind { Creation = 1, LastWrite = 2, LastAccess = 3 };

struct FileTime {
    bool ok;
    int error;
    double value;
};

FileTime readFileTime(const QString& fileName, Kind kind)
{
    struct statx stx {};
    const QByteArray path = QFile::encodeName(fileName);
    // Only the one timestamp is requested. statx may still leave it out of stx_mask when the file
    // system does not keep it, which is checked next.
    const unsigned mask = kind == Kind::Creation ? STATX_BTIME : kind == Kind::LastWrite ? STATX_MTIME : STATX_ATIME;
    if (statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT, mask, &stx) != 0)
        return {false, errno, 0};
    // Reported as ENODATA, which fileTimeOrRaise turns into its own message.
    if (!(stx.stx_mask & mask))
        return {false, ENODATA, 0};
    const struct statx_timestamp& t = kind == Kind::Creation ? stx.stx_btime
                                      : kind == Kind::LastWrite ? stx.stx_mtime
                                                                : stx.stx_atime;
    return {true, 0, UnixToLocalDateTime(t.tv_sec, t.tv_nsec)};
}

double fileTimeOrRaise(const QString& fileName, Kind kind)
{
    const FileTime t = readFileTime(fileName, kind);
    if (t.ok)
        return t.value;
    if (t.error == ENODATA)
        throw EOSError(ENODATA, QStringLiteral("The file system does not record the creation time of \"%1\"")
                                    .arg(fileName));
    throw EOSError(t.error);
}

} // namespace

// Example: a local time of 12:00:00.250 gives ms = 43200250 and a fraction of about 0.5000029.
// Nanoseconds below a whole millisecond are dropped by the integer division.
double UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    const std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm {};
    localtime_r(&tt, &tm);
    const std::int64_t days = daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const double ms = (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) * 1000.0
                      + static_cast<double>(nanoseconds / 1000000);
    return static_cast<double>(days) + ms / 86400000.0;
}

// stat follows symbolic links, so a link reports its target's size, and a link whose target is
// missing gives -1.
std::int64_t GetFileSize(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
}

double GetFileCreationTime(const QString& fileName) { return fileTimeOrRaise(fileName, Kind::Creation); }
double GetFileLastWriteTime(const QString& fileName) { return fileTimeOrRaise(fileName, Kind::LastWrite); }
double GetFileLastAccessTime(const QString& fileName) { return fileTimeOrRaise(fileName, Kind::LastAccess); }

bool GetFileTimeByKind(const QString& fileName, double& time, int kind)
{
    // Checked before the cast, so an out-of-range number never becomes a Kind.
    if (kind < 1 || kind > 3)
        return false;
    const FileTime t = readFileTime(fileName, static_cast<Kind>(kind));
    if (t.ok)
        time = t.value;
    return t.ok;
}

void ListFilesRecursive(const QString& folder, QStringList& list)
{
    // A folder that cannot be opened adds nothing and raises nothing.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const QString path = prefix + QFile::decodeName(e->d_name);
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not fill in d_type, so lstat decides. lstat does not follow a link,
        // so a link to a folder is listed but not entered.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        // The recursion runs before the append, which puts a folder's contents ahead of the folder
        // itself.
        if (isDir)
            ListFilesRecursive(path, list);
        list << path;
    }
    ::closedir(dir);
}

namespace {

// Collects the paths, relative to root, of the regular files below it. When skipSet is true, the
// file with device skipDev and inode skipIno is left out.
struct ZipFiles {
    QString root;
    dev_t skipDev = 0;
    ino_t skipIno = 0;
    bool skipSet = false;
    QStringList relative;

    void walk(const QString& folder, const QString& rel)
    {
        // Unlike ListFilesRecursive, an unreadable folder raises, and the caller then discards the
        // archive.
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            throw EOSError(errno, QStringLiteral("Cannot read folder \"%1\". %2")
                                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const QString name = QFile::decodeName(e->d_name);
            const QString path = folder + u'/' + name;
            struct stat st {};
            // An entry that has gone since readdir listed it is passed over.
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            // lstat reports links as links: they are neither folders nor regular files, so they
            // are left out.
            if (S_ISDIR(st.st_mode))
                walk(path, rel + name + u'/');
            else if (S_ISREG(st.st_mode) && !(skipSet && st.st_dev == skipDev && st.st_ino == skipIno))
                relative << rel + name;
        }
        ::closedir(dir);
    }
};

QString zipError(zip_t* z)
{
    return QString::fromLocal8Bit(libzip().zip_strerror(z));
}

} // namespace

bool CompressZipDirectory(const QString& directoryName, const QString& zipFileName)
{
    const QFileInfo dirInfo(directoryName);
    if (!dirInfo.isDir())
        return false;
    // Example: "/data/notes/" becomes root "/data/notes" and base "notes", which begins every
    // entry name.
    const QString root = QDir::cleanPath(dirInfo.absoluteFilePath());
    const QString base = QFileInfo(root).fileName();

    QString why;
    if (!openZipLibrary(why))
        throw EFileError::cannotCreate(zipFileName, QStringLiteral("Zipping a folder needs the ZIP library: %1").arg(why));
    if (QFileInfo::exists(zipFileName) && !QFile::remove(zipFileName))
        throw EFileError::cannotCreate(zipFileName, QStringLiteral("The old file cannot be removed."));
    int err = 0;
    // On failure err holds a libzip error code. It is turned into text through a zip_error_t,
    // which must be finalized afterwards.
    zip_t* z = libzip().zip_open(QFile::encodeName(zipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        zip_error_t ze;
        libzip().zip_error_init_with_code(&ze, err);
        const QString reason = QString::fromLocal8Bit(libzip().zip_error_strerror(&ze));
        libzip().zip_error_fini(&ze);
        throw EFileError::cannotCreate(zipFileName, reason);
    }

    ZipFiles files;
    files.root = root;
    struct stat st {};
    // The archive is only written when closed, but a file already at that
    // place (kept by a failed remove, or a hard link) must not go in either.
    if (::stat(QFile::encodeName(zipFileName).constData(), &st) == 0) {
        files.skipSet = true;
        files.skipDev = st.st_dev;
        files.skipIno = st.st_ino;
    }
    // The walk may throw, so the archive is discarded first and nothing is written.
    try {
        files.walk(root, QString());
    } catch (...) {
        libzip().zip_discard(z);
        throw;
    }
    if (files.relative.isEmpty()) {
        // libzip writes no file for an archive without entries; an empty
        // folder still gives a valid (empty) archive.
        libzip().zip_discard(z);
        QFile out(zipFileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFileError::cannotCreate(zipFileName, out.errorString());
        // A 22-byte end-of-central-directory record with all counts zero, the rest of the array
        // zero-filled. By the ZIP format this is a complete archive with no entries.
        const char eocd[22] = {'P', 'K', 5, 6};
        if (out.write(eocd, sizeof eocd) != sizeof eocd)
            throw EFileError::cannotCreate(zipFileName, out.errorString());
        return true;
    }
    for (const QString& rel : files.relative) {
        // Entry names are the folder name plus the relative path, in UTF-8 and flagged as such.
        // The file path uses the local encoding.
        const QByteArray entry = (base + u'/' + rel).toUtf8();
        const QByteArray path = QFile::encodeName(root + u'/' + rel);
        // Start 0 with length -1 takes the whole file. The source is read only when zip_close
        // writes the archive.
        zip_source_t* src = libzip().zip_source_file(z, path.constData(), 0, -1);
        if (!src) {
            const QString reason = zipError(z);
            libzip().zip_discard(z);
            throw EFileError::cannotOpen(root + u'/' + rel, reason);
        }
        const zip_int64_t index = libzip().zip_file_add(z, entry.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add refused still belongs to the caller, so it is freed here.
            libzip().zip_source_free(src);
            const QString reason = zipError(z);
            libzip().zip_discard(z);
            throw EFileError::cannotCreate(zipFileName, reason);
        }
        // A level of 0 selects libzip's default level for deflate.
        libzip().zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // A failed zip_close leaves z open, so its error text is read and then it is discarded.
    if (libzip().zip_close(z) != 0) {
        const QString reason = zipError(z);
        libzip().zip_discard(z);
        throw EFileError::cannotCreate(zipFileName, reason);
    }
    return true;
}

} // namespace kestro
