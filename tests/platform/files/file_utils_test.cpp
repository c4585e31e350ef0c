// File sizes, times and listings, and zipping a folder.

#include "platform/files/FileUtils.h"
#include "platform/lazy/LazyLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "database/test_helpers.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestro;
using kestro::test::writeFile;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// Converts Unix seconds plus extra milliseconds into days since 1899-12-30 in local time: whole
// days as the integer part, time of day as the fraction. The milliseconds are added here because
// fromSecsSinceEpoch carries none. For example, 125 ms adds 125/86400000 ≈ 1.45e-6 of a day, far
// above the 1e-9 tolerance the tests use, so a dropped millisecond part makes them fail.
double expectedLocal(qint64 secs, int ms)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    const double days = QDate(1899, 12, 30).daysTo(local.date());
    return days + (local.time().msecsSinceStartOfDay() + ms) / 86400000.0;
}

} // namespace

// The size is 5 × 1024³ = 5368709120 bytes, past the 32-bit range, and resize makes the file
// sparse so no data is written. A missing path gives -1 while a folder gives 0.
TEST(FileUtils, SizeOfLargeMissingAndFolder)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024)); // sparse
    }
    EXPECT_EQ(GetFileSize(big), 5368709120LL);
    EXPECT_EQ(GetFileSize(dir.filePath(QStringLiteral("missing"))), -1);
    EXPECT_EQ(GetFileSize(dir.path()), 0);
}

TEST(FileUtils, WriteAndAccessTimesAreLocalWithMilliseconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    writeFile(path, "x");
    // utimensat takes the access time first and the modification time second. 250000000 and
    // 125000000 nanoseconds are 250 ms and 125 ms, and the reads must keep both.
    const timespec times[2] = {{1600000000, 250000000}, {1700000000, 125000000}}; // access, write
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_NEAR(GetFileLastWriteTime(path), expectedLocal(1700000000, 125), 1e-9);
    EXPECT_NEAR(GetFileLastAccessTime(path), expectedLocal(1600000000, 250), 1e-9);
    double t = 0;
    // Kind 2 reads the write time and kind 3 the access time, to the same precision as the
    // dedicated getters.
    ASSERT_TRUE(GetFileTimeByKind(path, t, 2));
    EXPECT_NEAR(t, expectedLocal(1700000000, 125), 1e-9);
    ASSERT_TRUE(GetFileTimeByKind(path, t, 3));
    EXPECT_NEAR(t, expectedLocal(1600000000, 250), 1e-9);
}

TEST(FileUtils, CreationTimeIsReadOrSaidToBeMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.txt"));
    writeFile(path, "x");
    // A filesystem may not record a creation time, so kind 1 either succeeds or reports failure,
    // and each branch checks its own outcome. The 5/86400 tolerance is five seconds expressed in
    // days.
    const double now = expectedLocal(QDateTime::currentSecsSinceEpoch(), 0);
    double t = -1;
    if (GetFileTimeByKind(path, t, 1)) {
        EXPECT_NEAR(t, now, 5.0 / 86400);
        EXPECT_NEAR(GetFileCreationTime(path), t, 1e-9);
    } else {
        // On failure the output argument is left as it was, and the getter throws EOSError with a
        // message naming the creation time.
        EXPECT_EQ(t, -1);
        try {
            (void)GetFileCreationTime(path);
            ADD_FAILURE() << "no error although the creation time is missing";
        } catch (const EOSError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("creation time"))) << e.what();
        }
    }
}

TEST(FileUtils, MissingFileTimes)
{
    const QString missing = QStringLiteral("/nonexistent/kestro/file");
    EXPECT_THROW((void)GetFileLastWriteTime(missing), EOSError);
    EXPECT_THROW((void)GetFileCreationTime(missing), EOSError);
    double t = 0;
    // Every kind, creation included, returns false for a missing path rather than throwing.
    for (int kind : {1, 2, 3})
        EXPECT_FALSE(GetFileTimeByKind(missing, t, kind)) << kind;
}

TEST(FileUtils, ListFilesRecursiveGivesContentsBeforeTheirFolder)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("x")), "1");
    writeFile(dir.filePath(QStringLiteral("sub/y")), "2");
    writeFile(dir.filePath(QStringLiteral("sub/deeper/.hidden")), "3");
    // The relative link "loop" points back at "sub". It is listed as one entry but not followed;
    // following it would list the contents of sub a second time under loop/, and the count of 6
    // would not hold.
    ASSERT_EQ(symlink("sub", QFile::encodeName(dir.filePath(QStringLiteral("loop"))).constData()), 0);
    QStringList list;
    ListFilesRecursive(dir.path(), list);
    const QString root = dir.path() + u'/';
    // The six entries are three files (the hidden one included), two folders and the link. Each
    // folder comes after everything inside it, as the three ordering checks below require.
    EXPECT_EQ(list.size(), 6) << list.join(u'\n').toStdString();
    for (const char* p : {"x", "sub/y", "sub", "sub/deeper/.hidden", "sub/deeper", "loop"})
        EXPECT_TRUE(list.contains(root + q(p))) << p;
    EXPECT_LT(list.indexOf(root + q("sub/y")), list.indexOf(root + q("sub")));
    EXPECT_LT(list.indexOf(root + q("sub/deeper/.hidden")), list.indexOf(root + q("sub/deeper")));
    EXPECT_LT(list.indexOf(root + q("sub/deeper")), list.indexOf(root + q("sub")));
}

namespace {

// Reads every entry of an archive into a name-to-bytes map, so keys come back sorted. An archive
// that will not open gives an empty map and leaves allDeflated unset. Otherwise allDeflated starts
// true and turns false at any entry stored with a method other than deflate, so an archive with no
// entries counts as all deflated.
QMap<QString, QByteArray> readZip(const QString& path, bool* allDeflated = nullptr)
{
    QMap<QString, QByteArray> out;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    if (allDeflated)
        *allDeflated = true;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        if (allDeflated && st.comp_method != ZIP_CM_DEFLATE)
            *allDeflated = false;
        zip_file_t* f = zip_fopen_index(z, i, 0);
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
    }
    zip_close(z);
    return out;
}

// Runs the system unzip in quiet test mode, so a second, independent reader checks the archive;
// exit code 0 means every entry tested good. It waits at most 30 seconds.
int unzipTest(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    p.waitForFinished(30000);
    return p.exitCode();
}

} // namespace

TEST(FileUtils, ZipOfAFolder)
{
    QTemporaryDir dir;
    const QString photos = dir.filePath(QStringLiteral("Photos"));
    writeFile(photos + q("/a.jpg"), QByteArray(5000, 'a'));
    writeFile(photos + q("/2020/b.jpg"), "bee");
    writeFile(photos + q("/ünï.txt"), "utf");
    QDir().mkpath(photos + q("/empty"));
    writeFile(dir.filePath(QStringLiteral("outside/secret.txt")), "secret");
    symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside/secret.txt"))).constData(),
            QFile::encodeName(photos + q("/link.txt")).constData());
    symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(),
            QFile::encodeName(photos + q("/linkdir")).constData());
    // An earlier archive inside the folder itself, named by another path text.
    writeFile(photos + q("/out.zip"), "stale");
    // This path text resolves to Photos/out.zip, inside the folder being zipped. The archive must
    // be recognised by its resolved location and left out of itself, along with the stale file
    // already there.
    const QString zipPath = dir.path() + q("/Photos/2020/../out.zip");

    ASSERT_TRUE(CompressZipDirectory(photos + u'/', zipPath));
    bool deflated = false;
    const auto entries = readZip(photos + q("/out.zip"), &deflated);
    // Entry names are prefixed with the folder's own name. The empty folder, both symbolic links
    // and the archive are absent. QMap orders keys by UTF-16 code unit, so '2' (0x32) < 'a' (0x61)
    // < 'ü' (0xFC) gives this order.
    EXPECT_EQ(entries.keys(), (QStringList{q("Photos/2020/b.jpg"), q("Photos/a.jpg"), q("Photos/ünï.txt")}));
    EXPECT_EQ(entries.value(q("Photos/a.jpg")), QByteArray(5000, 'a'));
    EXPECT_EQ(entries.value(q("Photos/2020/b.jpg")), QByteArray("bee"));
    EXPECT_TRUE(deflated);
    EXPECT_EQ(unzipTest(photos + q("/out.zip")), 0);

    // Zipping again replaces the archive and still leaves it out.
    ASSERT_TRUE(CompressZipDirectory(photos, photos + q("/out.zip")));
    // Without the trailing slash and with the plain archive path, the result is the same three
    // entries, so the old archive was replaced, not added to.
    EXPECT_EQ(readZip(photos + q("/out.zip")).size(), 3);
}

TEST(FileUtils, ZipOfMissingAndEmptyFolders)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("o.zip"));
    // A missing source returns false and creates no file. An empty source yields a valid archive
    // with zero entries. An unwritable destination throws EFileError instead of returning false.
    EXPECT_FALSE(CompressZipDirectory(dir.filePath(QStringLiteral("missing")), out));
    EXPECT_FALSE(QFile::exists(out));
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(CompressZipDirectory(dir.filePath(QStringLiteral("empty")), out));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 0);
    zip_close(z);
    EXPECT_THROW(CompressZipDirectory(dir.path(), dir.filePath(QStringLiteral("no/such/o.zip"))), EFileError);
}

// libzip is opened by the first zip, not at start-up: without it zipping
// fails with the reason and writes nothing, and works again once it is back.
TEST(FileUtils, ZipWithoutTheZipLibraryFailsWithTheReason)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("in/a.txt")), "a");
    const QString out = dir.filePath(QStringLiteral("o.zip"));
    // one is not there at all, the other is a real library without the functions
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        SCOPED_TRACE(soname);
        // The first soname does not exist; the second loads but lacks the zip functions. Both must
        // fail at the zip call with an EFileError naming the output file and the soname, and must
        // leave no output.
        LazyLibrary::setSonameForTests("zip", soname);
        try {
            CompressZipDirectory(dir.filePath(QStringLiteral("in")), out);
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"%1\". Zipping a folder needs the ZIP library: %2")
                                                   .arg(out, QString::fromLatin1(soname))))
                << e.what();
        }
        EXPECT_FALSE(QFile::exists(out));
    }
    // An empty soname restores the default library, and zipping works again in the same process,
    // so a failed load is not kept.
    LazyLibrary::setSonameForTests("zip", {});
    ASSERT_TRUE(CompressZipDirectory(dir.filePath(QStringLiteral("in")), out));
    EXPECT_EQ(readZip(out).keys(), QStringList{q("in/a.txt")});
}
