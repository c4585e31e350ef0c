// The container format against an independent writer and reader (Python's
// zlib): entries follow each other right after each stream's trailer; round
// trips; damage of every kind refused with its place; entry names that
// would leave the destination refused before anything is written.

#include "platform/archive/Archive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace kestro::archive;

namespace {

const QByteArray CodePage = "windows-1252";

QString script() { return QStringLiteral(KESTRO_TEST_DIR "/container.py"); }

// Runs the independent reader or writer. A run that times out after 60 seconds or exits non-zero
// adds a non-fatal failure and returns an empty string, so the caller's next checks fail on the
// missing output instead of the test stopping here.
QString runPython(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{script()} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folders first. The ASSERT only returns from this helper, so a failed open
    // does not stop the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray randomBytes(int n)
{
    // The fixed seed 42 makes every call give the same bytes, so expected data can be rebuilt by
    // calling again. The bytes barely compress, which makes a stream about as long as its data.
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.generate() & 0xFF);
    return b;
}

// Little-endian bytes of the value, for patching size fields and counts. For example, -2 becomes
// 0xFFFFFFFE and is written as FE FF FF FF.
QByteArray int32(qint32 v)
{
    const quint32 u = quint32(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    return QByteArray(b, 4);
}

struct Entry {
    QString name;
    QByteArray data;
};

// Reads every entry in order, each in full. Any ArchiveError from the reader reaches the caller.
QList<Entry> readAllEntries(const QString& path, const ArchiveLimits& limits = {})
{
    QList<Entry> out;
    ArchiveReader r(path, CodePage, limits);
    while (r.next())
        out << Entry{r.name(), r.readAll()};
    return out;
}

class ArchiveTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

const QList<Entry>& sampleEntries()
{
    // Built once and shared by the tests, which compare by index, so the order matters. The
    // entries cover an empty file, a one-byte file, a backslash path with a non-ASCII name, and
    // 100 KiB of random data.
    static const QList<Entry> entries = {
        {QStringLiteral("x.frmMain.Image1.png"), QByteArray("\x89PNG first entry")},
        {QStringLiteral("empty.txt"), QByteArray()},
        {QStringLiteral("one"), QByteArray("1")},
        {QStringLiteral("sub\\deeper\\caf\u00e9.bin"), randomBytes(100 * 1024)},
    };
    return entries;
}

} // namespace

TEST_F(ArchiveTest, ReadsWhatAnIndependentWriterWrote)
{
    // The archive path and code page come first, then a name and source file for each entry.
    QStringList args{path("py.dat"), QString::fromLatin1(CodePage)};
    int i = 0;
    for (const Entry& e : sampleEntries()) {
        const QString file = path(QStringLiteral("src/%1").arg(i++));
        writeFile(file, e.data);
        args << e.name << file;
    }
    runPython(QStringList{QStringLiteral("write")} + args);
    const QList<Entry> got = readAllEntries(path("py.dat"));
    ASSERT_EQ(got.size(), sampleEntries().size());
    for (int k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].name, sampleEntries()[k].name);
        EXPECT_EQ(got[k].data, sampleEntries()[k].data) << k;
    }
}

TEST_F(ArchiveTest, WritesWhatAnIndependentReaderReadsEntryAfterEntry)
{
    QStringList files, names;
    int i = 0;
    for (const Entry& e : sampleEntries()) {
        files << path(QStringLiteral("src/%1").arg(i++));
        writeFile(files.last(), e.data);
        names << e.name;
    }
    CompressFiles(files, names, path("ours.dat"), CodePage);
    QDir().mkpath(path("out"));
    // The reader fails unless each stream ends exactly where the next entry starts.
    const QStringList lines = runPython({QStringLiteral("read"), path("ours.dat"), QString::fromLatin1(CodePage), path("out")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), sampleEntries().size());
    for (int k = 0; k < lines.size(); ++k) {
        const QJsonObject o = QJsonDocument::fromJson(lines[k].toUtf8()).object();
        EXPECT_EQ(o.value("name").toString(), sampleEntries()[k].name);
        // The independent reader reports -1 as the size of an empty entry, so an empty entry
        // expects -1 rather than 0.
        EXPECT_EQ(o.value("size").toInt(), sampleEntries()[k].data.isEmpty() ? -1 : sampleEntries()[k].data.size());
        EXPECT_EQ(readFile(path(QStringLiteral("out/%1").arg(k))), sampleEntries()[k].data) << k;
    }
}

TEST_F(ArchiveTest, RoundTripUnpacksFoldersAndEmptyFiles)
{
    QStringList files, names;
    int i = 0;
    for (const Entry& e : sampleEntries()) {
        files << path(QStringLiteral("src/%1").arg(i++));
        writeFile(files.last(), e.data);
        names << e.name;
    }
    CompressFiles(files, names, path("a.dat"), CodePage);
    // QDir::Files leaves out the src folder, so any other file listed here would be a work file
    // left behind by the writer.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*")}, QDir::Files), QStringList{QStringLiteral("a.dat")})
        << "no work file is left beside the archive";
    DecompressFiles(path("a.dat"), path("new/dest"), CodePage);
    for (const Entry& e : sampleEntries()) {
        // Backslashes in entry names become folders under the destination.
        const QString target = path("new/dest/") + QString(e.name).replace(u'\\', u'/');
        ASSERT_TRUE(QFileInfo::exists(target)) << target.toStdString();
        EXPECT_EQ(readFile(target), e.data);
        EXPECT_FALSE(QFileInfo(target).isExecutable());
    }
}

TEST_F(ArchiveTest, WriterRefusesBeforeWritingAnything)
{
    writeFile(path("a.txt"), "a");
    writeFile(path("old.dat"), "old archive");
    // an empty list creates nothing
    CompressFiles({}, {}, path("none.dat"), CodePage);
    EXPECT_FALSE(QFileInfo::exists(path("none.dat")));
    const struct {
        QStringList files, names;
    } refused[] = {
        {{path("a.txt")}, {QStringLiteral("\u4e2d.txt")}}, // not in the code page
        {{path("a.txt"), path("a.txt")}, {QStringLiteral("a")}}, // a name missing
        {{path("a.txt"), path("missing.txt")}, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const auto& r : refused) {
        EXPECT_THROW(CompressFiles(r.files, r.names, path("old.dat"), CodePage), ArchiveError);
        // Each refused call must throw before it touches the existing archive at the same path.
        EXPECT_EQ(readFile(path("old.dat")), QByteArray("old archive")) << "the old archive stays whole";
    }
}

TEST_F(ArchiveTest, DamageIsToldWithEntryAndOffsetAndEarlierEntriesStay)
{
    writeFile(path("a"), "first entry data");
    writeFile(path("b"), randomBytes(5000));
    CompressFiles({path("a"), path("b")}, {QStringLiteral("first"), QStringLiteral("second")}, path("good.dat"), CodePage);
    const QByteArray good = readFile(path("good.dat"));
    // The offsets below assume the 4-byte size S follows right after the six bytes of the name
    // "second". The flipped byte is 20 bytes past that size field.
    const int secondAt = good.indexOf("second");
    ASSERT_GT(secondAt, 0);

    QByteArray flipped = good;
    flipped[secondAt + 6 + 4 + 20] = char(flipped[secondAt + 6 + 4 + 20] ^ 0x5A);
    QByteArray wrongSize = good;
    // The real size is 5000, so a declared 4999 lets inflation overrun S by one byte.
    wrongSize.replace(secondAt + 6, 4, int32(4999));
    QByteArray badSize = good;
    badSize.replace(secondAt + 6, 4, int32(-2));
    QByteArray tooLarge = good;
    tooLarge.replace(secondAt + 6, 4, int32(0x7FFFFFFF));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() - 10)},
        {"bit flipped", flipped},
        {"inflates to more than S", wrongSize},
        {"S below -1", badSize},
        {"S above the limit", tooLarge},
        {"truncated in the header", good.left(secondAt + 3)},
    };
    // In every case the first entry comes back whole before the error. The message names the file,
    // the entry or "(header)", and a byte offset. DecompressFiles must then refuse without writing
    // even the good first entry, and because nothing is written, the reused "out" folder stays
    // absent.
    for (const auto& c : cases) {
        writeFile(path("bad.dat"), c.bytes);
        QList<Entry> got;
        try {
            ArchiveReader r(path("bad.dat"), CodePage);
            while (r.next())
                got << Entry{r.name(), r.readAll()};
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ArchiveError& e) {
            EXPECT_TRUE(e.message().contains(path("bad.dat"))) << c.what;
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"second\"")) || e.message().contains(QStringLiteral("(header)")))
                << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("byte "))) << c.what;
        }
        // An ASSERT here ends the whole test at the first failing case.
        ASSERT_EQ(got.size(), 1) << c.what;
        EXPECT_EQ(got[0].data, QByteArray("first entry data")) << c.what;
        EXPECT_THROW(DecompressFiles(path("bad.dat"), path("out"), CodePage), ArchiveError) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("out/first"))) << c.what << ": damage writes nothing";
    }
}

TEST_F(ArchiveTest, NoEntriesForZeroOrNegativeCounts)
{
    // An archive holding only a count of zero or less reads as having no entries.
    for (qint32 n : {0, -1, -100}) {
        writeFile(path("n.dat"), int32(n));
        EXPECT_TRUE(readAllEntries(path("n.dat")).isEmpty()) << n;
    }
}

TEST_F(ArchiveTest, UnsafeNamesRefuseTheWholeArchive)
{
    writeFile(path("a"), "x");
    const QStringList unsafe = {QStringLiteral("..\\evil.txt"), QStringLiteral("sub\\..\\..\\evil.txt"),
                                QStringLiteral("\\abs.txt"), QStringLiteral("/abs.txt"), QStringLiteral("C:\\win.txt"),
                                QStringLiteral("c:evil.txt"), QStringLiteral("folder\\")};
    for (const QString& name : unsafe) {
        // The safe "fine.txt" comes first, so finding it unwritten shows that the whole archive is
        // refused before anything is written. t.dat is overwritten on each pass.
        CompressFiles({path("a"), path("a")}, {QStringLiteral("fine.txt"), name}, path("t.dat"), CodePage);
        EXPECT_THROW(DecompressFiles(path("t.dat"), path("dest"), CodePage), ArchiveError) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("dest/fine.txt"))) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("evil.txt")));
    }
    // "." segments are dropped and backslashes become slashes. Dots inside a name, as in "a..b",
    // are not a parent step and are kept.
    EXPECT_EQ(SafeEntryPath(QStringLiteral("a\\.\\b\\c.txt")), QStringLiteral("a/b/c.txt"));
    EXPECT_EQ(SafeEntryPath(QStringLiteral("a..b.txt")), QStringLiteral("a..b.txt"));
}

TEST_F(ArchiveTest, AFolderLinkMayNotLeadOutOfTheDestination)
{
    writeFile(path("a"), "x");
    QDir().mkpath(path("dest"));
    QDir().mkpath(path("elsewhere"));
    // dest/link is a link to a folder outside dest. An entry under it would land in elsewhere
    // unless the link is resolved.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("dest/link")));
    CompressFiles({path("a")}, {QStringLiteral("link\\escaped.txt")}, path("t.dat"), CodePage);
    EXPECT_THROW(DecompressFiles(path("t.dat"), path("dest"), CodePage), ArchiveError);
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere/escaped.txt")));
}

TEST_F(ArchiveTest, BoundsCountTheBytesReallyInflated)
{
    writeFile(path("k"), QByteArray(1000, 'k'));
    writeFile(path("grace"), QByteArray(1 << 20, '\0'));
    writeFile(path("flat"), QByteArray(RatioGrace + (1 << 20), '\0'));
    const struct {
        const char* what;
        QStringList files;
        // The limits are given in order: the per-entry limit, the total limit, and the ratio; a
        // ratio of 0 sets no ratio bound.
        ArchiveLimits limits;
        int read;            // entries read before the refusal; -1: all read
        const char* reason;
    } cases[] = {
        {"total", {"k", "k", "k"}, {DefaultEntryLimit, 2500, 0}, 2, "in all"},
        {"total exactly met", {"k", "k"}, {DefaultEntryLimit, 2000, 0}, -1, ""},
        {"ratio past the grace", {"k", "flat"}, {DefaultEntryLimit, DefaultTotalLimit, 100}, 1, "times its compressed size"},
        {"ratio within the grace", {"grace"}, {DefaultEntryLimit, DefaultTotalLimit, 100}, -1, ""},
        {"no ratio bound", {"flat"}, {DefaultEntryLimit, DefaultTotalLimit, 0}, -1, ""},
    };
    for (const auto& c : cases) {
        QStringList files, names;
        for (int i = 0; i < c.files.size(); ++i) {
            files << path(c.files[i]);
            names << QStringLiteral("e%1").arg(i);
        }
        CompressFiles(files, names, path("b.dat"), CodePage);
        int read = 0;
        try {
            ArchiveReader r(path("b.dat"), CodePage, c.limits);
            while (r.next()) {
                r.readAll();
                ++read;
            }
            EXPECT_EQ(c.read, -1) << c.what << ": no error";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(read, c.read) << c.what;
            // The entry named is the one at index c.read, the first entry not read in full.
            EXPECT_TRUE(e.message().contains(QStringLiteral("damaged at entry \"e%1\"").arg(c.read))) << c.what << ": "
                                                                                              << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << c.what << ": " << e.message().toStdString();
        }
        // Refused cases must also stop DecompressFiles under the same limits, with not even e0
        // written.
        if (c.read >= 0) {
            EXPECT_THROW(DecompressFiles(path("b.dat"), path("out"), CodePage, c.limits), ArchiveError) << c.what;
            EXPECT_FALSE(QFileInfo::exists(path("out/e0"))) << c.what;
        }
    }
}
