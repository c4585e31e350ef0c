/*
 * Checks the process-wide shell hook. setShellServices installs an implementation and
 * shellServices() forwards every call to it, while installing nullptr leaves a built-in fallback
 * that answers each shown call without any window. A recording subclass confirms the order of the
 * forwarded calls and that by-reference arguments are written back. A last case checks the global
 * values before any connection exists.
 */
#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/ShellServices.h"

#include <gtest/gtest.h>

using namespace kestro;

namespace {
// Logs each call by name so the order of forwarded calls can be compared; mayAct answers false,
// the opposite of the fallback.
struct RecordingShell : ShellServices {
    QStringList calls;
    bool mayAct() override
    {
        calls << QStringLiteral("mayAct");
        return false;
    }
    bool runFileDialog(FileDialogKind, QString& name, const QString& dir, const QString&) override
    {
        calls << QStringLiteral("dialog %1 %2").arg(name, dir);
        name = QStringLiteral("chosen.txt");   // a var argument written back
        return true;
    }
};
}

TEST(ShellServices, NullImplementationAnswersWithoutAShell)
{
    setShellServices(nullptr);
    EXPECT_EQ(shellServices().mainWindow(), nullptr);
    QString name = QStringLiteral("x.txt");
    EXPECT_FALSE(shellServices().runFileDialog(FileDialogKind::OpenDialog, name, {}, {}));
    EXPECT_EQ(name, QStringLiteral("x.txt"));
    EXPECT_TRUE(shellServices().imageList(ImageListKind::ImageListButtonIcons).isEmpty());
    EXPECT_TRUE(shellServices().mayAct());   // no login to wait for
}

TEST(ShellServices, InstalledShellReceivesCallsAndVarArgumentsComeBack)
{
    RecordingShell shell;
    setShellServices(&shell);
    EXPECT_FALSE(shellServices().mayAct());
    QString name = QStringLiteral("orders.csv");
    EXPECT_TRUE(shellServices().runFileDialog(FileDialogKind::SaveDialog, name, QStringLiteral("/tmp"), {}));
    // Uninstalled while the local shell is still alive; afterwards shellServices() no longer
    // refers to it, as the last check confirms.
    setShellServices(nullptr);
    EXPECT_EQ(shell.calls, QStringList({QStringLiteral("mayAct"), QStringLiteral("dialog orders.csv /tmp")}));
    EXPECT_EQ(name, QStringLiteral("chosen.txt"));
    EXPECT_EQ(&shellServices() == &shell, false);
}

TEST(Globals, StartValuesBeforeStartUp)
{
    EXPECT_FALSE(IsMySQL);
    EXPECT_EQ(currentDialect().identifierQuote(), QStringLiteral("\""));
    EXPECT_EQ(currentConnection(), nullptr);
    EXPECT_FALSE(CurrentUser().rolesApply());
}
