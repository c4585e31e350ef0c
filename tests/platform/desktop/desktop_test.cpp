// The desktop hand-over: the opener gets the path as one argument, launchers
// are recognised, and the private folder is only used while it is private.

#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

using kestro::Desktop;

namespace {

// Each test runs against a fake xdg-open placed first on PATH, with TMPDIR moved into the test's
// temporary folder. SetUp saves both variables and TearDown restores them, so tests that narrow
// PATH leave nothing behind.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        log = dir.filePath(QStringLiteral("opened.log"));
        // One line per argument, so a name with blanks shows whether it came as one.
        writeFile(dir.filePath(QStringLiteral("bin/xdg-open")),
                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> '%1'; done\n").arg(log).toUtf8());
        // Owner read, write and execute: without the execute bit the script found on PATH could
        // not be run.
        QFile::setPermissions(dir.filePath(QStringLiteral("bin/xdg-open")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepending the bin folder makes the fake opener shadow any installed xdg-open.
        qputenv("PATH", (dir.filePath(QStringLiteral("bin")) + u':').toUtf8() + savedPath);
        // TMPDIR is where tempFolder must create its private folder, as
        // TempFolderIsPrivateAndRefusedWhenNot checks.
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qputenv("TMPDIR", savedTmp);
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Polls the log up to 200 times, 25 ms apart (about 5 s), until it has at least the given
    // number of newline-ended lines. On timeout it returns an empty string, so the caller's
    // comparison fails.
    QString opened(int lines)
    {
        // The opener runs detached: wait for its lines.
        for (int i = 0; i < 200; ++i) {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(f.readAll());
                if (text.count(u'\n') >= lines)
                    return text;
            }
            QThread::msleep(25);
        }
        return {};
    }

    QTemporaryDir dir;
    QString log;
    QByteArray savedPath, savedTmp;
};

TEST_F(DesktopTest, OpenPassesThePathAsOneArgument)
{
    // Blanks, a semicolon and $() in the name would split or run if a shell saw them; one
    // bracketed log line shows the path arrived as a single argument.
    const QString name = dir.filePath(QStringLiteral("a b; rm -rf x $(id).pdf"));
    ASSERT_TRUE(Desktop::open(name));
    EXPECT_EQ(opened(1), u'[' + name + QStringLiteral("]\n"));
}

TEST_F(DesktopTest, OpenUrlGivesLocalFilesAsPaths)
{
    // A local file URL reaches the opener as a plain path, while a web URL keeps its URL form with
    // the blank percent-encoded.
    ASSERT_TRUE(Desktop::openUrl(QUrl::fromLocalFile(QStringLiteral("/srv/x y.txt"))));
    ASSERT_TRUE(Desktop::openUrl(QUrl(QStringLiteral("https://example.org/a?b=c d"))));
    // Two detached openers: their lines may come in either order.
    QStringList lines = opened(2).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("[/srv/x y.txt]"), QStringLiteral("[https://example.org/a?b=c%20d]")}));
    EXPECT_FALSE(Desktop::open(QString()));
}

TEST_F(DesktopTest, NoOpenerAnswersFalse)
{
    // PATH now holds only the tmp folder, which has no opener, so open finds nothing to run.
    qputenv("PATH", dir.filePath(QStringLiteral("tmp")).toUtf8());
    EXPECT_FALSE(Desktop::open(QStringLiteral("/srv/a.pdf")));
}

// A document nobody could open is not lost from sight: one box names where
// it lies. The opener's exit code tells: 0 opened, anything else did not.
TEST_F(DesktopTest, OpenDocumentTellsWhereTheFileIsWhenNoProgramTakesIt)
{
    const QString boxes = dir.filePath(QStringLiteral("ui.jsonl"));
    const QString file = dir.filePath(QStringLiteral("Invoice.pdf"));
    auto boxText = [&] {
        QFile f(boxes);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // opener is the script's last line, which sets its exit code, and nullptr means no xdg-open
    // exists at all; told is whether a box must name the file.
    struct Case { const char* opener; bool told; };
    for (const Case c : {Case{"exit 0", false}, Case{"exit 3", true}, Case{"exit 4", true}, Case{nullptr, true}}) {
        QFile::remove(boxes);
        // Pointing the box log at a freshly removed file each round keeps one case's message from
        // satisfying the next.
        kestro::Ui::setLogForTests(boxes, {});
        if (c.opener) {
            writeFile(dir.filePath(QStringLiteral("bin/xdg-open")),
                      QStringLiteral("#!/bin/sh\necho \"[$1]\" >> '%1'\n%2\n").arg(log, QLatin1String(c.opener)).toUtf8());
        } else {
            QFile::remove(dir.filePath(QStringLiteral("bin/xdg-open")));
            // The bin folder no longer holds the opener, and PATH is cut down to it so no
            // installed one is found.
            qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8());
        }
        QFile::remove(log);
        Desktop::openDocument(file);
        if (c.opener)
            EXPECT_EQ(opened(1), u'[' + file + QStringLiteral("]\n")) << c.opener;
        // the opener's answer arrives through the event loop
        EXPECT_EQ(QTest::qWaitFor([&] { return boxText().contains(u"saved at"); }, c.told ? 5000 : 1000), c.told) << (c.opener ? c.opener : "no opener");
        if (c.told)
            EXPECT_TRUE(boxText().contains(file)) << boxText().toStdString();
    }
    kestro::Ui::setLogForTests(QString(), {});
}

TEST_F(DesktopTest, LaunchablesByContentAndName)
{
    struct Case { const char* name; QByteArray bytes; bool launchable; };
    // A program header counts whatever the name says, as with the #! script called notes.txt or
    // the ELF file with no extension. Launcher extensions such as .sh, .desktop, .AppImage and
    // .jar count even with plain or no content. An empty file with no extension does not count.
    const Case cases[] = {
        {"report.pdf", "%PDF-1.4", false},
        {"notes.txt", "#!/bin/sh\necho", true},
        {"tool", QByteArray("\x7f" "ELF\x02\x01", 6), true},
        {"picture.PNG", "\x89PNG", false},
        {"setup.EXE", "MZ", true},
        {"run.sh", "echo", true},
        {"app.desktop", "[Desktop Entry]", true},
        {"x.AppImage", "", true},
        {"a.jar", "PK", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        EXPECT_EQ(Desktop::isLaunchable(path), c.launchable) << c.name;
    }
}

TEST_F(DesktopTest, TempFolderIsPrivateAndRefusedWhenNot)
{
    // The first call creates a folder under the fake TMPDIR with mode exactly 0700, and a second
    // call returns the same path rather than a new one.
    const QString folder = Desktop::tempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(dir.filePath(QStringLiteral("tmp"))));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Desktop::tempFolder(), folder);

    // Loosening the folder to 0755 makes tempFolder and tempFilePath answer empty; the mode is set
    // back before the folder is removed for the link check.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_TRUE(Desktop::tempFolder().isEmpty());
    EXPECT_TRUE(Desktop::tempFilePath(QStringLiteral("a.pdf")).isEmpty());
    chmod(QFile::encodeName(folder).constData(), 0700);

    // A symbolic link in its place is not our folder either.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("bin")), folder));
    EXPECT_TRUE(Desktop::tempFolder().isEmpty());
}

TEST_F(DesktopTest, TempFilePathKeepsOnlyThePlainName)
{
    const QString folder = Desktop::tempFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct Case { const char* given; const char* expected; };
    const Case cases[] = {
        {"a.pdf", "a.pdf"},
        {"C:\\docs\\b.doc", "b.doc"},
        {"../../etc/passwd", "passwd"},
        {"sub/..", ""},
        {"dir\\", ""},
        {"", ""},
        {".", ""},
    };
    for (const Case& c : cases) {
        const QString expected = *c.expected ? QDir(folder).filePath(QString::fromUtf8(c.expected)) : QString();
        EXPECT_EQ(Desktop::tempFilePath(QString::fromUtf8(c.given)), expected) << c.given;
    }
}

} // namespace
