/*
 * Tests how loadFormsXml turns a forms file into windows: the first element sets up the given main
 * TAForm, and each later element becomes a new TAForm with no parent that stays hidden. Tests load
 * either shared fixtures or small TempForms documents written inline, then compare property texts
 * with compareProps and propText. Project settings read from the main element land in globals and
 * in CurrentUser. So resetProjectGlobals runs before and after each test and before every case of
 * a loop, keeping one load's settings out of the next check.
 */
#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/FormsLoader.h"

#include "controls/TAForm.h"
#include "database/CurrentUser.h"
#include "database/Globals.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::loader;

namespace {

void resetProjectGlobals()
{
    // The chained assignment sets all four flags to false in one statement.
    ScriptEnabled = MySQLDisableConnectDialog = MySQLRunScriptBeforeConnect = SQLiteRunScriptBeforeConnect = false;
    CurrentUser() = TUserState();
}

class Forms : public testing::Test {
protected:
    void SetUp() override
    {
        resetProjectGlobals();
        // A name set before loading, so the first test can see that loading replaces it with the
        // element's name.
        main.setObjectName("frmMainKestro");
    }
    void TearDown() override
    {
        // Forms after the first are made by the loader and freed here; the first is main, a member
        // of the fixture.
        qDeleteAll(result.forms.mid(1));
        resetProjectGlobals();
    }
    void load(const QString& file)
    {
        result = loadFormsXml(&main, file);
        ASSERT_TRUE(result.ok) << qPrintable(result.error.text());
    }

    TAForm main;
    LoadResult result;
};

TEST_F(Forms, FirstElementIsTheMainWindowLaterOnesNewForms)
{
    load(fixture("forms.xml"));
    ASSERT_EQ(result.forms.size(), 3);
    EXPECT_EQ(result.forms[0], &main);
    EXPECT_EQ(main.objectName(), "frmFirst"); // the main window takes the element's name
    for (QWidget* f : result.forms.mid(1)) {
        EXPECT_STREQ(f->metaObject()->className(), "TAForm");
        EXPECT_EQ(f->parent(), nullptr);
        EXPECT_FALSE(f->isVisible()); // the loader shows no form
    }
    EXPECT_EQ(result.forms[1]->objectName(), "frmSecond");
    // An empty first field addresses the form itself; otherwise it names a control on that form,
    // as edt does for the third form.
    const QStringList diffs = compareProps(&main, {
        {"", "Caption", "Main"}, {"", "ClientWidth", "800"}, {"", "ClientHeight", "600"},
        {"", "dbOnShow", "MainShow"}, {"", "KeyPreview", "True"}, {"", "ShowOnTaskbar", "True"},
        {"", "MinimizeToTray", "False"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
    const QStringList second = compareProps(result.forms[1], {
        {"", "Caption", "Second"}, {"", "ClientWidth", "640"}, {"", "ClientHeight", "480"},
        {"", "dbOnClose", "SecondClose"}, {"", "ShowOnTaskbar", "False"},
    });
    EXPECT_TRUE(second.isEmpty()) << qPrintable(second.join(u'\n'));
    const QStringList third = compareProps(result.forms[2], {
        {"", "ClientWidth", "300"}, {"", "ClientHeight", "480"}, {"", "MinimizeToTray", "True"},
        {"edt", "Name", "edt"},
    });
    EXPECT_TRUE(third.isEmpty()) << qPrintable(third.join(u'\n'));
    // Control names are unique per form, not per project.
    EXPECT_TRUE(control(&main, "edt"));
    EXPECT_TRUE(control(result.forms[2], "edt"));
}

TEST_F(Forms, ProjectSettingsOfTheMainWindow)
{
    load(fixture("forms.xml"));
    EXPECT_TRUE(ScriptEnabled);
    EXPECT_TRUE(MySQLDisableConnectDialog);
    EXPECT_FALSE(MySQLRunScriptBeforeConnect);
    EXPECT_TRUE(SQLiteRunScriptBeforeConnect);
    EXPECT_FALSE(CurrentUser().Enabled); // "true" is not exactly "True"
    EXPECT_TRUE(CurrentUser().AllowEmptyPassword);
    EXPECT_EQ(CurrentUser().MethodInputUsername, TMethodInputUsername::miuTextField);
}

TEST_F(Forms, DirectivesNeedScripts)
{
    // Directives take effect only when ScriptEnabled reads as true ("1" and "True" do, "yes" does
    // not); each directive must match in case, so {$mysql ...} sets nothing, while text around
    // directives, such as x and y, does not stop them being found.
    struct Case {
        const char* attributes;
        bool script, disableDialog, mysqlBefore, sqliteBefore;
    } cases[] = {
        {"Directives=\"{$MySQL disable_connectdialog}{$MySQL run_script_before_connect}{$SQLite "
         "run_script_before_connect}\"",
         false, false, false, false},
        {"ScriptEnabled=\"1\" Directives=\"x{$MySQL run_script_before_connect}y{$SQLite run_script_before_connect}\"",
         true, false, true, true},
        {"ScriptEnabled=\"True\" Directives=\"{$mysql disable_connectdialog}\"", true, false, false, false},
        {"ScriptEnabled=\"yes\" Directives=\"{$MySQL disable_connectdialog}\"", false, false, false, false},
    };
    for (const Case& c : cases) {
        resetProjectGlobals();
        TempForms forms("<main><frmMain " + QByteArray(c.attributes) + "/></main>");
        TAForm form;
        const LoadResult r = loadFormsXml(&form, forms.path());
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        EXPECT_EQ(ScriptEnabled, c.script) << c.attributes;
        EXPECT_EQ(MySQLDisableConnectDialog, c.disableDialog) << c.attributes;
        EXPECT_EQ(MySQLRunScriptBeforeConnect, c.mysqlBefore) << c.attributes;
        EXPECT_EQ(SQLiteRunScriptBeforeConnect, c.sqliteBefore) << c.attributes;
    }
}

TEST_F(Forms, RolesNeedExactlyTrue)
{
    // Only the exact text True enables roles; true, 1 and empty text all leave them off.
    for (const auto& [text, enabled] : {std::pair{"True", true}, {"true", false}, {"1", false}, {"", false}}) {
        resetProjectGlobals();
        TempForms forms("<main><frmMain RolesEnabled=\"" + QByteArray(text) + "\"/></main>");
        TAForm form;
        ASSERT_TRUE(loadFormsXml(&form, forms.path()).ok);
        EXPECT_EQ(CurrentUser().Enabled, enabled) << text;
    }
}

// The attributes of one main element and the property texts expected after loading it.
struct FormCase {
    const char* attributes;
    std::initializer_list<Expect> expected;
};

TEST_F(Forms, WindowAttributes)
{
    // The first case gives the defaults of a bare form. An unknown name in BorderIcons empties the
    // whole set, while spaces and case around names are ignored and the set prints in its declared
    // order. Sizeable=True overrides BorderStyle with bsSizeable and, with empty BorderIcons,
    // gives system menu, minimize and maximize; False or unreadable text turns bsSizeToolWin into
    // bsSingle. Width abc falls back to 640 and Height $100 reads as hexadecimal 256.
    const FormCase cases[] = {
        {"", {{"", "BorderIcons", "[biSystemMenu,biMinimize]"}, {"", "BorderStyle", "bsSingle"},
              {"", "ClientWidth", "640"}, {"", "ClientHeight", "480"}, {"", "Position", "poScreenCenter"},
              {"", "Scaled", "True"}, {"", "ShowOnTaskbar", "True"}, {"", "AlphaBlendValue", "255"},
              {"", "DefaultMonitor", "dmActiveForm"}, {"", "WindowState", "wsNormal"}}},
        {"BorderIcons=\"[]\"", {{"", "BorderIcons", "[]"}}},
        {"BorderIcons=\"[biSystemMenu,biFoo]\"", {{"", "BorderIcons", "[]"}}},
        {"BorderIcons=\"[ biHelp , BIMAXIMIZE]\"", {{"", "BorderIcons", "[biMaximize,biHelp]"}}},
        {"Sizeable=\"True\" BorderStyle=\"bsDialog\" BorderIcons=\"[]\"",
         {{"", "BorderStyle", "bsSizeable"}, {"", "BorderIcons", "[biSystemMenu,biMinimize,biMaximize]"}}},
        {"Sizeable=\"False\" BorderStyle=\"bsSizeToolWin\"", {{"", "BorderStyle", "bsSingle"}}},
        {"Sizeable=\"x\" BorderStyle=\"bsSizeToolWin\"", {{"", "BorderStyle", "bsSingle"}}},
        {"BorderStyle=\"bsToolWindow\" Width=\"800\" Height=\"600\"",
         {{"", "BorderStyle", "bsToolWindow"}, {"", "ClientWidth", "800"}, {"", "ClientHeight", "600"}}},
        {"Width=\"abc\" Height=\"$100\"", {{"", "ClientWidth", "640"}, {"", "ClientHeight", "256"}}},
        {"Position=\"poDesigned\" DefaultMonitor=\"dmPrimary\" Scaled=\"False\"",
         {{"", "Position", "poDesigned"}, {"", "DefaultMonitor", "dmPrimary"}, {"", "Scaled", "False"}}},
        {"Color=\"255\" AlphaBlend=\"True\" AlphaBlendValue=\"128\" TransparentColorValue=\"16711680\"",
         {{"", "Color", "255"}, {"", "AlphaBlend", "True"}, {"", "AlphaBlendValue", "128"},
          {"", "TransparentColorValue", "16711680"}}},
        {"MaxWidth=\"900\" MinHeight=\"100\" Cursor=\"crHourGlass\" BiDiMode=\"bdRightToLeft\"",
         {{"", "MaxWidth", "900"}, {"", "MinHeight", "100"}, {"", "MaxHeight", "0"}, {"", "Cursor", "-11"},
          {"", "BiDiMode", "bdRightToLeft"}}},
    };
    // Each case loads into a fresh form so nothing carries over from the case before.
    for (const FormCase& c : cases) {
        TempForms forms("<main><frmMain " + QByteArray(c.attributes) + "/></main>");
        TAForm form;
        const LoadResult r = loadFormsXml(&form, forms.path());
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        const QStringList diffs = compareProps(&form, c.expected);
        EXPECT_TRUE(diffs.isEmpty()) << c.attributes << "\n" << qPrintable(diffs.join(u'\n'));
    }
}

TEST_F(Forms, ColoursKeepTheFormsOwnWhenNotANumber)
{
    // A fresh form's Color is the baseline: red and empty text are not numbers, so both the main
    // and the second form keep it.
    TAForm fresh;
    const QString before = propText(&fresh, "Color");
    TempForms forms("<main><frmMain Color=\"red\"/><frmOther Color=\"\"/></main>");
    load(forms.path());
    EXPECT_EQ(propText(&main, "Color"), before);
    EXPECT_EQ(propText(result.forms[1], "Color"), before);
}

TEST_F(Forms, LaterFormsAreUnscaledExplicitPopupsWithoutTabStop)
{
    // Later forms get Scaled False, PopupMode pmExplicit and TabStop False, while the main form
    // keeps Scaled True and pmNone.
    load(fixture("forms.xml"));
    const QStringList diffs = compareProps(result.forms[1], {
        {"", "Scaled", "False"}, {"", "PopupMode", "pmExplicit"}, {"", "TabStop", "False"},
        {"", "InitAnchors", "False"}, {"", "BorderIcons", "[biSystemMenu,biMinimize]"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
    EXPECT_EQ(propText(&main, "Scaled"), "True");
    EXPECT_EQ(propText(&main, "PopupMode"), "pmNone");
}

TEST_F(Forms, ALabelBuiltBeforeItsParentShowsWithTheForm)
{
    TempForms forms("<main><frmMain><TdbLabel Name=\"lbl\" Caption=\"x\" AutoSize=\"True\"/></frmMain></main>");
    load(forms.path());
    // Showing the form must show the label as well, although the label was created before it was
    // placed in the form.
    main.show();
    QWidget* lbl = control(&main, "lbl");
    ASSERT_TRUE(lbl);
    EXPECT_EQ(lbl->parentWidget(), &main);
    EXPECT_TRUE(lbl->isVisible());
    main.hide();
}

TEST_F(Forms, AFormWithoutChildrenHasNoControls)
{
    load(fixture("forms.xml"));
    // The second form in forms.xml has no child elements, so nothing is loaded into it.
    EXPECT_TRUE(loadedControls(result.forms[1]).isEmpty());
}


// An element's children go into the windowed control of the same name in
// the same container, whatever the element (names ignore ASCII case);
// unnamed elements' children all go into the first unnamed one.
TEST_F(Forms, ChildrenGoIntoTheControlOfTheirElementsName)
{
    // pnl and PNL match ignoring ASCII case, so the Unknown element's child c goes into the panel
    // pnl; the two unnamed panels' children a and b both go into the first unnamed one; lbl is a
    // label, so its child d is never created.
    TempForms forms("<main><frmMain>"
                    "<TdbPanel Name=\"pnl\"/>"
                    "<TdbPanel><TdbEdit Name=\"a\"/></TdbPanel>"
                    "<TdbPanel><TdbEdit Name=\"b\"/></TdbPanel>"
                    "<Unknown Name=\"PNL\"><TdbEdit Name=\"c\"/></Unknown>"
                    "<TdbLabel Name=\"lbl\"><TdbEdit Name=\"d\"/></TdbLabel>"
                    "</frmMain></main>");
    load(forms.path());
    QList<QWidget*> unnamed;
    for (QWidget* w : loadedControls(&main))
        if (w->objectName().isEmpty())
            unnamed << w;
    ASSERT_EQ(unnamed.size(), 2);
    EXPECT_EQ(control(&main, "a")->parentWidget(), unnamed[0]);
    EXPECT_EQ(control(&main, "b")->parentWidget(), unnamed[0]);
    EXPECT_EQ(control(&main, "c")->parentWidget(), control(&main, "pnl"));
    EXPECT_EQ(control(&main, "d"), nullptr); // a label holds no controls
}

} // namespace
