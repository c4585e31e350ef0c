// ZipFile's life cycle, read back with `unzip -Z1`: changes reach the file
// only at close, a failed close leaves the old archive whole and the object
// reusable, destroying an open archive discards its changes.

#include "platform/archive/Zip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace
