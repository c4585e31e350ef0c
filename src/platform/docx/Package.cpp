/*
 * Reads a ZIP archive into an in-memory list of named entries and writes such a list back as a ZIP
 * archive, both through the lazily opened libzip. fromFile reads the whole file and hands the
 * bytes to fromBytes, which checks the entry count and counts unpacked bytes as they arrive.
 * Lookup, replacement and removal are linear scans by name over that list. toBytes adds the
 * entries in list order to an in-memory archive and then reads its bytes back. Every failure is
 * thrown as a DocxError that carries a message for the user.
 */
#include "platform/docx/Package.h"

#include "platform/files/AtomicFile.h"
#include "platform/lazy/ZipLibrary.h"

#include <QFile>

#include <memory>

namespace kestro::docx {

namespace {

// zip_discard frees the archive without writing anything, which is all the read path needs on
// every exit.
struct ZipCloser {
    void operator()(zip_t* z) const { libzip().zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { libzip().zip_fclose(f); }
};

// Every read failure passes through here, so each message names the source; it always throws.
[[noreturn]] void damaged(const QString& what, const QString& why)
{
    throw DocxError(QStringLiteral("\"%1\" is not a readable document: %2").arg(what, why));
}

// libzip is opened by the first document, not at start-up.
void needZipLibrary()
{
    QString why;
    if (!openZipLibrary(why)) throw DocxError(QStringLiteral("Documents need the ZIP library: %1").arg(why));
}

} // namespace

Package Package::fromFile(const QString& path, const PackageLimits& limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DocxError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    // the archive itself may not be larger than what its parts may unpack to
    if (f.size() > limits.maxTotalBytes) damaged(path, QStringLiteral("the file is too large"));
    return fromBytes(f.readAll(), path, limits);
}

Package Package::fromBytes(const QByteArray& zip, const QString& what, const PackageLimits& limits)
{
    needZipLibrary();
    zip_error_t error;
    libzip().zip_error_init(&error);
    // With freep 0 the source reads the caller's QByteArray in place and never frees it; za is
    // discarded before this function returns.
    zip_source_t* src = libzip().zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!src) damaged(what, QString::fromUtf8(libzip().zip_error_strerror(&error)));
    // When opening fails, the source still belongs to the caller, so the failure branch frees it.
    std::unique_ptr<zip_t, ZipCloser> za(libzip().zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!za) {
        libzip().zip_source_free(src);
        const QString why = QString::fromUtf8(libzip().zip_error_strerror(&error));
        libzip().zip_error_fini(&error);
        damaged(what, QStringLiteral("not a ZIP archive or a damaged one (%1)").arg(why));
    }
    const zip_int64_t count = libzip().zip_get_num_entries(za.get(), 0);
    // Checked before the reserve below, so a huge declared count cannot force a huge allocation.
    if (count > limits.maxEntries) damaged(what, QStringLiteral("too many entries (%1)").arg(count));

    Package p;
    p.entries_.reserve(size_t(count));
    qint64 total = 0;
    char buffer[65536];
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = libzip().zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) damaged(what, QStringLiteral("an entry without a name"));
        Entry e{QString::fromUtf8(name), {}};
        // Skipped folders never enter entries_, so toBytes writes no folder entries.
        if (e.name.endsWith(u'/')) continue;   // folder entries carry nothing
        std::unique_ptr<zip_file_t, FileCloser> zf(libzip().zip_fopen_index(za.get(), zip_uint64_t(i), 0));
        if (!zf) damaged(what, QStringLiteral("entry \"%1\": %2").arg(e.name, QString::fromUtf8(libzip().zip_strerror(za.get()))));
        // counted as read, not as declared: a declared size may lie
        for (;;) {
            const zip_int64_t n = libzip().zip_fread(zf.get(), buffer, sizeof buffer);
            if (n < 0) damaged(what, QStringLiteral("entry \"%1\": %2").arg(e.name, QString::fromUtf8(libzip().zip_file_strerror(zf.get()))));
            if (n == 0) break;
            total += n;
            // The cap is checked before the append, so the buffers never grow past it; the default
            // of 512 MB shifted right by 20 shows as "512" in the message.
            if (total > limits.maxTotalBytes) damaged(what, QStringLiteral("the contents unpack to more than %1 MB").arg(limits.maxTotalBytes >> 20));
            e.data.append(buffer, qsizetype(n));
        }
        // Entries keep archive order, and duplicate names stay separate; has, part and setPart act
        // on the first match.
        p.entries_.push_back(std::move(e));
    }
    return p;
}

bool Package::has(const QString& name) const
{
    for (const Entry& e : entries_)
        if (e.name == name) return true;
    return false;
}

// A missing part and an empty one both give empty bytes; use has to tell them apart.
QByteArray Package::part(const QString& name) const
{
    for (const Entry& e : entries_)
        if (e.name == name) return e.data;
    return {};
}

// A name not yet present is appended, so it is written after every existing part.
void Package::setPart(const QString& name, const QByteArray& data)
{
    for (Entry& e : entries_)
        if (e.name == name) {
            e.data = data;
            return;
        }
    entries_.push_back(Entry{name, data});
}

void Package::removePart(const QString& name)
{
    // Removes every entry with this name, duplicates included.
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
}

QStringList Package::names() const
{
    QStringList out;
    for (const Entry& e : entries_) out << e.name;
    return out;
}

QString Package::freeName(const QString& stem, const QString& suffix) const
{
    // Numbering starts at 1: "word/media/image" with ".png" gives image1.png, or image2.png when
    // that name is taken.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + suffix;
        if (!has(name)) return name;
    }
}

QByteArray Package::toBytes() const
{
    needZipLibrary();
    zip_error_t error;
    libzip().zip_error_init(&error);
    zip_source_t* src = libzip().zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!src) throw DocxError(QStringLiteral("Cannot write the document: %1").arg(QString::fromUtf8(libzip().zip_error_strerror(&error))));
    // zip_close would otherwise free the source; the extra reference keeps the finished bytes
    // readable, and Release drops that reference on every exit.
    libzip().zip_source_keep(src);
    struct Release {
        zip_source_t* s;
        ~Release() { libzip().zip_source_free(s); }
    } release{src};
    zip_t* za = libzip().zip_open_from_source(src, ZIP_TRUNCATE, &error);
    if (!za) throw DocxError(QStringLiteral("Cannot write the document: %1").arg(QString::fromUtf8(libzip().zip_error_strerror(&error))));
    for (const Entry& e : entries_) {
        // The buffer source points at the entry's bytes without copying them; entries_ stays
        // unchanged until zip_close reads it.
        zip_source_t* data = libzip().zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = data ? libzip().zip_file_add(za, e.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        // zip_file_add does not take ownership of a source it fails to add, so it is freed here;
        // the partly built archive is discarded.
        if (index < 0) {
            if (data) libzip().zip_source_free(data);
            const QString why = QString::fromUtf8(libzip().zip_strerror(za));
            libzip().zip_discard(za);
            throw DocxError(QStringLiteral("Cannot write the document: %1").arg(why));
        }
        // media are compressed already
        const bool stored = e.name.startsWith(QLatin1String("word/media/"));
        libzip().zip_set_file_compression(za, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // zip_close writes the archive into src; when it fails, za is still open and is discarded.
    if (libzip().zip_close(za) < 0) {
        const QString why = QString::fromUtf8(libzip().zip_strerror(za));
        libzip().zip_discard(za);
        throw DocxError(QStringLiteral("Cannot write the document: %1").arg(why));
    }
    QByteArray out;
    // The size is found by seeking to the end, then the whole archive is read from the start in
    // one call.
    if (libzip().zip_source_open(src) < 0) throw DocxError(QStringLiteral("Cannot write the document"));
    libzip().zip_source_seek(src, 0, SEEK_END);
    out.resize(qsizetype(libzip().zip_source_tell(src)));
    libzip().zip_source_seek(src, 0, SEEK_SET);
    const zip_int64_t n = libzip().zip_source_read(src, out.data(), zip_uint64_t(out.size()));
    libzip().zip_source_close(src);
    // A short read throws rather than returning a truncated archive.
    if (n != out.size()) throw DocxError(QStringLiteral("Cannot write the document"));
    return out;
}

void Package::save(const QString& path) const
{
    QString error;
    // toBytes runs before the write starts, so a failure while building the archive leaves the
    // file untouched.
    if (!writeFileAtomically(path, toBytes(), &error))
        throw DocxError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}

} // namespace kestro::docx
