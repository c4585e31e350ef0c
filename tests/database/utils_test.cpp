/*
 * Exercises file, picture and system helpers on the real host. The areas covered are file sizes
 * and times, recursive listing, image format detection and JPEG resizing, killing processes by
 * name, and the local IP address. Also covered are folder zipping (checked with libzip and the
 * unzip tool), desktop MIME defaults read from XDG folders redirected through EnvVar, role and
 * font-style decoding, language identifiers and balloon hints. File times come back as local day
 * counts from 1899-12-30 with the time as a fraction, and expectedLocal recomputes them with Qt
 * for comparison. Some checks adapt to the host, such as a missing creation time or no network
 * address.
 */
#include "platform/core/BalloonHint.h"
#include "database/FileUtils.h"
#include "database/PictureUtils.h"
#include "platform/core/Languages.h"
#include "database/ShellServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>

#include "test_helpers.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestro;
using kestro::test::EnvVar;
using kestro::test::writeFile;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// Converts epoch seconds plus extra milliseconds to the local day number the file-time getters
// return. For example, six hours past local midnight on day 2 gives 2.25.
double expectedLocal(qint64 secs, int ms)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    const double days = QDate(1899, 12, 30).daysTo(local.date());
    return days + (local.time().msecsSinceStartOfDay() + ms) / 86400000.0;
}

} // namespace

TEST(FileUtils, SizeOfLargeMissingAndFolder)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing past 4 GiB makes a sparse file, so 64-bit sizes are checked without using 5 GiB
        // of disk.
        ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024)); // sparse
    }
    // 5368709120 is 5 × 1024³; a missing path gives -1 and a folder gives 0.
    EXPECT_EQ(GetFileSize(big), 5368709120LL);
    EXPECT_EQ(GetFileSize(dir.filePath(QStringLiteral("missing"))), -1);
    EXPECT_EQ(GetFileSize(dir.path()), 0);
}

TEST(FileUtils, WriteAndAccessTimesAreLocalWithMilliseconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    writeFile(path, "x");
    // utimensat takes the access time first and the modification time second, here with 250 ms and
    // 125 ms in nanoseconds, so millisecond precision is checked.
    const timespec times[2] = {{1600000000, 250000000}, {1700000000, 125000000}}; // access, write
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_NEAR(GetFileLastWriteTime(path), expectedLocal(1700000000, 125), 1e-9);
    EXPECT_NEAR(GetFileLastAccessTime(path), expectedLocal(1600000000, 250), 1e-9);
    double t = 0;
    // Kind 2 is the write time and kind 3 the access time, matching the direct getters.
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
    const double now = expectedLocal(QDateTime::currentSecsSinceEpoch(), 0);
    double t = -1;
    // Kind 1 is the creation time, which some file systems do not record. In that case
    // GetFileTimeByKind returns false without touching t, and GetFileCreationTime throws EOSError
    // naming the creation time.
    if (GetFileTimeByKind(path, t, 1)) {
        // The file was just written, so its creation time must lie within five seconds of now.
        EXPECT_NEAR(t, now, 5.0 / 86400);
        EXPECT_NEAR(GetFileCreationTime(path), t, 1e-9);
    } else {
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
    // A missing file makes the direct getters throw, but makes GetFileTimeByKind return false for
    // every kind.
    EXPECT_THROW((void)GetFileLastWriteTime(missing), EOSError);
    EXPECT_THROW((void)GetFileCreationTime(missing), EOSError);
    double t = 0;
    for (int kind : {1, 2, 3})
        EXPECT_FALSE(GetFileTimeByKind(missing, t, kind)) << kind;
}

TEST(FileUtils, ListFilesRecursiveGivesContentsBeforeTheirFolder)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("x")), "1");
    writeFile(dir.filePath(QStringLiteral("sub/y")), "2");
    writeFile(dir.filePath(QStringLiteral("sub/deeper/.hidden")), "3");
    // loop is a symlink to sub. It is listed once but not followed; otherwise the contents of sub
    // would appear a second time and the count would exceed six.
    ASSERT_EQ(symlink("sub", QFile::encodeName(dir.filePath(QStringLiteral("loop"))).constData()), 0);
    QStringList list;
    ListFilesRecursive(dir.path(), list);
    const QString root = dir.path() + u'/';
    // Six entries: two files, the hidden file, both folders and the link; the root itself is not
    // listed.
    EXPECT_EQ(list.size(), 6) << list.join(u'\n').toStdString();
    for (const char* p : {"x", "sub/y", "sub", "sub/deeper/.hidden", "sub/deeper", "loop"})
        EXPECT_TRUE(list.contains(root + q(p))) << p;
    // Each folder comes after everything inside it, so deleting entries in list order empties a
    // folder before reaching it.
    EXPECT_LT(list.indexOf(root + q("sub/y")), list.indexOf(root + q("sub")));
    EXPECT_LT(list.indexOf(root + q("sub/deeper/.hidden")), list.indexOf(root + q("sub/deeper")));
    EXPECT_LT(list.indexOf(root + q("sub/deeper")), list.indexOf(root + q("sub")));
}

TEST(PictureUtils, DetectFileFormat)
{
    const struct {
        QByteArray data;
        int index;
    } cases[] = {
        {QByteArray::fromHex("89504E470D0A1A0A"), 10},
        {QByteArray::fromHex("89504E470D"), 12}, // shorter than the PNG signature
        {QByteArray::fromHex("49492A00"), 8},
        {QByteArray::fromHex("4D4D002A"), 12},
        {QByteArray::fromHex("42"), 12},
        {QByteArray::fromHex("424D0000"), 0},
        {QByteArray::fromHex("00000100"), 1},
        {QByteArray::fromHex("00000200"), 2},
        {QByteArray("RIFF...."), 3},
        {QByteArray("MThd"), 4},
        {QByteArray("HUCx"), 5},
        {QByteArray::fromHex("FFD8FFE0"), 6},
        {QByteArray("GIF89a"), 7},
        {QByteArray::fromHex("4D4F3304"), 9},
        {QByteArray::fromHex("0A05"), 11},
        {QByteArray(), 12},
    };
    // Each row gives leading bytes and the index expected back. 12 is the result for empty data
    // and for the other inputs listed with it, among them a cut-short signature and a lone byte
    // whose four-byte form gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(DetectFileFormat(c.data), c.index) << c.data.toHex().toStdString();
}

TEST(PictureUtils, SizeRule)
{
    // w and h are the source size, and nw and nh the request, with -1 meaning derive from the
    // aspect ratio; ew and eh are the expected result. Both -1 keep the source size, and two given
    // sides are used as they stand, even when the ratio changes.
    const struct {
        int w, h, nw, nh, ew, eh;
    } cases[] = {
        {3, 2, 5, -1, 5, 3},     // 3.333 -> 3
        {3, 2, -1, 3, 4, 3},     // 4.5 -> 4 (half to even)
        {3, 2, -1, 5, 8, 5},     // 7.5 -> 8
        {400, 300, 200, -1, 200, 150},
        {400, 300, -1, -1, 400, 300},
        {400, 300, 10, 10, 10, 10},
    };
    for (const auto& c : cases) {
        int nw = c.nw, nh = c.nh;
        ResizeTarget(c.w, c.h, nw, nh);
        EXPECT_EQ(nw, c.ew) << c.w << "x" << c.h << " " << c.nw << "," << c.nh;
        EXPECT_EQ(nh, c.eh) << c.w << "x" << c.h << " " << c.nw << "," << c.nh;
    }
}

TEST(PictureUtils, ResizeWritesJpegOfTheRuledSize)
{
    QTemporaryDir dir;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("in.png"));
    const QString tif = dir.filePath(QStringLiteral("in.tif"));
    ASSERT_TRUE(img.save(png, "PNG"));
    ASSERT_TRUE(img.save(tif, "TIFF"));
    const QString out = dir.filePath(QStringLiteral("out.jpg"));

    // PNG input with width 200, height derived and quality 90 gives a 200×150 JPEG.
    ASSERT_TRUE(PictureResizeToJpg(png, out, 200, -1, 90));
    QImageReader r(out);
    EXPECT_EQ(r.format(), QByteArray("jpeg"));
    EXPECT_EQ(r.size(), QSize(200, 150));
    // With default arguments a TIFF is converted at its own size.
    ASSERT_TRUE(PictureResizeToJpg(tif, out));
    EXPECT_EQ(QImage(out).size(), QSize(400, 300));

    // Input and output may be the same file; height 60 from 400×300 gives width 80. A non-JPEG
    // input to JpegResize throws EPictureError.
    ASSERT_TRUE(JpegResize(out, out, -1, 60));
    EXPECT_EQ(QImage(out).size(), QSize(80, 60));
    EXPECT_THROW(JpegResize(png, out), EPictureError);
}

TEST(PictureUtils, UnloadableFormatsAndErrors)
{
    QTemporaryDir dir;
    const QString icon = dir.filePath(QStringLiteral("x.ico"));
    // This file cannot be converted: the call returns false and no output file appears.
    writeFile(icon, QByteArray::fromHex("0000010001001010"));
    const QString out = dir.filePath(QStringLiteral("out.jpg"));
    EXPECT_FALSE(PictureResizeToJpg(icon, out));
    EXPECT_FALSE(QFile::exists(out));

    const QString damaged = dir.filePath(QStringLiteral("bad.png"));
    // A valid PNG signature followed by junk throws EPictureError, while a missing input throws
    // EFileError.
    writeFile(damaged, QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(40, 'z'));
    EXPECT_THROW(PictureResizeToJpg(damaged, out), EPictureError);
    EXPECT_THROW(PictureResizeToJpg(dir.filePath(QStringLiteral("none.png")), out), EFileError);

    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("ok.png"));
    ASSERT_TRUE(img.save(png));
    // An output folder that does not exist also throws EFileError.
    EXPECT_THROW(PictureResizeToJpg(png, dir.filePath(QStringLiteral("no/such/dir/o.jpg"))), EFileError);
}

TEST(SystemUtils, KillTaskEndsProcessesByNameIgnoringAsciiCase)
{
    QTemporaryDir dir;
    // A copy of sleep under an unusual name, so that killing by name reaches only the processes
    // started here.
    const QString exe = dir.filePath(QStringLiteral("KestroNap7f3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
    QProcess a, b;
    a.start(exe, {QStringLiteral("30")});
    b.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    // Names are matched whole, so an extra character gives 0, and without regard to ASCII case.
    // The result is 1 although two processes end, so it tells whether any matched rather than how
    // many.
    EXPECT_EQ(KillTask(QStringLiteral("kestronap7f3x")), 0);
    EXPECT_EQ(KillTask(QStringLiteral("KESTRONAP7F3")), 1);
    EXPECT_TRUE(a.waitForFinished(5000));
    EXPECT_TRUE(b.waitForFinished(5000));
    // A killed process ends with CrashExit rather than a normal exit.
    EXPECT_EQ(a.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(KillTask(QStringLiteral("KestroNap7f3")), 0);
}

TEST(SystemUtils, LocalAddressIsNeverLoopback)
{
    const QString ip = GetIPAddress();
    // A host without an address gets this fixed text, so there is nothing to check.
    if (ip == u"No. IP Address")
        return;
    const QStringList parts = ip.split(u'.');
    ASSERT_EQ(parts.size(), 4) << ip.toStdString();
    // Four dotted parts and a first part other than 127 show an IPv4 address outside the loopback
    // range.
    EXPECT_NE(parts[0], u"127");
}

namespace {

// Reads every entry into a map keyed by name, so keys() comes back sorted. allDeflated is set only
// once the archive opens, and any entry stored with a method other than deflate clears it. An
// archive that cannot be opened gives an empty map.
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

// Runs the system unzip in quiet test mode; an exit code of 0 means the archive passed. The wait
// is capped at 30 seconds.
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
    // Links to a file and to a folder outside Photos; neither appears in the archive.
    symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside/secret.txt"))).constData(),
            QFile::encodeName(photos + q("/link.txt")).constData());
    symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(),
            QFile::encodeName(photos + q("/linkdir")).constData());
    // An earlier archive inside the folder itself, named by another path text.
    writeFile(photos + q("/out.zip"), "stale");
    // The target is the stale out.zip inside the folder, named through 2020/.. so that it matches
    // only once the path is resolved.
    const QString zipPath = dir.path() + q("/Photos/2020/../out.zip");

    // The trailing slash on the source is accepted, and entries are prefixed with the folder's own
    // name.
    ASSERT_TRUE(CompressZipDirectory(photos + u'/', zipPath));
    bool deflated = false;
    const auto entries = readZip(photos + q("/out.zip"), &deflated);
    // Only the three regular files are stored: there are no entries for the empty folder, the
    // links or the archive being written.
    EXPECT_EQ(entries.keys(), (QStringList{q("Photos/2020/b.jpg"), q("Photos/a.jpg"), q("Photos/ünï.txt")}));
    EXPECT_EQ(entries.value(q("Photos/a.jpg")), QByteArray(5000, 'a'));
    EXPECT_EQ(entries.value(q("Photos/2020/b.jpg")), QByteArray("bee"));
    EXPECT_TRUE(deflated);
    EXPECT_EQ(unzipTest(photos + q("/out.zip")), 0);

    // Zipping again replaces the archive and still leaves it out.
    ASSERT_TRUE(CompressZipDirectory(photos, photos + q("/out.zip")));
    EXPECT_EQ(readZip(photos + q("/out.zip")).size(), 3);
}

TEST(FileUtils, ZipOfMissingAndEmptyFolders)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("o.zip"));
    // A missing folder gives false and creates no archive.
    EXPECT_FALSE(CompressZipDirectory(dir.filePath(QStringLiteral("missing")), out));
    EXPECT_FALSE(QFile::exists(out));
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    // An empty folder yields a valid archive with zero entries.
    ASSERT_TRUE(CompressZipDirectory(dir.filePath(QStringLiteral("empty")), out));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 0);
    zip_close(z);
    // A destination folder that does not exist throws EFileError rather than returning false.
    EXPECT_THROW(CompressZipDirectory(dir.path(), dir.filePath(QStringLiteral("no/such/o.zip"))), EFileError);
}

TEST(SystemUtils, SpreadsheetIdsFollowTheDesktopDefault)
{
    QTemporaryDir dir;
    // Pointing all four XDG variables into the temporary folder keeps the host's desktop settings
    // out of the test; EnvVar restores them afterwards.
    EnvVar config("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    EnvVar configDirs("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("etc"))));
    EnvVar data("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    EnvVar dataDirs("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("share"))));
    const QString xlsx = q("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

    // With no association at all, no spreadsheet id exists.
    EXPECT_FALSE(ProgIDExists(q("Excel.Application")));
    // A default that names a program which is not installed does not count.
    writeFile(dir.filePath(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\n" + xlsx.toUtf8() + "=gone.desktop;\n");
    EXPECT_FALSE(ProgIDExists(q("Excel.Application")));

    writeFile(dir.filePath(QStringLiteral("share/applications/calc.desktop")),
              "[Desktop Entry]\nType=Application\nName=Calc\nExec=calc %f\nMimeType=text/csv;" + xlsx.toUtf8() + ";\n");
    // The mimeapps.list default names a program that is not installed, so the result falls to
    // calc.desktop, found under XDG_DATA_DIRS because it declares the type.
    EXPECT_EQ(DefaultApplicationFor(xlsx), q("calc.desktop"));
    // Both spreadsheet ids resolve through the same spreadsheet default. Word.Application stays
    // false here, and empty text is not found.
    EXPECT_TRUE(ProgIDExists(q("Excel.Application")));
    EXPECT_TRUE(ProgIDExists(q("com.sun.star.ServiceManager")));
    EXPECT_FALSE(ProgIDExists(q("Word.Application")));
    EXPECT_FALSE(ProgIDExists(QString()));

    writeFile(dir.filePath(QStringLiteral("data/applications/sheets.desktop")),
              "[Desktop Entry]\nType=Application\nName=Sheets\nExec=sheets\n");
    // The section before [Default Applications] is skipped, and the first installed entry in the
    // list wins: sheets.desktop from XDG_DATA_HOME, even though it declares no MIME type.
    writeFile(dir.filePath(QStringLiteral("config/mimeapps.list")),
              "[Added Associations]\nx=y\n[Default Applications]\n" + xlsx.toUtf8() + "=gone.desktop;sheets.desktop\n");
    EXPECT_EQ(DefaultApplicationFor(xlsx), q("sheets.desktop"));
}

TEST(SystemUtils, RolesAndFontStyles)
{
    // Roles are split at commas without trimming. Empty text gives no roles, a lone comma gives
    // two empty ones, and the space before b stays.
    EXPECT_EQ(StrToArrayOfRoles(QString()), TArrayOfRoles{});
    EXPECT_EQ(StrToArrayOfRoles(q("clerk,,manager")), (TArrayOfRoles{q("clerk"), QString(), q("manager")}));
    EXPECT_EQ(StrToArrayOfRoles(q("a, b")), (TArrayOfRoles{q("a"), q(" b")}));
    EXPECT_EQ(StrToArrayOfRoles(q(",")), (TArrayOfRoles{QString(), QString()}));

    // The low four bits map to bold 1, italic 2, underline 4 and strike-out 8. So 5 gives bold and
    // underline, 10 gives italic and strike-out, and higher bits such as 0x100 are ignored.
    EXPECT_EQ(IntToFontStyles(0), TFontStyles());
    EXPECT_EQ(IntToFontStyles(5), TFontStyles(fsBold | fsUnderline));
    EXPECT_EQ(IntToFontStyles(0x10F), TFontStyles(fsBold | fsItalic | fsUnderline | fsStrikeOut));
    QFont f;
    ApplyFontStyles(f, IntToFontStyles(10));
    EXPECT_TRUE(f.italic() && f.strikeOut() && !f.bold() && !f.underline());
}

TEST(SystemUtils, RichTextLanguage)
{
    const struct {
        int id;
        const char* name;
    } ids[] = {{1058, "Ukrainian"}, {31748, "Chinese (Big5)"}, {2052, "English (US)"}, {1028, "English (US)"},
               {2068, "English (US)"}, {1059, "Russian"}, {20490, "Spanish"}, {2077, "Swedish"}, {1033, "English (US)"}};
    // Several ids give English (US), including 2052 and 1028, which LanguageIdOf returns for zh_CN
    // and zh_TW.
    for (const auto& c : ids)
        EXPECT_EQ(RichViewLanguageFor(c.id), q(c.name)) << c.id;
    EXPECT_EQ(LanguageIdOf(QLocale(q("de_CH"))), 2055);
    EXPECT_EQ(LanguageIdOf(QLocale(q("es_AR"))), 11274);
    EXPECT_EQ(LanguageIdOf(QLocale(q("zh_CN"))), 2052);
    // en_GB gets the same id as en_US.
    EXPECT_EQ(LanguageIdOf(QLocale(q("en_GB"))), 1033);
}

TEST(SystemUtils, LanguageIdentifierOfALocale)
{
    const struct {
        const char* locale;
        int id;
    } cases[] = {
        // the eight Russian-speaking pairs
        {"ru_RU", 1049}, {"uk_UA", 1058}, {"be_BY", 1059}, {"kk_KZ", 1087}, {"az_Cyrl_AZ", 2092},
        {"hy_AM", 1067}, {"ky_KG", 1088}, {"tg_TJ", 1064},
        // Russian elsewhere: Moldova's own identifier, any other territory the neutral language
        {"ru_MD", 2073}, {"ru_UA", 0x19}, {"ru_KZ", 0x19}, {"az_Latn_AZ", 1068},
        {"C", 1033}, {"en_US", 1033}, {"de_DE", 1031}, {"zh_TW", 1028}, {"sr_Latn_RS", 2074}, {"sr_Cyrl_RS", 3098},
    };
    // ru_UA and ru_KZ give 0x19, the neutral value with no sublanguage, while ru_MD gets its own
    // id; the C locale counts as 1033.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdOf(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;

    // every language a script constant names gives at least its primary language
    const struct {
        const char* locale;
        int primary;
    } primaries[] = {
        {"af_ZA", 0x36}, {"sq_AL", 0x1C}, {"ar_SA", 0x01}, {"eu_ES", 0x2D}, {"be_BY", 0x23}, {"bg_BG", 0x02},
        {"ca_ES", 0x03}, {"zh_CN", 0x04}, {"hr_HR", 0x1A}, {"cs_CZ", 0x05}, {"da_DK", 0x06}, {"nl_NL", 0x13},
        {"en_GB", 0x09}, {"et_EE", 0x25}, {"fo_FO", 0x38}, {"fa_IR", 0x29}, {"fi_FI", 0x0B}, {"fr_FR", 0x0C},
        {"de_AT", 0x07}, {"el_GR", 0x08}, {"he_IL", 0x0D}, {"hu_HU", 0x0E}, {"is_IS", 0x0F}, {"id_ID", 0x21},
        {"it_IT", 0x10}, {"ja_JP", 0x11}, {"ko_KR", 0x12}, {"lv_LV", 0x26}, {"lt_LT", 0x27}, {"nb_NO", 0x14},
        {"pl_PL", 0x15}, {"pt_BR", 0x16}, {"ro_RO", 0x18}, {"ru_BY", 0x19}, {"sr_RS", 0x1A}, {"sk_SK", 0x1B},
        {"sl_SI", 0x24}, {"es_ES", 0x0A}, {"sv_SE", 0x1D}, {"th_TH", 0x1E}, {"tr_TR", 0x1F}, {"uk_UA", 0x22},
        {"vi_VN", 0x2A},
    };
    // The low byte is the primary language, so a variant such as de_AT only needs to match 0x07;
    // hr_HR and sr_RS share 0x1A.
    for (const auto& c : primaries)
        EXPECT_EQ(LanguageIdOf(QLocale(QString::fromLatin1(c.locale))) & 0xFF, c.primary) << c.locale;
}

TEST(SystemUtils, HintSwitchesToTheControlsPageAndFindsForms)
{
    QWidget form;
    form.setObjectName(q("frmHintTest"));
    auto* tabs = new QTabWidget(&form);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, q("one"));
    tabs->addTab(second, q("two"));
    auto* edit = new QLineEdit(second);
    form.resize(300, 200);
    tabs->resize(300, 200);
    form.show();
    ASSERT_EQ(tabs->currentIndex(), 0);

    // The line edit sits on the second, hidden tab; ShowHint switches the tab widget to that page.
    ShowHint(edit, q("Fill this in"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Focus can be checked only when the window is active, which an offscreen platform may not
    // make it.
    EXPECT_TRUE(edit->hasFocus() || !form.isActiveWindow());
    // Beside the control, never over it.
    auto* hint = qobject_cast<QLabel*>(shownBalloon());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), q("Fill this in"));
    // The balloon's frame must not overlap the control's global rectangle.
    EXPECT_FALSE(hint->frameGeometry().intersects(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size())));
    // With no control, the hint shows as a tool tip at the given screen point.
    ShowHint(nullptr, q("At a point"), 10, 10, 500);
    EXPECT_EQ(QToolTip::text(), q("At a point"));
    QToolTip::hideText();

    // With this shell installed, ShowHint hands the text and the control's global rectangle to
    // showBalloonHint.
    struct Balloon : ShellServices {
        QWidget* main;
        QString text;
        QRect around;
        QWidget* mainWindow() override { return main; }
        void showBalloonHint(const QString& d, int, const QRect& r) override { text = d; around = r; }
    } shell;
    shell.main = &form;
    setShellServices(&shell);
    ShowHint(edit, q("Through the shell"));
    // Uninstalled before the checks so the stack-local shell is not left installed for later
    // tests.
    setShellServices(nullptr);
    EXPECT_EQ(shell.text, q("Through the shell"));
    EXPECT_EQ(shell.around, QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()));

    // Forms are found by their exact object name, with letter case significant.
    EXPECT_EQ(FindFormByName(q("frmHintTest")), &form);
    EXPECT_EQ(FindFormByName(q("frmhinttest")), nullptr);
}
