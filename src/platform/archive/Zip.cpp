/*
 * Writes ZIP archives through libzip, which is loaded on demand, and unpacks them in stages that
 * leave the destination as it was when a step fails. ZipFile wraps one libzip handle: open picks
 * the mode, add queues files whose bytes are only read at close, and close writes everything or
 * throws. Extraction runs its steps in a fixed order: it reads and checks every entry name and
 * stated size, then creates the destination and checks it. It then inflates the files into a
 * private folder inside the destination and finally renames them into place, undoing the renames
 * on failure. Its destructor removes the private folder and any destination folders it created
 * unless the last step cleared that list.
 */
#include "platform/archive/Zip.h"

#include "platform/lazy/ZipLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kestro::archive {

namespace {

// libzip is opened by the first archive, not at start-up.
void needZipLibrary()
{
    // open, IsZipFile and Extraction::open call this before their first libzip() use; add and
    // close rely on open having done so.
    QString why;
    if (!openZipLibrary(why)) throw ArchiveError(QStringLiteral("ZIP archives need the ZIP library: %1").arg(why));
}

// zip_strerror reports the last error recorded on this handle, so it must be read right after the
// failing call, before another call on the same handle replaces it.
QString zipError(zip_t* z) { return QString::fromLocal8Bit(libzip().zip_strerror(z)); }

QString openError(int code)
{
    // zip_open reports failure only as an integer code; turning it into text needs a zip_error_t
    // set from that code, and the text is copied into a QString before zip_error_fini releases it.
    zip_error_t e;
    libzip().zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(libzip().zip_error_strerror(&e));
    libzip().zip_error_fini(&e);
    return text;
}

// Owns the read-only handle of an Extraction; discarding writes nothing back and runs on every
// exit, including when a step throws.
struct ZipHandle {
    zip_t* z = nullptr;
    ~ZipHandle()
    {
        if (z) libzip().zip_discard(z);
    }
};

bool isSymbolicLink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // If the attributes cannot be read, the entry is treated as not being a link.
    if (libzip().zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) return false;
    // A Unix host stores st_mode in the upper 16 bits, e.g. 0xA1FF0000 >> 16 = 0xA1FF, and 0xA1FF
    // & S_IFMT = 0xA000, which is S_IFLNK.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

ZipFile::~ZipFile()
{
    // Discarding drops any change that was not written by close().
    if (zip_) libzip().zip_discard(zip_);
}

void ZipFile::open(const QString& zipPath, Mode mode)
{
    // If writing the previously open archive fails, this throws and the new one is not opened.
    close();
    needZipLibrary();
    // Read maps to ZIP_RDONLY; ReadWrite maps to 0, so the file must already exist; Write creates
    // the archive or starts it empty.
    const int flags = mode == Mode::Read ? ZIP_RDONLY : mode == Mode::ReadWrite ? 0 : ZIP_CREATE | ZIP_TRUNCATE;
    int code = 0;
    zip_ = libzip().zip_open(QFile::encodeName(zipPath).constData(), flags, &code);
    // path_ and mode_ are only set once the handle exists.
    if (!zip_) throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(zipPath, openError(code)));
    path_ = zipPath;
    mode_ = mode;
}

void ZipFile::add(const QString& file, const QString& entryName)
{
    // Checked first, so a read-only or closed archive is refused before the file system is
    // touched.
    if (!zip_ || mode_ == Mode::Read)
        throw ArchiveError(QStringLiteral("The archive must be open for writing to add \"%1\"").arg(entryName));
    if (!QFileInfo(file).isFile())
        throw ArchiveError(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(file));
    // What no reader may unpack is not written either.
    if (SafeEntryPath(entryName).isEmpty())
        throw ArchiveError(QStringLiteral("The entry name \"%1\" would lead out of the folder the archive is unpacked "
                                          "into; \"%2\" was not added.")
                               .arg(entryName, file));
    // Offset 0 and length -1 take the whole file; the source reads it only when zip_close writes
    // the archive.
    zip_source_t* source = libzip().zip_source_file(zip_, QFile::encodeName(file).constData(), 0, -1);
    if (!source) throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(file, zipError(zip_)));
    // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing; the name is stored
    // as UTF-8 and flagged as such.
    const zip_int64_t index = libzip().zip_file_add(zip_, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // A source the archive did not take must be freed here; once added, the archive owns it.
        libzip().zip_source_free(source);
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, zipError(zip_)));
    }
    // Level 0 asks for the library's default deflate level.
    libzip().zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
}

void ZipFile::close()
{
    // Closing twice, or without having opened, does nothing.
    if (!zip_) return;
    // libzip removes an archive left without entries; a new one is still written, empty
    if (mode_ == Mode::Write && libzip().zip_get_num_entries(zip_, 0) == 0) {
        // The handle is discarded first so that libzip never acts on path_.
        libzip().zip_discard(zip_);
        zip_ = nullptr;
        // QSaveFile commits by renaming a finished temporary file, so any file already at path_
        // stays until the new one is complete.
        QSaveFile out(path_);
        // 22 bytes in all: the end-of-central-directory signature, followed by 18 zero bytes that
        // state no entries, an empty directory and no comment, which makes up a whole empty ZIP.
        const QByteArray endOfDirectory = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        if (!out.open(QIODevice::WriteOnly) || out.write(endOfDirectory) != endOfDirectory.size() || !out.commit())
            throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, out.errorString()));
        return;
    }
    // zip_close reads the added files now and writes the archive; on success it also frees the
    // handle.
    if (libzip().zip_close(zip_) != 0) {
        // The text is taken before discarding, because it lives in the handle.
        const QString why = zipError(zip_);
        libzip().zip_discard(zip_);
        // Cleared before the throw so that the destructor or a later close() does not touch the
        // freed handle.
        zip_ = nullptr;
        throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, why));
    }
    // zip_close has already freed the handle; only the pointer is left to clear.
    zip_ = nullptr;
}

bool IsZipFile(const QString& zipPath)
{
    // Throws, rather than returning false, when the library cannot be loaded.
    needZipLibrary();
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the directory against the rest of the file, so a truncated
    // or inconsistent archive yields false; the handle is only discarded, so nothing is written.
    zip_t* z = libzip().zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) return false;
    libzip().zip_discard(z);
    return true;
}

void CompressZipFile(const QString& file, const QString& entryName, const QString& zipPath)
{
    // Checked before any archive work starts, so the error names the missing file.
    if (!QFileInfo(file).isFile())
        throw ArchiveError(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(file));
    // If add throws, the destructor discards the new archive and the file already at zipPath
    // stays.
    ZipFile zip;
    zip.open(zipPath, ZipFile::Mode::Write);
    zip.add(file, entryName);
    zip.close();
}

namespace {

// The entries of an archive about to be unpacked, each checked against the
// others and against what the destination already holds before anything
// is written.
class Extraction {
public:
    Extraction(const QString& zipPath, const QString& destDirectory, const ArchiveLimits& limits)
        : zipPath_(zipPath), dest_(destDirectory), limits_(limits)
    {
    }

    // Every check runs before stage writes a byte, and stage writes only into its private folder;
    // moveIntoPlace is the only step that changes what the destination already held, and
    // checkAgainstDestination needs the root_ that makeDestination sets.
    void run()
    {
        open();
        readEntries();
        checkAgainstEachOther();
        makeDestination();
        checkAgainstDestination();
        stage();
        moveIntoPlace();
    }

    ~Extraction()
    {
        // What this call made of the destination's own folders goes again
        // when it failed; a finished call has emptied the list.
        staging_.reset();
        for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it)
            QDir().rmdir(*it);
    }

private:
    struct Entry {
        zip_uint64_t index;
        QString name; // as stored
        QString path; // below the destination
        bool folder;
        qint64 size;  // as the directory states it
    };

    // Every refusal names the archive and the entry, and is thrown before any file is moved into
    // place.
    [[noreturn]] void refuse(const QString& entry, const QString& why) const
    {
        throw ArchiveError(QStringLiteral("The archive \"%1\" holds the entry \"%2\", %3; nothing was unpacked.")
                               .arg(zipPath_, entry, why));
    }

    void open()
    {
        needZipLibrary();
        int code = 0;
        zip_.z = libzip().zip_open(QFile::encodeName(zipPath_).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        // The consistency check refuses a name stored twice without saying
        // which: open without it and name the entry below.
        if (!zip_.z && code == ZIP_ER_EXISTS)
            zip_.z = libzip().zip_open(QFile::encodeName(zipPath_).constData(), ZIP_RDONLY, &code);
        if (!zip_.z)
            throw ArchiveError(QStringLiteral("Cannot open file \"%1\". %2").arg(zipPath_, openError(code)));
    }

    void readEntries()
    {
        const zip_int64_t count = libzip().zip_get_num_entries(zip_.z, 0);
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = zip_uint64_t(i);
            // ZIP_FL_ENC_GUESS has libzip return the name as UTF-8, guessing how it was stored.
            const char* raw = libzip().zip_get_name(zip_.z, index, ZIP_FL_ENC_GUESS);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            QString trimmed = name;
            // A trailing slash or backslash marks a folder, e.g. "a/b//" is a folder whose trimmed
            // name is "a/b".
            const bool folder = trimmed.endsWith(u'/') || trimmed.endsWith(u'\\');
            while (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))
                trimmed.chop(1);
            const QString path = SafeEntryPath(trimmed);
            if (path.isEmpty())
                refuse(name, QStringLiteral("which would be written outside \"%1\"").arg(dest_));
            // Checked even when the name is acceptable, so no link entry is ever staged.
            if (isSymbolicLink(zip_.z, index))
                refuse(name, QStringLiteral("which is a symbolic link"));
            zip_stat_t st;
            libzip().zip_stat_init(&st);
            // An unknown size counts as 0, so stage refuses that file at its first byte.
            const qint64 size = libzip().zip_stat_index(zip_.z, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
            // Folders are left out of both limits; e.g. with a total limit of 100, files of 40, 40
            // and 40 bytes are refused at the third, when the total reaches 120.
            if (!folder)
                checkSize(name, size, total += size);
            entries_.push_back({index, name, path, folder, size});
        }
    }

    // Used twice: here with the sizes the directory states, and in stage with the bytes actually
    // inflated.
    void checkSize(const QString& name, qint64 entryBytes, qint64 totalBytes) const
    {
        if (entryBytes > limits_.entry)
            refuse(name, QStringLiteral("which unpacks to more than the limit of %1 bytes").arg(limits_.entry));
        if (totalBytes > limits_.total)
            refuse(name, QStringLiteral("which takes the archive past the limit of %1 bytes in all").arg(limits_.total));
    }

    // Two entries for one place, and a file where another entry needs a folder.
    void checkAgainstEachOther() const
    {
        // Holds the first entry found for each path.
        QHash<QString, const Entry*> byPath;
        for (const Entry& e : entries_) {
            const Entry* earlier = byPath.value(e.path);
            // Only two folder entries may share a path; e.g. "a/" and "a" clash, since one is a
            // folder and the other a file.
            if (earlier && !(earlier->folder && e.folder))
                refuse(e.name, QStringLiteral("which has the same name as the entry \"%1\"").arg(earlier->name));
            if (!earlier)
                byPath.insert(e.path, &e);
        }
        for (const Entry& e : entries_) {
            // Walks every prefix that ends before a slash: "a/b/c" checks "a" and then "a/b".
            for (qsizetype slash = e.path.indexOf(u'/'); slash >= 0; slash = e.path.indexOf(u'/', slash + 1)) {
                // Only entries listed in the archive are found; folders that are only implied by
                // longer names raise no conflict.
                const Entry* parent = byPath.value(e.path.left(slash));
                if (parent && !parent->folder)
                    refuse(e.name, QStringLiteral("which needs a folder where the entry \"%1\" is a file").arg(parent->name));
            }
        }
    }

    void makeDestination()
    {
        QStringList missing;
        // Walks up from the absolute path to the first folder that exists; e.g. if /x exists,
        // /x/y/z gives missing = [/x/y, /x/y/z], which are created top-down.
        for (QString d = QFileInfo(dest_).absoluteFilePath(); !QFileInfo::exists(d); d = QFileInfo(d).absolutePath())
            missing.prepend(d);
        for (const QString& d : missing) {
            if (!QDir().mkdir(d))
                throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(dest_));
            // Recorded so that the destructor removes them if a later step fails.
            madeFolders_ << d;
        }
        // The canonical path resolves links, so root_ is the real folder that containment is
        // checked against.
        root_ = QFileInfo(dest_).canonicalFilePath();
        if (root_.isEmpty() || !QFileInfo(root_).isDir())
            throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(dest_));
    }

    // What is already there may not stand in an entry's way, and a link
    // in the destination may not lead out of it.
    void checkAgainstDestination() const
    {
        for (const Entry& e : entries_) {
            const QStringList parts = e.path.split(u'/');
            QString place = root_;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                place += u'/' + parts[i];
                const QFileInfo info(place);
                // Stops at the first part that is absent; a dangling link still counts as present.
                if (!info.exists() && !info.isSymLink())
                    break;
                // Each part that is present, links included, must lie inside root_ according to
                // IsInsideFolder.
                if (!IsInsideFolder(root_, place))
                    refuse(e.name, QStringLiteral("which would be written outside \"%1\"").arg(dest_));
                const bool last = i + 1 == parts.size();
                // Anything that is not a folder, such as a file or a dangling link, blocks an
                // entry that needs a folder at that place.
                if (!info.isDir() && (!last || e.folder))
                    refuse(e.name, QStringLiteral("which needs a folder where the file \"%1\" is").arg(place));
                // A file entry may replace an existing file, but not an existing folder.
                if (info.isDir() && last && !e.folder)
                    refuse(e.name, QStringLiteral("which would replace the folder \"%1\"").arg(place));
            }
        }
    }

    // Every file is written into a private folder in the destination first,
    // counting the bytes it really inflates to.
    void stage()
    {
        // Placed inside root_ so that moveIntoPlace only renames within one file system;
        // QTemporaryDir fills in the XXXXXX.
        staging_ = std::make_unique<QTemporaryDir>(root_ + QStringLiteral("/.unzip-XXXXXX"));
        if (!staging_->isValid())
            throw ArchiveError(QStringLiteral("Cannot create folder in \"%1\": %2").arg(dest_, staging_->errorString()));
        // One 64 KiB buffer is reused for every file.
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 total = 0;
        for (const Entry& e : entries_) {
            if (e.folder)
                continue;
            const QString target = staging_->filePath(e.path);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(QFileInfo(target).absolutePath()));
            zip_file_t* in = libzip().zip_fopen_index(zip_.z, e.index, 0);
            if (!in)
                throw ArchiveError(
                    QStringLiteral("Cannot read \"%1\" in \"%2\": %3").arg(e.name, zipPath_, zipError(zip_.z)));
            // Closes the entry on every way out of this iteration, throws included.
            struct Close {
                zip_file_t* f;
                ~Close() { libzip().zip_fclose(f); }
            } close{in};
            // Created with QFile's default permissions; the mode recorded in the archive is not
            // applied.
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly))
                throw ArchiveError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
            qint64 written = 0;
            for (;;) {
                // Returns the bytes read, 0 at the end of the entry and a negative value on error.
                const zip_int64_t got = libzip().zip_fread(in, chunk.data(), zip_uint64_t(chunk.size()));
                if (got < 0)
                    throw ArchiveError(QStringLiteral("The archive \"%1\" is damaged at \"%2\": %3")
                                           .arg(zipPath_, e.name, QString::fromLocal8Bit(libzip().zip_file_strerror(in))));
                if (got == 0)
                    break;
                written += got;
                total += got;
                // Checked before the chunk is written; e.g. with a stated size of 100, a first
                // read of 65536 bytes is refused and nothing of it reaches the disk.
                if (written > e.size)
                    refuse(e.name, QStringLiteral("which unpacks to more than the %1 bytes its header states").arg(e.size));
                // The total runs across every file staged so far.
                checkSize(e.name, written, total);
                if (out.write(chunk.constData(), got) != got)
                    throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(dest_, out.errorString()));
            }
            if (!out.flush() || out.error() != QFileDevice::NoError)
                throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(dest_, out.errorString()));
        }
    }

    // Renames in one file system; undone when one of them fails.
    void moveIntoPlace()
    {
        // Each completed step is kept so that a failure can be rolled back in reverse order.
        struct Step {
            QString placed;  // a new file or folder at its place
            QString kept;    // the file it replaced, kept in the staging folder
        };
        std::vector<Step> done;
        // Replaced files are kept inside the private folder, so on success they go with it when
        // the destructor resets staging_.
        const QString keep = staging_->filePath(QStringLiteral(".replaced"));
        auto undo = [&] {
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                // A created folder is only removed when it is empty; the replaced file is then
                // renamed back to its place.
                if (QFileInfo(it->placed).isDir())
                    QDir().rmdir(it->placed);
                else
                    QFile::remove(it->placed);
                if (!it->kept.isEmpty())
                    ::rename(QFile::encodeName(it->kept).constData(), QFile::encodeName(it->placed).constData());
            }
        };
        auto move = [&](const QString& from, const QString& to) {
            // POSIX rename; staging and destination share root_'s file system, and errno supplies
            // the message.
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
                throw ArchiveError(QStringLiteral("Cannot write \"%1\": %2").arg(to, QString::fromLocal8Bit(strerror(errno))));
        };
        try {
            for (const Entry& e : entries_) {
                const QStringList parts = e.path.split(u'/');
                QString place = root_;
                // Creates each parent folder of a file and, for a folder entry, the folder itself;
                // e.g. file "a/b/c" creates a and a/b.
                for (qsizetype i = 0; i + 1 < parts.size() || (e.folder && i < parts.size()); ++i) {
                    place += u'/' + parts[i];
                    // Folders that already exist are not recorded, so undo never removes them.
                    if (QFileInfo(place).isDir())
                        continue;
                    if (!QDir().mkdir(place))
                        throw ArchiveError(QStringLiteral("Cannot create folder \"%1\".").arg(place));
                    done.push_back({place, QString()});
                }
                if (e.folder)
                    continue;
                const QString target = root_ + u'/' + e.path;
                Step step{target, QString()};
                // An existing file, or a link even if dangling, is moved aside first.
                if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
                    QDir().mkpath(keep);
                    // Numbered by the steps done so far, so each kept file gets its own name; e.g.
                    // with three steps done it is kept as .replaced/3.
                    step.kept = keep + u'/' + QString::number(done.size());
                    move(target, step.kept);
                }
                try {
                    move(staging_->filePath(e.path), target);
                } catch (...) {
                    // This step is not yet in done, so undo would not restore the old file; it is
                    // put back here.
                    if (!step.kept.isEmpty())
                        ::rename(QFile::encodeName(step.kept).constData(), QFile::encodeName(target).constData());
                    throw;
                }
                done.push_back(step);
            }
        } catch (...) {
            undo();
            throw;
        }
        // An empty list tells the destructor that the call succeeded; only the private folder is
        // then removed.
        madeFolders_.clear();
    }

    QString zipPath_, dest_, root_;
    ArchiveLimits limits_;
    ZipHandle zip_;
    std::vector<Entry> entries_;
    // The destination folders makeDestination created, listed top-down.
    QStringList madeFolders_;
    std::unique_ptr<QTemporaryDir> staging_;
};

} // namespace

void ExtractZipFile(const QString& zipPath, const QString& destDirectory, const ArchiveLimits& limits)
{
    // A temporary object, so its destructor cleans up whether run returns or throws.
    Extraction(zipPath, destDirectory, limits).run();
}

} // namespace kestro::archive
