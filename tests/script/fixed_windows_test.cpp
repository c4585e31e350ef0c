// The shell's own windows as a script and the code meet them at start,
// before any of them was shown: found by name, through Screen and by
// title, with the controls they hold.

#include "HostFixture.h"

#include "shell/OptionsKestro.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

using namespace kestro;
using namespace kestro::test;

// The script names each control a window holds: a name the window has not
// made yet does not compile.
TEST(FixedWindows, ScriptFindsTheControlsOfANeverShownWindow)
{
    ScriptProject p;
    p.write("forms.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                         "  <frmMain Caption=\"Test\" Width=\"400\" Height=\"300\" ScriptEnabled=\"True\"/>\n"
                         "</main>\n");
    p.script(QStringLiteral(
        "var L: TStringList; i: Integer;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  L.Add(BoolToStr(Assigned(frmOptionsKestro.rbAppFolder) and Assigned(frmMySQLLogin.edServer), True));\n"
        "  for i := 0 to Screen.FormCount - 1 do L.Add(Screen.Forms[i].Name);\n"
        "  L.Add(BoolToStr(FindWindow('', 'Options') <> 0, True));\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    EXPECT_EQ(p.output(), "True\n"
                          "frmMain\nfrmOptionsKestro\nfrmMySQLLogin\n"
                          "True");
    auto* options = qobject_cast<TfrmOptionsKestro*>(s.mainWindow()->fixedWindow(FixedWindow::frmOptionsKestro));
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->isVisible());
}

TEST(FixedWindows, MembersReadBeforeTheFirstShowAreTheShownOnes)
{
    ScriptProject p;
    p.write("forms.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                         "  <frmMain Caption=\"Test\" Width=\"400\" Height=\"300\"/>\n"
                         "</main>\n");
    Startup& s = p.start();
    auto* options = qobject_cast<TfrmOptionsKestro*>(s.mainWindow()->fixedWindow(FixedWindow::frmOptionsKestro));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->objectName(), QStringLiteral("frmOptionsKestro"));
    // read through the class before the window was ever shown
    ASSERT_NE(options->rbAppFolder(), nullptr);
    EXPECT_EQ(options->PageControl1()->tabText(0), QStringLiteral("Database location"));
    EXPECT_EQ(options->rbAppFolder()->window(), options);
}
