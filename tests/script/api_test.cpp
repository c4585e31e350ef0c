// The registered API as a project script sees it: enumerations, sets and
// constants with their values, class entries reached through parent names
// and form objects, Screen, an event adapter with read-back.

#include "HostFixture.h"

#include "controls/Events.h"
#include "script/Adapters.h"
#include "script/Registration.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QWheelEvent>

using namespace kestro;
using namespace kestro::test;

namespace {

// Controls inside frmMain: an edit, a panel holding two labels, and a string grid. The form owns
// all five components, but only three controls sit on it directly, since the labels are the
// panel's children.
const char* kForms =
    "<TdbEdit Name=\"edtName\" Text=\"Alice\" Left=\"8\" Top=\"8\" Width=\"100\" Height=\"21\"/>"
    "<TdbPanel Name=\"pnl\" Left=\"8\" Top=\"40\" Width=\"200\" Height=\"100\">"
    "  <TdbLabel Name=\"lblA\" Caption=\"a\" Left=\"4\" Top=\"4\" Width=\"40\" Height=\"15\"/>"
    "  <TdbLabel Name=\"lblB\" Caption=\"b\" Left=\"4\" Top=\"24\" Width=\"40\" Height=\"15\"/>"
    "</TdbPanel>"
    "<TdbStringGrid Name=\"grid\" Left=\"8\" Top=\"150\" Width=\"200\" Height=\"100\"/>";

// Writes forms.xml with kForms placed inside the script-enabled frmMain, beside a second form
// frmOther that scripts reach by name.
void writeForms(ScriptProject& p)
{
    p.write("forms.xml", QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                                        "  <frmMain Caption=\"Test\" Width=\"400\" Height=\"300\" ScriptEnabled=\"True\">%1</frmMain>\n"
                                        "  <frmOther Caption=\"Other form\" Width=\"200\" Height=\"100\"/>\n"
                                        "</main>\n").arg(QString::fromLatin1(kForms)).toUtf8());
}

} // namespace

TEST(ScriptApi, FixtureScriptSeesEachKindOfRegistration)
{
    ScriptProject p;
    writeForms(p);
    // The main block writes each line, then attaches Wheel to the form's mouse wheel event; Wheel
    // appends a line and saves the list again each time it runs, so the output file grows with
    // every event.
    p.script(QStringLiteral(
        "var L: TStringList;\n"
        "procedure Wheel(Sender: TObject; Shift, Alt, Ctrl: Boolean; WheelDelta, X, Y: Integer; var Handled: Boolean);\n"
        "begin\n"
        "  L.Add('wheel ' + IntToStr(WheelDelta) + ' ' + IntToStr(X) + ',' + IntToStr(Y) + ' '\n"
        "        + BoolToStr(Shift, True) + ' ' + BoolToStr(Alt, True) + ' ' + BoolToStr(Ctrl, True));\n"
        "  Handled := True;\n"
        "  L.SaveToFile(%1);\n"
        "end;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  L.Add('enum ' + IntToStr(adbShowForm) + ' ' + IntToStr(rpoDesigner));\n"
        "  L.Add('set ' + IntToStr(coAutoSize + coCanSort));\n"
        "  L.Add('const ' + IntToStr(HWND_TOPMOST) + ' ' + IntToStr(faAnyFile));\n"
        "  L.Add('published ' + frmMain.edtName.Text + ' ' + frmOther.Caption);\n"
        "  L.Add('parent ' + IntToStr(frmMain.pnl.ControlCount));\n"
        "  L.Add('form ' + IntToStr(frmMain.ComponentCount) + ' ' + frmMain.FindComponent('lblB').Name);\n"
        "  L.Add('screen ' + Screen.Forms[0].Name + ' ' + BoolToStr(Screen.FormCount >= 2, True)\n"
        "        + ' ' + BoolToStr(Screen.Width > 0, True));\n"
        "  frmMain.OnMouseWheel := @Wheel;\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    // Starting the project runs the script's main block once and creates every form.
    Startup& s = p.start();
    // A message box at this point means the script failed; boxDump shows its text.
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // Enumerations count from 0, giving adbShowForm 9 and rpoDesigner 11; set items are powers of
    // two, so the two items add to 9. The panel holds 2 controls, the form owns 5 components, and
    // Screen.Forms[0] is frmMain.
    EXPECT_EQ(p.output(), "enum 9 11\n"
                          "set 9\n"
                          "const -1 511\n"
                          "published Alice Other form\n"
                          "parent 2\n"
                          "form 5 lblB\n"
                          "screen frmMain True True");

    // Ctrl held, Handled coming in False: the procedure's True is handed back
    VariantArray args{Variant(4), Variant(120), Variant(10), Variant(20), Variant(false)};
    // fireScriptEvent runs the procedure attached to OnMouseWheel; per the expected line, the
    // first argument reaches it as the three modifier booleans, only Ctrl being True, followed by
    // delta and position.
    ASSERT_TRUE(fireScriptEvent(s.mainWindow(), "OnMouseWheel", args));
    // Handled is the procedure's only var argument, so its True is written back into the last slot
    // of args.
    EXPECT_TRUE(args[4].toBool());
    EXPECT_TRUE(p.output().endsWith("wheel 120 10,20 False False True")) << p.output().toStdString();

    // a real wheel event on the form, Shift held
    QWidget* form = s.mainWindow();
    // The first point is local (5,5) and the second global (30,40); the procedure receives 30,40,
    // so X and Y come from the global position. The angle delta -240 arrives as WheelDelta, and
    // ShiftModifier as Shift True.
    QWheelEvent wheel(QPointF(5, 5), QPointF(30, 40), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so the output file has already been rewritten when the
    // next line reads it.
    QCoreApplication::sendEvent(form, &wheel);
    EXPECT_TRUE(p.output().endsWith("wheel -240 30,40 True False False")) << p.output().toStdString();
}

TEST(ScriptApi, ScreenFormsKeepTheOrderTheFormsWereMadeIn)
{
    // names sort the other way round from the file's order
    ScriptProject p;
    // The forms are listed as frmZeta, frmAlpha, frmMid, so an alphabetical order would differ
    // from the order they were made in.
    p.write("forms.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                         "  <frmMain Caption=\"Test\" Width=\"400\" Height=\"300\" ScriptEnabled=\"True\"/>\n"
                         "  <frmZeta Caption=\"z\" Width=\"200\" Height=\"100\"/>\n"
                         "  <frmAlpha Caption=\"a\" Width=\"200\" Height=\"100\"/>\n"
                         "  <frmMid Caption=\"m\" Width=\"200\" Height=\"100\"/>\n"
                         "</main>\n");
    p.script(QStringLiteral(
        "var L: TStringList; i: Integer;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  for i := 0 to Screen.FormCount - 1 do L.Add(Screen.Forms[i].Name);\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // the main window makes its fixed windows before the project's forms are read
    EXPECT_EQ(p.output(), "frmMain\nfrmOptionsKestro\nfrmMySQLLogin\nfrmZeta\nfrmAlpha\nfrmMid");
}

TEST(ScriptApi, ErrorInAnAttachedProcedureReachesTheGlobalHandler)
{
    ScriptProject p;
    writeForms(p);
    p.script("procedure Cell(Sender: TObject; ACol, ARow: Integer);\nbegin\n  raise Exception.Create('cell failed');\nend;\n"
             "begin frmMain.grid.OnCellClick := @Cell; end.\n");
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    VariantArray args{Variant(0), Variant(0)};
    // Firing the grid's event runs Cell; its exception is not caught in the script and surfaces as
    // exactly one message box captioned with the exception's class name.
    eventSource(s.mainWindow()->findChild<QObject*>("grid"))->fire("OnCellClick", args);
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, "Exception");
    // The message and the script position are joined by a carriage return.
    EXPECT_EQ(boxes[0].text, "cell failed\rScript position: 3:3");
}

TEST(ScriptApi, AControlsEventReadsBackAsItsProcedure)
{
    ScriptProject p;
    writeForms(p);
    p.script(QStringLiteral(
        "var L: TStringList;\n"
        "procedure Cell(Sender: TObject; ACol, ARow: Integer); begin L.Add('cell ' + IntToStr(ACol)); L.SaveToFile(%1); end;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  L.Add(BoolToStr(Assigned(frmMain.grid.OnCellClick), True));\n"
        "  frmMain.grid.OnCellClick := @Cell;\n"
        "  if Assigned(frmMain.grid.OnCellClick) and (frmMain.grid.OnCellClick = @Cell) then L.Add('assigned');\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // Before assignment the event reads back as unassigned; afterwards it is assigned and compares
    // equal to @Cell.
    EXPECT_EQ(p.output(), "False\nassigned");
    VariantArray args{Variant(2), Variant(0)};
    // The event's first argument arrives as ACol, so the procedure appends "cell 2" after the
    // lines the main block saved.
    eventSource(s.mainWindow()->findChild<QObject*>("grid"))->fire("OnCellClick", args);
    EXPECT_EQ(p.output(), "False\nassigned\ncell 2");
}

TEST(ScriptApi, GridDoubleClicksReachTheRegisteredNames)
{
    ScriptProject p;
    writeForms(p);
    // The script attaches to the registered names OnCellDoubleClick, OnHeaderDoubleClick and
    // OnDoubleClick, while the grid fires OnCellDblClick, OnHeaderDblClick and OnDblClick below.
    p.script(QStringLiteral(
        "var L: TStringList;\n"
        "procedure Cell(Sender: TObject; ACol, ARow: Integer); begin L.Add('cell ' + IntToStr(ACol) + ' ' + IntToStr(ARow)); L.SaveToFile(%1); end;\n"
        "procedure Header(Sender: TObject; ACol: Integer); begin L.Add('header ' + IntToStr(ACol)); L.SaveToFile(%1); end;\n"
        "procedure Plain(Sender: TObject); begin L.Add('plain'); L.SaveToFile(%1); end;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  frmMain.grid.OnCellDoubleClick := @Cell;\n"
        "  frmMain.grid.OnHeaderDoubleClick := @Header;\n"
        "  frmMain.grid.OnDoubleClick := @Plain;\n"
        "end.\n").arg(p.outPath()));
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    QObject* grid = s.mainWindow()->findChild<QObject*>("grid");
    ASSERT_NE(grid, nullptr);
    VariantArray cell{Variant(1), Variant(2)}, header{Variant(3)}, none;
    // raised by the grid as its own events
    EventSource* events = eventSource(grid);
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->fire("OnCellDblClick", cell));
    EXPECT_TRUE(events->fire("OnHeaderDblClick", header));
    EXPECT_TRUE(events->fire("OnDblClick", none));
    // Each procedure ran once, in firing order; the header event's single argument arrived as
    // ACol.
    EXPECT_EQ(p.output(), "cell 1 2\nheader 3\nplain");
}

TEST(ScriptApi, ConstantsAndEnumerationValues)
{
    ScriptProject p;
    // Only a script-enabled main form and an empty script: the values are read by evaluating
    // expressions through the engine, not by running procedures.
    p.setMainForm("ScriptEnabled=\"True\"");
    p.script("begin end.");
    p.start();
    // The running script host, whose engine evaluates each expression below.
    TScript* host = scriptHost();
    ASSERT_NE(host, nullptr);

    // Each case pairs a script expression with the 64-bit value it must evaluate to. The HKEY
    // values are negative 32-bit numbers; the smallest is written as -2147483647 - 1 so that every
    // literal stays within int.
    struct Case { const char* expr; std::int64_t value; };
    const Case cases[] = {
        {"HWND_TOPMOST", -1}, {"HWND_NOTOPMOST", -2}, {"HWND_TOP", 0}, {"HWND_BOTTOM", 1},
        {"HKEY_CLASSES_ROOT", -2147483647 - 1}, {"HKEY_CURRENT_USER", -2147483647},
        {"HKEY_LOCAL_MACHINE", -2147483646}, {"HKEY_DYN_DATA", -2147483642},
        {"KEY_ALL_ACCESS", 983103}, {"KEY_READ", 131097}, {"KEY_WRITE", 131078},
        {"WM_QUIT", 18}, {"WM_CLOSE", 16}, {"WM_KEYDOWN", 256}, {"WM_LBUTTONDBLCLK", 515},
        {"WM_MOUSEWHEEL", 522}, {"WM_SYSCOMMAND", 274},
        {"SWP_NOSIZE", 1}, {"SWP_NOACTIVATE", 16}, {"SWP_SHOWWINDOW", 64}, {"SWP_DRAWFRAME", 32},
        {"SWP_NOREPOSITION", 512}, {"SWP_ASYNCWINDOWPOS", 16384},
        {"MB_YESNOCANCEL", 3}, {"MB_ICONQUESTION", 32}, {"MB_ICONWARNING", 48}, {"MB_HELP", 16384},
        {"MB_DEFBUTTON4", 768}, {"IDTIMEOUT", 32000}, {"IDCONTINUE", 11}, {"IDTRYAGAIN", 10}, {"IDYES", 6},
        {"HH_DISPLAY_TOC", 1}, {"HH_DISPLAY_SEARCH", 3}, {"WS_EX_APPWINDOW", 262144}, {"GWL_EXSTYLE", -20},
        {"LANG_INVARIANT", 127}, {"LANG_CROATIAN", 26}, {"LANG_SERBIAN", 26}, {"LANG_VIETNAMESE", 42},
        {"faReadOnly", 1}, {"faDirectory", 16}, {"faSymLink", 1024}, {"faEncrypted", 16384}, {"faAnyFile", 511},
        {"PDUGetRequest", 160}, {"PDUTrap", 164},
        // enumerations count from 0, set items are powers of two
        {"adbNone", 0}, {"adbGridToExcel", 11}, {"hsVista", 6}, {"maParent", 2}, {"dtWaveAudio", 12},
        {"poOwnerFormCenter", 7}, {"lnChinese_Tradtional", 53}, {"alClient", 5}, {"sb1_5", 1},
        {"utUseExplicitTLS", 3}, {"rvvaRight", 6},
        {"goArrowKeyExitEditing", 1}, {"goInplaceEditEvents", 131072}, {"coAutoSize + coCanSort", 9},
        {"pbNoEmail", 16384}, {"hoWaitForUnexpectedData", 32}, {"eAnnot", 8},
        // item names of two registrations keep the first one's value
        {"roNone", 1}, {"roIgnorePatternSpace", 64}, {"maManual", 1},
    };
    // The expression goes out with each failure, so a wrong value names its constant in the
    // report.
    for (const Case& c : cases)
        EXPECT_EQ(host->fsScript().evaluate(QString::fromLatin1(c.expr)).toInt64(), c.value) << c.expr;
}

TEST(ScriptApi, RegistrationTablesHoldTheCountedEntries)
{
    int sets = 0, enums = 0;
    // Each item list is either a set or an enumeration, so the two counts add up to the table's
    // size, 55.
    for (const ItemList& l : scriptItemLists()) (l.isSet ? sets : enums)++;
    EXPECT_EQ(sets, 9);
    EXPECT_EQ(enums, 46);   // with the field and parameter kinds of statement parameters
    // 156 registrations under 150 names: six placement names come twice
    QSet<QString> names;
    std::size_t registrations = 0;
    // Both constant tables are counted together: a repeated name counts once in names but each
    // time in registrations, hence 156 against 150.
    for (const auto* list : {&registryConstants(), &globalConstants()})
        for (const ConstantDef& c : *list) { names.insert(QString::fromLatin1(c.name)); ++registrations; }
    EXPECT_EQ(registryConstants().size(), 10u);
    EXPECT_EQ(registrations, 156u);
    EXPECT_EQ(names.size(), 150);
    EXPECT_EQ(scriptAdapters().size(), 21u);
}

TEST(ScriptApi, AdaptersHandBackOnlyTheirVarArguments)
{
    ScriptProject p;
    writeForms(p);
    // Every procedure assigns to an argument, but only the arguments declared var are expected to
    // come back changed.
    p.script(
        "procedure BeforeEdit(Sender: TObject; ACol, ARow: Integer; var Accept: Boolean); begin Accept := ACol <> 1; end;\n"
        "procedure ApplyText(Sender: TObject; ACol, ARow: Integer; var Value: string); begin Value := Value + '!'; end;\n"
        "procedure EditAccept(Sender: TObject; ACol, ARow: Integer; Value: string; var Accept: Boolean); begin Accept := Value = 'ok'; end;\n"
        "procedure AfterEdit(Sender: TObject; ACol, ARow: Integer; Value: string); begin Value := 'changed'; end;\n"
        "procedure Sort(Sender: TObject; ACol: Integer; Ascending: Boolean); begin Ascending := not Ascending; end;\n"
        "begin\n"
        "  frmMain.grid.OnBeforeEdit := @BeforeEdit;\n"
        "  frmMain.grid.OnApplyEditText := @ApplyText;\n"
        "  frmMain.grid.OnEditAccept := @EditAccept;\n"
        "  frmMain.grid.OnAfterEdit := @AfterEdit;\n"
        "  frmMain.grid.OnSortColumn := @Sort;\n"
        "end.\n");
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    QObject* grid = s.mainWindow()->findChild<QObject*>("grid");
    ASSERT_NE(grid, nullptr);

    // args go in; after is what the same array must hold once the procedure returns.
    struct Case { const char* event; VariantArray args; VariantArray after; };
    // BeforeEdit with ACol 1 sets Accept False and with ACol 2 leaves it True; ApplyText turns "a"
    // into "a!"; EditAccept with "no" sets Accept False; Sort's Ascending is not var, so it stays
    // True.
    const Case cases[] = {
        {"OnBeforeEdit", {Variant(1), Variant(0), Variant(true)}, {Variant(1), Variant(0), Variant(false)}},
        {"OnBeforeEdit", {Variant(2), Variant(0), Variant(true)}, {Variant(2), Variant(0), Variant(true)}},
        {"OnApplyEditText", {Variant(0), Variant(0), Variant(QStringLiteral("a"))}, {Variant(0), Variant(0), Variant(QStringLiteral("a!"))}},
        {"OnEditAccept", {Variant(0), Variant(0), Variant(QStringLiteral("no")), Variant(true)},
         {Variant(0), Variant(0), Variant(QStringLiteral("no")), Variant(false)}},
        // no var argument: nothing comes back, whatever the procedure does
        {"OnAfterEdit", {Variant(0), Variant(0), Variant(QStringLiteral("v"))}, {Variant(0), Variant(0), Variant(QStringLiteral("v"))}},
        {"OnSortColumn", {Variant(3), Variant(true)}, {Variant(3), Variant(true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // A copy, since cases is const and the event writes its var arguments back into the array
        // it is given.
        VariantArray args = c.args;
        ASSERT_TRUE(fireScriptEvent(grid, c.event, args));
        // Writing back keeps the argument count; only values change.
        ASSERT_EQ(args.size(), c.after.size());
        // Compared as strings, so numbers, booleans and text all compare the same way and a
        // failure shows the index.
        for (qsizetype i = 0; i < args.size(); ++i) EXPECT_EQ(args[i].toString(), c.after[i].toString()) << i;
    }
}

TEST(ScriptApi, FormAndControlMembersThroughTheChains)
{
    ScriptProject p;
    writeForms(p);
    // Components follow the forms file's order, so index 0 is edtName and index 4 is grid; the
    // panel's second control is lblB, and the form holds three controls directly.
    p.script(QStringLiteral(
        "var L: TStringList; X, Y: Integer;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  L.Add(frmMain.Components[0].Name + ' ' + frmMain.Components[4].Name);\n"
        "  L.Add(frmMain.pnl.Controls[1].Name + ' ' + IntToStr(frmMain.ControlCount));\n"
        "  frmMain.pnl.ClientToParent(5, 6, X, Y);\n"
        "  L.Add(IntToStr(X) + ',' + IntToStr(Y));\n"
        "  frmMain.BringToFront;\n"
        "  L.Add(BoolToStr(frmMain.FindComponent('nothing') = nil, True));\n"
        "  L.Add(Application.SettingsFile);\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    Startup& s = p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // the var arguments come back as the panel's point in its parent's coordinates
    auto* pnl = s.mainWindow()->findChild<QWidget*>("pnl");
    ASSERT_NE(pnl, nullptr);
    // Application.SettingsFile is settings.ini in the project directory; p.dir is joined to it
    // directly, so it is expected to end with a separator.
    EXPECT_EQ(p.output(), QStringLiteral("edtName grid\nlblB 3\n%1,%2\nTrue\n%3settings.ini")
                              .arg(pnl->x() + 5).arg(pnl->y() + 6).arg(p.dir));
}

TEST(ScriptApi, MainMenuItemsAreMenuItems)
{
    ScriptProject p;
    writeForms(p);
    // mniFile is not in the forms file, so the script reaches a menu item that the main form has
    // before the project's forms are read.
    p.script(QStringLiteral(
        "var L: TStringList;\n"
        "begin\n"
        "  L := TStringList.Create;\n"
        "  L.Add(BoolToStr(frmMain.mniFile.IsLine, True) + ' ' + BoolToStr(frmMain.mniFile.HasParent, True));\n"
        "  L.Add(BoolToStr(frmMain.mniFile.Find('no such caption') = nil, True));\n"
        "  L.SaveToFile(%1);\n"
        "end.\n").arg(p.outPath()));
    p.start();
    ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    // a menu with sub-items is no separator
    EXPECT_EQ(p.output(), "False True\nTrue");
}
