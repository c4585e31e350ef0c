#pragma once
// File routines: sizes, times, listings, zipping a folder, and the error
// they raise when a file cannot be opened, created, read or written.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>

namespace kestro {

class EFileError : public std::exception {
public:
    explicit EFileError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    static EFileError cannotOpen(const QString& fileName, const QString& reason)
    {
        return EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason));
    }
    static EFileError cannotCreate(const QString& fileName, const QString& reason)
    {
        return EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    }

private:
    QString message_;
    QByteArray utf8_;
};

// An operating-system error, with the system's text for it.
class EOSError : public EFileError {
public:
    explicit EOSError(int code);
    EOSError(int code, QString message) : EFileError(std::move(message)), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// Size in bytes, -1 when the file's attributes cannot be read; a folder is 0.
std::int64_t GetFileSize(const QString& fileName);

// File times as local date-times (days since 1899-12-30). Raise EOSError
// when the file cannot be read; the creation time also when the file
// system does not record one.
double GetFileCreationTime(const QString& fileName);
double GetFileLastWriteTime(const QString& fileName);
double GetFileLastAccessTime(const QString& fileName);

// Kind 1 creation, 2 last write, 3 last access; false when the time
// cannot be had (then `time` is left alone).
bool GetFileTimeByKind(const QString& fileName, double& time, int kind);

// Appends every entry below `folder` (hidden ones too) in the file system's
// order, a sub-folder's contents before the sub-folder itself. Symbolic
// links are listed, never followed.
void ListFilesRecursive(const QString& folder, QStringList& list);

// Zips every file below the folder into ZipFileName (an existing one is
// replaced), entries named "<folder name>/<relative path>" and deflated.
// False when the folder does not exist; write errors throw EFileError.
// Symbolic links below the folder are not followed, and the archive never
// takes in its own output file, whatever path text names it.
bool CompressZipDirectory(const QString& directoryName, const QString& zipFileName);

// Local time of a POSIX time as a date-time value, milliseconds kept.
double UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds);

} // namespace kestro
