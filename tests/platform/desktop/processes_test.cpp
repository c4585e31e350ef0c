// Ending processes by the name of their executable.

#include "platform/desktop/Processes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using kestro::KillTask;

TEST(Processes, KillTaskEndsProcessesByNameIgnoringAsciiCase)
{
    QTemporaryDir dir;
    // Copying /bin/sleep under a distinctive name lets KillTask aim at just these two processes.
    const QString exe = dir.filePath(QStringLiteral("KestroNap7f3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
    QProcess a, b;
    a.start(exe, {QStringLiteral("30")});
    b.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    // A longer name does not match and answers 0. The same name in other capitals ends both
    // processes and answers 1, and both then finish with a crash exit. A repeat finds nothing left
    // and answers 0.
    EXPECT_EQ(KillTask(QStringLiteral("kestronap7f3x")), 0);
    EXPECT_EQ(KillTask(QStringLiteral("KESTRONAP7F3")), 1);
    EXPECT_TRUE(a.waitForFinished(5000));
    EXPECT_TRUE(b.waitForFinished(5000));
    EXPECT_EQ(a.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(KillTask(QStringLiteral("KestroNap7f3")), 0);
}
