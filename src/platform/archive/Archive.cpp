/*
 * Reads and writes the archive format described with its declarations. A buffered reader walks the
 * entry headers and inflates each zlib stream straight from its buffer, using the input the
 * inflater consumed to find the next header. Calls to next() alternate with inflate or readAll,
 * and next() drains a skipped stream itself. CompressFiles checks every file and name before it
 * writes, then deflates each file into one save file that is committed at the end. DecompressFiles
 * reads the archive twice: the first pass checks every entry and name, and the second writes each
 * entry to its own save file under the destination.
 */
#include "platform/archive/Archive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <zlib.h>

#include <cstring>

namespace kestro::archive {

namespace {

// Used as the size of the read and write buffers, and as the amount the reader's buffer grows on
// each fill.
constexpr qsizetype Chunk = 256 * 1024;
// The largest value a signed 32-bit S field can hold.
constexpr qint64 MaxFileSize = qint64(0x7FFFFFFF);

// Lowest byte first, so 0x01020304 gives the bytes 04 03 02 01. -1 goes through its unsigned bit
// pattern and becomes FF FF FF FF.
QByteArray int32Bytes(qint32 v)
{
    const quint32 u = quint32(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    return QByteArray(b, 4);
}

// An unknown code page falls back to Latin-1, one character per byte, so a name can always be
// shown.
QString decodeName(const QByteArray& bytes, const QByteArray& codePage)
{
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// The name in the code page; empty when a character has no place in it.
QByteArray encodeName(const QString& name, const QByteArray& codePage, bool& ok)
{
    QStringEncoder encoder(codePage.constData());
    ok = encoder.isValid();
    if (!ok)
        return {};
    QByteArray bytes = encoder.encode(name);
    // The bytes must also decode back to the same name, so the name read later matches the one
    // asked for.
    ok = !encoder.hasError() && decodeName(bytes, codePage) == name;
    return bytes;
}

void writeAll(QSaveFile& out, const char* data, qint64 n)
{
    // A short write throws, and the QSaveFile is then destroyed uncommitted, which discards its
    // temporary file.
    if (out.write(data, n) != n)
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(out.fileName(), out.errorString()));
}

} // namespace

// --- reading ------------------------------------------------------------------

ArchiveReader::ArchiveReader(const QString& path, const QByteArray& codePage, const ArchiveLimits& limits)
    : file_(path), path_(path), codePage_(codePage), limits_(limits)
{
    // N is read at once, so a file shorter than four bytes fails as damage at "(header)".
    if (!file_.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file_.errorString()));
    count_ = readInt32();
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::damaged(const QString& why) const
{
    // next() resets rawName_ to null before reading a name, so damage while reading the count
    // reports "(header)".
    const QString entry = rawName_.isNull() ? QStringLiteral("(header)") : name();
    throw ArchiveError(QStringLiteral("The file \"%1\" is damaged at entry \"%2\", byte %3: %4")
                           .arg(path_, entry)
                           .arg(offset())
                           .arg(why));
}

// Drops what was consumed and reads the next chunk; false at the end.
bool ArchiveReader::fill()
{
    // Moves the unread tail to the front and advances bufferStart_ so offset() stays the file
    // position. Example: with bufferStart_ 0 and pos_ 100 of 300 bytes, bufferStart_ becomes 100,
    // 200 bytes remain, and up to Chunk more are appended.
    bufferStart_ += pos_;
    buffer_.remove(0, pos_);
    pos_ = 0;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + Chunk);
    const qint64 got = file_.read(buffer_.data() + had, Chunk);
    // A read error (-1) counts as no bytes, so it looks like the end of the file.
    buffer_.resize(had + std::max<qint64>(got, 0));
    return got > 0;
}

void ArchiveReader::readExact(char* out, qint64 n)
{
    while (n > 0) {
        // Refills only when the buffer is used up; a failed refill means the file ended before n
        // bytes arrived.
        if (pos_ >= buffer_.size() && !fill())
            damaged(QStringLiteral("the file ends early"));
        const qint64 take = std::min<qint64>(n, buffer_.size() - pos_);
        std::memcpy(out, buffer_.constData() + pos_, size_t(take));
        pos_ += take;
        out += take;
        n -= take;
    }
}

qint32 ArchiveReader::readInt32()
{
    unsigned char b[4];
    readExact(reinterpret_cast<char*>(b), 4);
    // A set top bit gives a negative value; FF FF FF FF gives -1.
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

QString ArchiveReader::name() const { return decodeName(rawName_, codePage_); }

bool ArchiveReader::next()
{
    // Skipped data is inflated and dropped, which moves the position past its stream to the next
    // header.
    if (pending_)
        inflate([](const char*, qsizetype) {});
    if (read_ >= count_)
        return false;
    ++read_;
    rawName_ = QByteArray();
    const qint32 length = readInt32();
    // The name length is bounded to 0..65535 before any buffer is allocated for it.
    if (length < 0 || length > 65535)
        damaged(QStringLiteral("name length %1").arg(length));
    QByteArray bytes(length, Qt::Uninitialized);
    readExact(bytes.data(), length);
    rawName_ = bytes;
    size_ = readInt32();
    // -1 is the empty entry; any other negative size is damage.
    if (size_ < -1)
        damaged(QStringLiteral("size %1").arg(size_));
    if (size_ > limits_.entry)
        damaged(QStringLiteral("size %1 is above the limit of %2 bytes").arg(size_).arg(limits_.entry));
    // Checks the stated size here. inflate then holds the real output to that size, so the running
    // total cannot pass the limit either.
    if (inflated_ + std::max<qint32>(size_, 0) > limits_.total)
        damaged(QStringLiteral("the entries unpack to more than the limit of %1 bytes in all").arg(limits_.total));
    // S = -1 leaves nothing pending, so inflate does nothing for that entry.
    pending_ = size_ != -1;
    return true;
}

void ArchiveReader::inflate(const std::function<void(const char*, qsizetype)>& sink)
{
    if (!pending_)
        return;
    // Cleared first, so a throw below leaves no half-read entry pending.
    pending_ = false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        damaged(QStringLiteral("the decompressor cannot start"));
    // Ends the inflater on every exit, including throws from damaged() and from the sink.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    QByteArray out(Chunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (pos_ >= buffer_.size() && !fill())
            damaged(QStringLiteral("the file ends inside the compressed data"));
        z.next_in = reinterpret_cast<Bytef*>(buffer_.data() + pos_);
        z.avail_in = uInt(buffer_.size() - pos_);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = ::inflate(&z, Z_NO_FLUSH);
        // Only what the inflater consumed: the next entry starts right after the trailer.
        pos_ = buffer_.size() - z.avail_in;
        // Bytes written this turn; the out buffer is fresh each turn, so its whole size is
        // available.
        const qsizetype produced = out.size() - z.avail_out;
        total += produced;
        inflated_ += produced;
        // Checked after each chunk, so an entry that understates its size stops as soon as its
        // output passes that size.
        if (total > size_)
            damaged(QStringLiteral("the data inflates to more than %1 bytes").arg(size_));
        // Example: with ratio 100, 20 MiB inflated from 100 KiB of input is past RatioGrace (16
        // MiB) and past 100 × 102400 bytes, so it is damage.
        if (limits_.ratio > 0 && total > RatioGrace && total > limits_.ratio * qint64(z.total_in))
            damaged(QStringLiteral("the data inflates to more than %1 times its compressed size").arg(limits_.ratio));
        if (produced > 0)
            sink(out.constData(), produced);
        // Tested after the sink call, so the final chunk is still delivered.
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR means no progress was possible this turn; the loop refills the input and
        // tries again.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            damaged(QStringLiteral("bad compressed data (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "zlib error")));
    }
    // A stream that ends short of S is damage as well, so every entry is exactly S bytes.
    if (total != size_)
        damaged(QStringLiteral("the data inflates to %1 bytes, not %2").arg(total).arg(size_));
}

QByteArray ArchiveReader::readAll()
{
    QByteArray data;
    // For S = -1, inflate returns at once. For S = 0, it still checks that the stream yields no
    // bytes and moves past it.
    if (size_ <= 0) {
        inflate([](const char*, qsizetype) {});
        return data;
    }
    // The stated size is only trusted as far as the data bears it out.
    data.reserve(std::min<qint64>(size_, 16 * 1024 * 1024));
    inflate([&](const char* p, qsizetype n) { data.append(p, n); });
    return data;
}

// --- names ----------------------------------------------------------------------

QString SafeEntryPath(const QString& name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/'))
        return {};
    if (path.size() >= 2 && path[1] == u':')
        return {};
    // Example: "a\.\b//c" becomes "a/b/c". "../x", "/x", "C:x" and "dir/" all give empty.
    const QStringList parts = path.split(u'/');
    QStringList kept;
    for (const QString& part : parts) {
        if (part == u"..")
            return {};
        if (part.isEmpty() || part == u".")
            continue;
        kept << part;
    }
    return kept.join(u'/');
}

bool IsInsideFolder(const QString& root, const QString& path)
{
    const QFileInfo info(path);
    // A path that does not exist yet is judged by its folder's canonical path. A dangling link or
    // a missing folder gives empty, which counts as outside.
    const QString real = info.exists() || info.isSymLink() ? info.canonicalFilePath()
                                                           : QFileInfo(info.absolutePath()).canonicalFilePath();
    // The added "/" stops a sibling such as "/data/out2" from passing for the root "/data/out".
    return !real.isEmpty() && (real == root || real.startsWith(root + u'/'));
}

// --- writing --------------------------------------------------------------------

void CompressFiles(const QStringList& files, const QStringList& names, const QString& archivePath,
                   const QByteArray& codePage)
{
    if (files.isEmpty())
        return;
    // Names past the number of files are ignored.
    if (names.size() < files.size())
        throw ArchiveError(QStringLiteral("%1 files but only %2 names for \"%3\"")
                               .arg(files.size())
                               .arg(names.size())
                               .arg(archivePath));
    QList<QByteArray> encoded;
    // First pass: every file and name is checked before the archive is created.
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        if (!info.isFile())
            throw ArchiveError(QStringLiteral("Cannot open file \"%1\".").arg(files[i]));
        if (info.size() > MaxFileSize)
            throw ArchiveError(QStringLiteral("The file \"%1\" is too large for an archive (2 GiB or more).").arg(files[i]));
        bool ok = false;
        encoded << encodeName(names[i], codePage, ok);
        if (!ok)
            throw ArchiveError(QStringLiteral("The name \"%1\" cannot be written in the code page %2.")
                                   .arg(names[i], QString::fromLatin1(codePage)));
    }
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly))
        throw ArchiveError(QStringLiteral("Cannot create file \"%1\". %2").arg(archivePath, out.errorString()));
    // Everything goes to the save file's temporary file until commit.
    writeAll(out, int32Bytes(qint32(files.size())).constData(), 4);
    QByteArray in(Chunk, Qt::Uninitialized);
    QByteArray deflated(Chunk, Qt::Uninitialized);
    for (int i = 0; i < files.size(); ++i) {
        QFile source(files[i]);
        if (!source.open(QIODevice::ReadOnly))
            throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(files[i], source.errorString()));
        const qint64 size = source.size();
        // The size is read again from the open file, and the value read here is what gets stored.
        if (size > MaxFileSize)
            throw ArchiveError(QStringLiteral("The file \"%1\" is too large for an archive (2 GiB or more).").arg(files[i]));
        writeAll(out, int32Bytes(qint32(encoded[i].size())).constData(), 4);
        writeAll(out, encoded[i].constData(), encoded[i].size());
        // An empty file is stored as S = -1 with no stream, the reader's empty entry.
        writeAll(out, int32Bytes(size == 0 ? -1 : qint32(size)).constData(), 4);
        if (size == 0)
            continue;
        z_stream z{};
        if (deflateInit(&z, 9) != Z_OK)
            throw ArchiveError(QStringLiteral("The compressor cannot start."));
        struct End {
            z_stream* z;
            ~End() { deflateEnd(z); }
        } end{&z};
        qint64 left = size;
        int flush = Z_NO_FLUSH;
        do {
            // Reads never go past the size taken at open, so S stays exact. A file that shrank
            // fails when a read returns 0 while bytes are still expected.
            const qint64 got = left > 0 ? source.read(in.data(), std::min<qint64>(Chunk, left)) : 0;
            if (got < 0 || (got == 0 && left > 0))
                throw ArchiveError(QStringLiteral("Cannot read file \"%1\". %2").arg(files[i], source.errorString()));
            left -= got;
            // Z_FINISH goes with the last block, so deflate writes the stream trailer.
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(got);
            // Repeats while deflate fills the whole output buffer, because more output may be
            // waiting.
            do {
                z.next_out = reinterpret_cast<Bytef*>(deflated.data());
                z.avail_out = uInt(deflated.size());
                ::deflate(&z, flush);
                writeAll(out, deflated.constData(), deflated.size() - z.avail_out);
            } while (z.avail_out == 0);
        } while (flush != Z_FINISH);
    }
    // The archive path receives the new file only here; any earlier throw leaves whatever was
    // there before.
    if (!out.commit())
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(archivePath, out.errorString()));
}

void DecompressFiles(const QString& archivePath, const QString& destDirectory, const QByteArray& codePage,
                     const ArchiveLimits& limits)
{
    // First the whole archive: damage or one unsafe name writes nothing.
    QStringList paths;
    {
        // This pass discards the data but runs every size, ratio and damage check.
        ArchiveReader check(archivePath, codePage, limits);
        while (check.next()) {
            const QString path = SafeEntryPath(check.name());
            if (path.isEmpty())
                throw ArchiveError(QStringLiteral("The archive \"%1\" holds the entry \"%2\", which would be written "
                                                  "outside \"%3\"; nothing was unpacked.")
                                       .arg(archivePath, check.name(), destDirectory));
            paths << path;
            check.inflate([](const char*, qsizetype) {});
        }
    }
    if (!QDir().mkpath(destDirectory))
        throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(destDirectory));
    // The canonical form is needed because IsInsideFolder compares against canonical paths.
    const QString root = QFileInfo(destDirectory).canonicalFilePath();
    ArchiveReader reader(archivePath, codePage, limits);
    // A fresh reader starts at the beginning and meets the entries in the same order, so paths[i]
    // belongs to entry i.
    for (int i = 0; reader.next(); ++i) {
        const QString target = QDir(root).filePath(paths[i]);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder))
            throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(folder));
        // A link inside the destination may not lead out of it.
        if (!IsInsideFolder(root, folder) || !IsInsideFolder(root, target))
            throw ArchiveError(QStringLiteral("The entry \"%1\" would be written outside \"%2\".")
                                   .arg(reader.name(), destDirectory));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw ArchiveError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
        // Each entry has its own save file. A failure mid-entry discards only that file; entries
        // written before it stay.
        reader.inflate([&](const char* p, qsizetype n) { writeAll(out, p, n); });
        if (!out.commit())
            throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
    }
}

} // namespace kestro::archive
