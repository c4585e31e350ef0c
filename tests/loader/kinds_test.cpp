/*
 * Tests the control kinds the loader builds: tab order, each kind's own attributes, roles, page
 * controls, grid sizes by screen DPI, and grids, pictures, files, maps and the rich-text tool bar.
 * Most tests load a fixture through LoadedForms's load() or a small TempForms document, then
 * compare property texts of named controls. A second group checks that loaded edits take typing as
 * the file left them. It also checks that kindOf maps a widget back to the KindInfo that built it
 * only when the widget's meta-object class is a built one, so a subclass with its own Q_OBJECT has
 * no kind.
 */
#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/ControlKinds.h"
#include "loader/FormsLoader.h"

#include "controls/DbControl.h"
#include "controls/TdbEdit.h"
#include "controls/TAForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <cstring>
#include <memory>

using namespace kestro::loader;

namespace {

using Kinds = LoadedForms;

TEST_F(Kinds, TabOrderFollowsTheNumbers)
{
    load("tab_order.xml");
    // The chain follows the TabOrder numbers: pnl at 1 is not a stop itself (TabStop False), so
    // its inner controls at 0 and 1 come between e0 and e2, and eNone ends the chain at 3.
    EXPECT_EQ(tabChain(&main), QStringList({"e0", "inner1", "inner2", "e2", "eNone"}));
    const QStringList diffs = compareProps(&main, {
        {"e0", "TabOrder", "0"}, {"pnl", "TabOrder", "1"}, {"e2", "TabOrder", "2"}, {"eNone", "TabOrder", "3"},
        {"inner1", "TabOrder", "0"}, {"inner2", "TabOrder", "1"}, {"pnl", "TabStop", "False"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
}

TEST_F(Kinds, OwnAttributes)
{
    load("kinds.xml");
    // Each entry is a control name, a property and its expected text; mismatches come back as
    // lines, so one failure lists every wrong property at once.
    const QStringList diffs = compareProps(&main, {
        {"btnDefault", "dbActionType", "adbSearch"}, {"btnDefault", "dbSortAsc", "False"},
        {"btnDefault", "dbExportTo", "exptExcel"}, {"btnDefault", "dbReportOpenIn", "rpoPreview"},
        {"btnDefault", "dbCheckNotNull", "True"}, {"btnDefault", "dbCloseFormAfterSave", "True"},
        {"btnDefault", "dbGeneralTableId", "0"},
        {"btnReport", "dbActionType", "adbReport"}, {"btnReport", "dbGeneralTableId", "-1"},
        {"btnReport", "dbReportOpenIn", "rpoPDF"}, {"btnReport", "dbExportTo", "exptAuto"},
        {"btnSave", "dbGeneralTableId", "-1"}, {"btnSave", "dbSQL", "select 1\r\nfrom t"},
        {"btnSave", "dbSortAsc", "True"}, {"btnSave", "dbCheckNotNull", "False"},
        {"btnSave", "Style", "bsCommandLink"}, {"btnSave", "ImageAlignment", "iaLeft"},
        {"edtPwd", "PasswordChar", "*"}, {"edtPwd", "Text", "abc"}, {"edtPwd", "dbCurrency", "True"},
        {"edtPwd", "dbAccuracy", "3"}, {"edtPwd", "CharCase", "ecUpperCase"}, {"edtPwd", "MaxLength", "10"},
        {"edtPlain", "PasswordChar", ""}, {"edtPlain", "ReadOnly", "False"}, {"edtPlain", "dbAccuracy", "2"},
        {"cnt", "ReadOnly", "True"}, {"cnt", "dbBeginValue", "100"}, {"cnt", "dbTable", "orders"},
        {"mem", "ReadOnly", "False"}, {"mem", "ScrollBars", "ssVertical"},
        {"mem", "WordWrap", "True"},
        {"chk", "AllowGrayed", "False"}, {"chk", "State", "cbChecked"}, {"chk", "dbDefaultState", "cbGrayed"},
        {"chk", "Alignment", "taRightJustify"}, {"chkLeft", "Alignment", "taLeftJustify"},
        {"chkLeft", "AllowGrayed", "True"},
        {"dtpFull", "Kind", "dkDateTime"}, {"dtpFull", "dbKind", "dtkDateTime"}, {"dtpFull", "Format", ""},
        {"dtpDate", "Kind", "dkDate"}, {"dtpDate", "Format", "dd.MM.yyyy"}, {"dtpDate", "ShowCheckbox", "True"},
        {"dtpYear", "Kind", "dkDate"}, {"dtpYear", "DateMode", "dmUpDown"},
        {"dtpYearCombo", "DateMode", "dmComboBox"},
        {"cmbSearch", "Style", "csDropDown"}, {"cmbSearch", "AutoComplete", "False"},
        {"cmbSearch", "Searchable", "True"},
        {"cmbPlain", "Style", "csDropDownList"}, {"cmbPlain", "dbSortAsc", "True"},
        {"cmbPlain", "FirstEmptyItem", "True"}, {"cmbPlain", "RolesDataFilter", "clerk=city = 'Rome'|boss=1"}, {"cmbPlain", "DropDownCount", "8"},
        {"pnl", "BevelWidth", "0"}, {"pnl", "ShowCaption", "False"}, {"pnl", "Caption", "x"},
        {"pnl", "TabStop", "False"},
        {"lbl", "Transparent", "True"}, {"lbl", "Layout", "tlCenter"}, {"lbl", "Caption", "l"},
        {"grp", "Caption", "g"}, {"grp", "TabStop", "True"},
        {"cal", "MaxSelectRange", "31"}, {"cal", "ShowToday", "True"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
    // Line feeds in a memo's text are line breaks (the memo keeps them its own way).
    EXPECT_EQ(propText(control(&main, "mem"), "Text").remove(u'\r'), "one\ntwo");
}

TEST_F(Kinds, RolesAreKeptAsWritten)
{
    // Roles are split on commas only, so the space before manager and the empty entry between the
    // two commas are kept.
    TempForms forms("<main><frmMain><TdbEdit Name=\"e\" Roles=\"clerk, manager,,boss\" RoleInputBehavior=\"ribHide\"/>"
                    "<TdbButton Name=\"b\" RoleBtnBehavior=\"rbbShowMessage\" RoleMessage=\"No\"/></frmMain></main>");
    TAForm form;
    const LoadResult r = loadFormsXml(&form, forms.path());
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    kestro::DbControl* e = kestro::dbControl(control(&form, "e"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Roles(), QStringList({"clerk", " manager", "", "boss"}));
    EXPECT_EQ(propText(control(&form, "e"), "RoleInputBehavior"), "ribHide");
    // A control with no Roles attribute has an empty list.
    EXPECT_TRUE(kestro::dbControl(control(&form, "b"))->Roles().isEmpty());
    EXPECT_EQ(propText(control(&form, "b"), "RoleBtnBehavior"), "rbbShowMessage");
    EXPECT_EQ(propText(control(&form, "b"), "RoleMessage"), "No");
}

TEST_F(Kinds, PagesFollowTheirPageIndexAndTheStoredPageShows)
{
    load("pages.xml");
    QWidget* pc = control(&main, "pc");
    ASSERT_TRUE(pc);
    QStringList order;
    for (QWidget* w : loadedControls(&main))
        if (w->metaObject()->className() == QByteArray("TdbTabSheet"))
            order << QStringLiteral("%1@%2").arg(w->objectName(), propText(w, "PageIndex"));
    // Sorted as text because the test checks each sheet's PageIndex, not the order in which
    // loadedControls returns them.
    order.sort();
    EXPECT_EQ(order, QStringList({"tsOne@1", "tsTwo@2", "tsZero@0"}));
    // ActivePageIndex and dbTabIndex both give 1, the stored page.
    EXPECT_EQ(propText(pc, "ActivePageIndex"), "1");
    EXPECT_EQ(propText(pc, "dbTabIndex"), "1");
    EXPECT_EQ(propText(control(&main, "tsOne"), "TabVisible"), "False");
    // A sheet outside a page control creates nothing.
    EXPECT_EQ(control(&main, "tsStray"), nullptr);
    // Controls on a sheet belong to it.
    QWidget* edt = control(&main, "edtOnPage");
    ASSERT_TRUE(edt);
    EXPECT_TRUE(control(&main, "tsZero")->isAncestorOf(edt));
}

struct GridSizes {
    int dpi;
    const char* row;
    const char* header;
    const char* input;
    const char* footer;
};

TEST_F(Kinds, GridSizesFollowTheScreen)
{
    // At every DPI the input row is smaller than the other three sizes, and the tree's row matches
    // the grid's.
    for (const GridSizes& c : {GridSizes{96, "18", "18", "16", "18"}, GridSizes{120, "22", "22", "20", "22"},
                               GridSizes{144, "27", "27", "24", "27"}}) {
        TAForm form;
        LoadOptions options;
        // Each case passes its own DPI through LoadOptions and loads into a new form, so the three
        // loads share no state.
        options.screenDpi = c.dpi;
        const LoadResult r = loadFormsXml(&form, fixture("grids.xml"), options);
        ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
        const QStringList diffs = compareProps(&form, {
            {"grid", "RowSize", c.row}, {"grid", "HeaderSize", c.header}, {"grid", "InputSize", c.input},
            {"grid", "FooterSize", c.footer}, {"tree", "RowSize", c.row},
        });
        EXPECT_TRUE(diffs.isEmpty()) << c.dpi << " dpi\n" << qPrintable(diffs.join(u'\n'));
    }
}

TEST_F(Kinds, GridsPicturesFilesMapsAndRichText)
{
    load("grids.xml");
    const QStringList diffs = compareProps(&main, {
        {"grid", "Options", "[goDisableColumnMoving,goGrid,goHeader,goSecondClickEdit,goSelectFullRow]"},
        {"grid", "AppearanceOptions", "[aoAlphaBlendedSelection]"}, {"grid", "dbSortAsc", "False"},
        {"grid", "dbLimit", "50"}, {"grid", "HeaderStyle", "hsVista"}, {"grid", "GridLinesStyle", "lsActiveRows"},
        {"grid", "dbGeneralTable", "orders"},
        {"gridOptions", "Options", "[]"}, {"gridOptions", "AppearanceOptions", "[aoHideFocus]"},
        {"gridOptions", "RowSize", "30"},
        {"tree", "dbSortAsc", "False"}, {"tree", "SelectionMoveDirection", "mdUp"},
        {"tree", "dbForeignKey", "groups"},
        {"img", "Stretch", "False"}, {"img", "Proportional", "True"}, {"img", "Height", "40"},
        {"img", "Width", "50"},
        {"imgDb", "dbType", "tflStore"}, {"imgDb", "dbShowButtons", "False"},
        {"file", "dbType", "tflLinkFolder"}, {"file", "ReadOnly", "True"},
        {"mapPoints", "MarkerInfoHTML", "a\r\nb"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));

    // The rich-text editor's tool bar parts follow their attributes one by one.
    QWidget* rich = control(&main, "rich");
    ASSERT_TRUE(rich);
    // A widget placed on a QToolBar is shown or hidden through its QAction, so that action's
    // visibility is read; another widget is read by isHidden, since isVisible stays false while
    // the form is not shown; a non-widget part is read through its visible property, and a missing
    // part counts as hidden.
    auto partVisible = [&](const char* name) {
        QObject* part = rich->findChild<QObject*>(QString::fromLatin1(name));
        if (auto* w = qobject_cast<QWidget*>(part)) {
            if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
                for (QAction* a : bar->actions())
                    if (bar->widgetForAction(a) == w)
                        return a->isVisible();
            return !w->isHidden(); // the form itself is not shown
        }
        return part ? part->property("visible").toBool() : false;
    };
    EXPECT_FALSE(partVisible("tbNew"));
    EXPECT_TRUE(partVisible("tbOpen"));
    EXPECT_TRUE(partVisible("tbFontBold"));
    EXPECT_FALSE(partVisible("cmbFont"));
    EXPECT_TRUE(partVisible("cmbFontSize"));
    EXPECT_EQ(propText(rich, "ToolBar2"), "False");
    EXPECT_EQ(propText(rich, "ToolBar1"), "True");

    QWidget* file = control(&main, "file");
    ASSERT_TRUE(file);
    EXPECT_NE(file->height(), 99); // a file control reads no Height

    // MapOptions holds a QObject whose properties are the map's settings.
    auto options = [&](const char* map) { return control(&main, map)->property("MapOptions").value<QObject*>(); };
    ASSERT_TRUE(options("mapComma"));
    EXPECT_NE(options("mapComma")->property("DefaultLatitude").toDouble(), 55.75);
    EXPECT_EQ(options("mapPoints")->property("DefaultLatitude").toDouble(), 55.75);
    EXPECT_EQ(options("mapPoints")->property("DefaultLongitude").toDouble(), 37.61);
    EXPECT_EQ(options("mapPoints")->property("ZoomMap").toInt(), 12);
}

} // namespace

namespace {

// A loaded edit shows the text the file wrote (a masked one its blanks) and
// takes typing; an unmasked one has nothing from the loading to undo.
TEST(LoadedEdits, TakeTypingAsTheFileLeftThem)
{
    // A raw string literal holding the whole file, so the masked edits' dbEditMask needs no
    // escaping.
    TempForms forms(R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain>
    <TdbEdit Name="edtEmpty"/>
    <TdbEdit Name="edtText" Text="ab"/>
    <TdbEdit Name="edtMask" dbEditMask="00.00;1;_"/>
    <TdbEdit Name="edtMaskText" dbEditMask="00.00;1;_" Text="12.34"/>
  </frmMain>
</main>
)");
    TAForm main;
    const kestro::loader::LoadResult r = kestro::loader::loadFormsXml(&main, forms.path());
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    // Shown so that setFocus and the key clicks reach the edits.
    main.show();
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // A masked edit with no text shows its mask's blanks, read back as "."; typing 5678 after Home
    // fills the four digit places around the dot.
    for (const Case& c : {Case{"edtEmpty", "", "xy"}, Case{"edtText", "ab", "abxy"}, Case{"edtMask", ".", "56.78"},
                          Case{"edtMaskText", "12.34", "56.78"}}) {
        auto* e = qobject_cast<QLineEdit*>(control(&main, QString::fromLatin1(c.name)));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->property("Text").toString(), QString::fromLatin1(c.before)) << c.name;
        e->setFocus();
        const bool masked = std::strstr(c.name, "Mask");
        // Home puts the cursor at the first place of the mask before typing.
        if (masked)
            QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClicks(e, QString::fromLatin1(masked ? "5678" : "xy"));
        EXPECT_EQ(e->property("Text").toString(), QString::fromLatin1(c.after)) << c.name;
        if (!masked) {
            // nothing from the loading to undo beyond the typing
            QTest::keySequence(e, QKeySequence::Undo);
            EXPECT_EQ(e->property("Text").toString(), QString::fromLatin1(c.before)) << c.name;
        }
    }
}

// A subclass that declares its own class is another class, not the kind it
// derives from; one that does not is still seen as its base's class.
class OwnEdit : public TdbEdit {
    Q_OBJECT
};
// Without Q_OBJECT its metaObject is TdbEdit's, so kindOf sees a TdbEdit.
class PlainEdit : public TdbEdit {};

TEST(ControlKinds, EachBuiltControlIsFoundAsItsKindAndOtherClassesAsNone)
{
    for (const char* element : {"TdbButton", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbCheckBox", "TdbDateTimePicker",
                                "TdbMonthCalendar", "TdbComboBox", "TdbStringGrid", "TdbTreeView", "TdbLabel",
                                "TdbRichEdit", "TdbPanel", "TdbGroupBox", "TdbPageControl", "TdbTabSheet", "TdbImage",
                                "TdbImageDataBase", "TdbFileToDatabase", "TdbMap"}) {
        const KindInfo* kind = kindForElement(element);
        ASSERT_TRUE(kind) << element;
        // create builds the widget with no parent and unique_ptr frees it; kindOf on it must give
        // back the very KindInfo that built it.
        std::unique_ptr<QWidget> w(kind->create(nullptr));
        EXPECT_EQ(kindOf(w.get()), kind) << element;
    }
    EXPECT_EQ(kindOf(nullptr), nullptr);
    QLineEdit plain;
    EXPECT_EQ(kindOf(&plain), nullptr);
    OwnEdit own;
    // OwnEdit declares its own class, so kindOf finds no kind for it, although it derives from
    // TdbEdit.
    EXPECT_EQ(kindOf(&own), nullptr);
    PlainEdit derived;
    EXPECT_EQ(kindOf(&derived), kindForElement("TdbEdit"));
}

} // namespace

#include "kinds_test.moc"
