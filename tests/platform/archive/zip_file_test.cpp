// ZipFile's life cycle, read back with `unzip -Z1`: changes reach the file
// only at close, a failed close leaves the old archive whole and the object
// reusable, destroying an open archive discards its changes.

#include "platform/archive/Zip.h"
#include "platform/lazy/LazyLibrary.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace kestro::archive;

namespace {

class ZipFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("a.txt", "alpha");
        write("b.txt", "bravo");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The entry names, one a line, or "" when unzip cannot read the file.
    static QString names(const QString& zip)
    {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    }
    QTemporaryDir dir;
};

TEST_F(ZipFileTest, ChangesReachTheFileAtCloseAndOnlyThen)
{
    const QString zip = path("x.zip");
    {
        ZipFile z;
        z.open(zip, ZipFile::Mode::Write);
        z.add(path("a.txt"), "a.txt");
        EXPECT_FALSE(QFileInfo::exists(zip));
    }
    EXPECT_FALSE(QFileInfo::exists(zip));   // destroyed while open: discarded

    ZipFile z;
    z.open(zip, ZipFile::Mode::Write);
    z.add(path("a.txt"), "a.txt");
    z.open(zip, ZipFile::Mode::ReadWrite);   // opening again closes the first
    z.add(path("b.txt"), "dir/b.txt");
    z.close();
    z.close();
    EXPECT_EQ(names(zip), "a.txt\ndir/b.txt");
}

TEST_F(ZipFileTest, AFailedCloseKeepsTheOldArchiveAndTheObjectReusable)
{
    const QString zip = path("x.zip");
    ZipFile z;
    z.open(zip, ZipFile::Mode::Write);
    z.add(path("a.txt"), "a.txt");
    z.close();

    z.open(zip, ZipFile::Mode::ReadWrite);
    z.add(path("b.txt"), "b.txt");
    ASSERT_TRUE(QFile::remove(path("b.txt")));   // gone before the archive is written
    EXPECT_THROW(z.close(), ArchiveError);
    EXPECT_FALSE(z.isOpen());
    EXPECT_EQ(names(zip), "a.txt");

    EXPECT_THROW(z.add(path("a.txt"), "again.txt"), ArchiveError);   // not open
    z.open(zip, ZipFile::Mode::ReadWrite);
    z.add(path("a.txt"), "again.txt");
    z.close();
    EXPECT_EQ(names(zip), "a.txt\nagain.txt");
    EXPECT_TRUE(IsZipFile(zip));
    EXPECT_FALSE(IsZipFile(path("a.txt")));
}

// libzip is opened by the first archive, not at start-up: without it every
// way in fails with the reason and writes nothing, and works once it is back.
TEST_F(ZipFileTest, WithoutTheZipLibraryEveryWayInFailsWithTheReason)
{
    const QString zip = path("x.zip");
    CompressZipFile(path("a.txt"), "a.txt", zip);
    const QString made = path("made.zip");
    const QString unpacked = path("out");
    const struct {
        const char* name;
        std::function<void()> call;
    } ways[] = {
        {"open", [&] { ZipFile z; z.open(made, ZipFile::Mode::Write); }},
        {"compress", [&] { CompressZipFile(path("b.txt"), "b.txt", made); }},
        {"extract", [&] { ExtractZipFile(zip, unpacked); }},
        {"check", [&] { IsZipFile(zip); }},
    };
    // one is not there at all, the other is a real library without the functions
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        kestro::LazyLibrary::setSonameForTests("zip", soname);
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(soname) + " " + way.name);
            try {
                way.call();
                ADD_FAILURE() << "no error";
            } catch (const ArchiveError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("ZIP archives need the ZIP library: ") + QString::fromLatin1(soname)))
                    << e.what();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(made));
        EXPECT_FALSE(QFileInfo::exists(unpacked));
    }
    kestro::LazyLibrary::setSonameForTests("zip", {});
    EXPECT_TRUE(IsZipFile(zip));
    ExtractZipFile(zip, unpacked);
    EXPECT_TRUE(QFileInfo::exists(unpacked + "/a.txt"));
    CompressZipFile(path("b.txt"), "b.txt", made);
    EXPECT_EQ(names(made), "b.txt");
}

} // namespace

