// The desktop's default programs, read from the XDG files of a private
// configuration and data folder.

#include "platform/desktop/DesktopPrograms.h"

#include "database/test_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kestro;
using kestro::test::EnvVar;
using kestro::test::writeFile;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(DesktopPrograms, SpreadsheetIdsFollowTheDesktopDefault)
{
    // All four XDG variables point into the temporary folder, so only the files this test writes
    // decide the answers, not the host's own settings.
    QTemporaryDir dir;
    EnvVar config("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    EnvVar configDirs("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("etc"))));
    EnvVar data("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    EnvVar dataDirs("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("share"))));
    const QString xlsx = q("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

    // With no mimeapps.list and no desktop entries yet, the spreadsheet id is not found.
    EXPECT_FALSE(ProgIDExists(q("Excel.Application")));
    // A default that names a program which is not installed does not count.
    writeFile(dir.filePath(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\n" + xlsx.toUtf8() + "=gone.desktop;\n");
    EXPECT_FALSE(ProgIDExists(q("Excel.Application")));

    // Once an installed entry declares the sheet type, it becomes the default even though
    // mimeapps.list still names the missing gone.desktop. Both spreadsheet ids then answer true,
    // while a word-processing id and an empty id stay false.
    writeFile(dir.filePath(QStringLiteral("share/applications/calc.desktop")),
              "[Desktop Entry]\nType=Application\nName=Calc\nExec=calc %f\nMimeType=text/csv;" + xlsx.toUtf8() + ";\n");
    EXPECT_EQ(DefaultApplicationFor(xlsx), q("calc.desktop"));
    EXPECT_TRUE(ProgIDExists(q("Excel.Application")));
    EXPECT_TRUE(ProgIDExists(q("com.sun.star.ServiceManager")));
    EXPECT_FALSE(ProgIDExists(q("Word.Application")));
    EXPECT_FALSE(ProgIDExists(QString()));

    writeFile(dir.filePath(QStringLiteral("data/applications/sheets.desktop")),
              "[Desktop Entry]\nType=Application\nName=Sheets\nExec=sheets\n");
    // Here gone.desktop is skipped, and sheets.desktop, the next listed entry, wins over
    // calc.desktop even though it declares no MIME type. The [Added Associations] group before it
    // does not disturb the lookup.
    writeFile(dir.filePath(QStringLiteral("config/mimeapps.list")),
              "[Added Associations]\nx=y\n[Default Applications]\n" + xlsx.toUtf8() + "=gone.desktop;sheets.desktop\n");
    EXPECT_EQ(DefaultApplicationFor(xlsx), q("sheets.desktop"));
}
