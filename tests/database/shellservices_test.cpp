#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/ShellServices.h"

#include <gtest/gtest.h>

using namespace kestro;

namespace {
struct RecordingShell : ShellServices {
    QStringList calls;
    void FillDictionaries(const QString& t, int id) override { calls << QStringLiteral("Fill %1 %2").arg(t).arg(id); }
    void handleEvent(const char* h, QObject*, VariantArray& args) override
    {
        calls << QString::fromLatin1(h);
        if (!args.isEmpty())
            args[0] = Variant(true);   // a var argument written back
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
    shellServices().FillDictionaries(QString(), -1);   // nothing to refill, no crash
}

TEST(ShellServices, InstalledShellReceivesCallsAndVarArgumentsComeBack)
{
    RecordingShell shell;
    setShellServices(&shell);
    shellServices().FillDictionaries(QStringLiteral("orders"), 7);
    VariantArray args{Variant(false)};
    shellServices().handleEvent("OnGridEditAccept", nullptr, args);
    setShellServices(nullptr);
    EXPECT_EQ(shell.calls, QStringList({QStringLiteral("Fill orders 7"), QStringLiteral("OnGridEditAccept")}));
    EXPECT_TRUE(args[0].toBool());
    EXPECT_EQ(&shellServices() == &shell, false);
}

TEST(Globals, StartValuesBeforeStartUp)
{
    EXPECT_FALSE(IsMySQL);
    EXPECT_EQ(IdentifierQuote, QStringLiteral("\""));
    EXPECT_EQ(currentConnection(), nullptr);
    EXPECT_FALSE(CurrentUser().rolesApply());
}
