#include "platform/archive/Zip.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

namespace kestro::archive {

namespace {

QString zipError(zip_t* z) { return QString::fromLocal8Bit(zip_strerror(z)); }

QString openError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

struct ZipHandle {
    zip_t* z = nullptr;
    ~ZipHandle()
    {
        if (z) zip_discard(z);
    }
};

bool isSymbolicLink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct Entry {
    zip_uint64_t index;
    QString path; // below the destination
    bool folder;
};

} // namespace

ZipFile::~ZipFile()
{
    if (zip_) zip_discard(zip_);
}

void ZipFile::open(const QString& zipPath, Mode mode)
{
    close();
    const int flags = mode == Mode::Read ? ZIP_RDONLY : mode == Mode::ReadWrite ? 0 : ZIP_CREATE | ZIP_TRUNCATE;
    int code = 0;
    zip_ = zip_open(QFile::encodeName(zipPath).constData(), flags, &code);
    if (!zip_) throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(zipPath, openError(code)));
    path_ = zipPath;
    mode_ = mode;
}

void ZipFile::add(const QString& file, const QString& entryName)
{
    if (!zip_ || mode_ == Mode::Read)
        throw ArchiveError(QStringLiteral("The archive must be open for writing to add \"%1\"").arg(entryName));
    if (!QFileInfo(file).isFile())
        throw ArchiveError(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(file));
    zip_source_t* source = zip_source_file(zip_, QFile::encodeName(file).constData(), 0, -1);
    if (!source) throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(file, zipError(zip_)));
    const zip_int64_t index = zip_file_add(zip_, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, zipError(zip_)));
    }
    zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
}

void ZipFile::close()
{
    if (!zip_) return;
    // libzip removes an archive left without entries; a new one is still written, empty
    if (mode_ == Mode::Write && zip_get_num_entries(zip_, 0) == 0) {
        zip_discard(zip_);
        zip_ = nullptr;
        QSaveFile out(path_);
        const QByteArray endOfDirectory = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        if (!out.open(QIODevice::WriteOnly) || out.write(endOfDirectory) != endOfDirectory.size() || !out.commit())
            throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, out.errorString()));
        return;
    }
    if (zip_close(zip_) != 0) {
        const QString why = zipError(zip_);
        zip_discard(zip_);
        zip_ = nullptr;
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, why));
    }
    zip_ = nullptr;
}

bool IsZipFile(const QString& zipPath)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) return false;
    zip_discard(z);
    return true;
}

void CompressZipFile(const QString& file, const QString& entryName, const QString& zipPath)
{
    if (!QFileInfo(file).isFile())
        throw ArchiveError(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(file));
    ZipFile zip;
    zip.open(zipPath, ZipFile::Mode::Write);
    zip.add(file, entryName);
    zip.close();
}

void ExtractZipFile(const QString& zipPath, const QString& destDirectory)
{
    int code = 0;
    ZipHandle zip;
    zip.z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip.z) throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(zipPath, openError(code)));

    // Every name first: one unsafe entry writes nothing.
    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(zip.z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip.z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        QString trimmed = name;
        const bool folder = trimmed.endsWith(u'/') || trimmed.endsWith(u'\\');
        while (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')) trimmed.chop(1);
        const QString path = SafeEntryPath(trimmed);
        if (path.isEmpty() || isSymbolicLink(zip.z, zip_uint64_t(i)))
            throw ArchiveError(QStringLiteral("The archive \"%1\" holds the entry \"%2\", which would be written "
                                              "outside \"%3\"; nothing was unpacked.")
                                   .arg(zipPath, name, destDirectory));
        entries.push_back({zip_uint64_t(i), path, folder});
    }

    if (!QDir().mkpath(destDirectory))
        throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(destDirectory));
    const QString root = QFileInfo(destDirectory).canonicalFilePath();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (const Entry& e : entries) {
        const QString target = QDir(root).filePath(e.path);
        const QString folder = e.folder ? target : QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder))
            throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(folder));
        // links already in the destination may not lead out of it
        if (!IsInsideFolder(root, folder) || (!e.folder && !IsInsideFolder(root, target)))
            throw ArchiveError(QStringLiteral("The entry \"%1\" would be written outside \"%2\".")
                                   .arg(e.path, destDirectory));
        if (e.folder) continue;
        zip_file_t* in = zip_fopen_index(zip.z, e.index, 0);
        if (!in) throw ArchiveError(QStringLiteral("Cannot read \"%1\" in \"%2\": %3").arg(e.path, zipPath, zipError(zip.z)));
        struct Close {
            zip_file_t* f;
            ~Close() { zip_fclose(f); }
        } close{in};
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw ArchiveError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
        for (;;) {
            const zip_int64_t got = zip_fread(in, chunk.data(), zip_uint64_t(chunk.size()));
            if (got < 0)
                throw ArchiveError(QStringLiteral("The archive \"%1\" is damaged at \"%2\": %3")
                                       .arg(zipPath, e.path, QString::fromLocal8Bit(zip_file_strerror(in))));
            if (got == 0) break;
            if (out.write(chunk.constData(), got) != got)
                throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
        }
        if (!out.commit()) throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
    }
}

} // namespace kestro::archive
