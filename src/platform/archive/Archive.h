#pragma once
// The container of zlib-compressed entries that holds a project's pictures
// and the archives scripts pack and unpack. All integers are 32-bit signed
// little-endian; no header: N, then per entry L, L name bytes in the ANSI
// code page, S (-1: an empty entry, no stream), and one zlib stream that
// inflates to exactly S bytes. No compressed length is stored, so a reader
// stands on the byte after each stream's trailer by counting the input the
// inflater consumed.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace kestro::archive {

// Damage, a refused entry name or a file that cannot be read or written;
// the text names the file and, for damage, the entry and the byte offset.
class ArchiveError : public std::exception {
public:
    explicit ArchiveError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

constexpr qint64 DefaultEntryLimit = qint64(256) * 1024 * 1024;
constexpr qint64 DefaultTotalLimit = qint64(1024) * 1024 * 1024;
// An entry's first bytes may inflate beyond the ratio: a picture of one
// flat colour compresses about a thousand times.
constexpr qint64 RatioGrace = qint64(16) * 1024 * 1024;

// What one archive may unpack to: bytes per entry, bytes in all, and (0:
// no bound) how many times its compressed size an entry may grow past its
// first RatioGrace bytes. Sizes stated in the archive are not trusted: the
// bytes really inflated count.
struct ArchiveLimits {
    qint64 entry = DefaultEntryLimit;
    qint64 total = DefaultTotalLimit;
    qint64 ratio = 0;
};

// Reads the entries of one archive in order.
class ArchiveReader {
public:
    // Throws ArchiveError when the file cannot be opened. An entry or an
    // archive beyond `limits` counts as damage.
    ArchiveReader(const QString& path, const QByteArray& codePage, const ArchiveLimits& limits = {});
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // N as stored; 0 or less reads no entries.
    int count() const { return count_; }
    // Reads the next entry's header; false after the last. The entry's data
    // must be read (inflate/readAll) before the next call.
    bool next();
    // The name as bytes and as text through the code page.
    const QByteArray& rawName() const { return rawName_; }
    QString name() const;
    // S: the size before compression, -1 for an empty entry.
    qint32 size() const { return size_; }
    // Inflates the entry chunk by chunk into `sink`; nothing for S = -1.
    void inflate(const std::function<void(const char*, qsizetype)>& sink);
    QByteArray readAll();
    // Where the reader stands in the file.
    qint64 offset() const { return bufferStart_ + pos_; }

private:
    [[noreturn]] void damaged(const QString& why) const;
    bool fill();
    void readExact(char* out, qint64 n);
    qint32 readInt32();

    QFile file_;
    QString path_;
    QByteArray codePage_;
    ArchiveLimits limits_;
    qint64 inflated_ = 0; // by all entries so far
    QByteArray buffer_;
    qint64 bufferStart_ = 0; // file offset of buffer_[0]
    qsizetype pos_ = 0;
    int count_ = 0;
    int read_ = 0;
    QByteArray rawName_;
    qint32 size_ = -1;
    bool pending_ = false;
};

// The entry name as a path below a destination folder ("\" and "/" both
// separate folders); empty when it is absolute, carries a drive letter, has
// a ".." part or names no file.
QString SafeEntryPath(const QString& name);

// True when `path`, its links followed, lies in `root` (a canonical path).
// A path that does not exist yet counts by its folder; a dangling link never.
bool IsInsideFolder(const QString& root, const QString& path);

// Writes the i-th file under the i-th name (level 9). An empty list writes
// nothing. Refused before anything is written: a file of 2 GiB or more, a
// missing name, a name the code page cannot hold. The archive appears only
// when complete (a unique file beside it is renamed over it).
void CompressFiles(const QStringList& files, const QStringList& names, const QString& archivePath,
                   const QByteArray& codePage);

// Unpacks every entry below `destDirectory`, creating the folders its name
// gives. The whole archive is read and every name checked first: a damaged
// archive or one unsafe name writes nothing.
void DecompressFiles(const QString& archivePath, const QString& destDirectory, const QByteArray& codePage,
                     const ArchiveLimits& limits = {});

} // namespace kestro::archive
