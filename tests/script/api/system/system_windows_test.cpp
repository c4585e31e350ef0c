// Windows and window messages from scripts: handles are the objects' own
// ids, windows are found, embedded, placed and styled, and messages act on
// this process's windows only.

#include "../../HostFixture.h"

#include "controls/VirtualKeys.h"
#include "controls/TAForm.h"
#include "controls/FormComponents.h"
#include "platform/handles/HandleTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;

namespace {

// frmCustomer starts hidden; its close and click handlers note what happened, so the tests can
// read it through Report.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="500" Height="400" ScriptEnabled="True">
    <TdbPanel Name="pnlHost" Left="10" Top="10" Width="320" Height="240"/>
  </frmMain>
  <frmCustomer Caption="Customer" Width="250" Height="150" dbOnClose="CustomerClose">
    <TdbButton Name="btnOk" Caption="OK" Left="10" Top="10" Width="80" Height="25" dbOnClick="OkClick"/>
    <TdbEdit Name="edtName" Left="10" Top="50" Width="120" Height="21"/>
  </frmCustomer>
</main>
)";

// The Handle functions give the ids the tests pass to the window functions. ListHandle gives the
// id of an object that is not a window.
const char* kScript = R"(
procedure CustomerClose(Sender: TAForm; Action: string); begin Note('closed ' + Sender.Name); end;
procedure OkClick(Sender: TObject; var Cancel: Boolean); begin Note('clicked ' + TComponent(Sender).Name); end;

function MainHandle: Integer; begin Result := frmMain.Handle; end;
function HostHandle: Integer; begin Result := frmMain.pnlHost.Handle; end;
function CustomerHandle: Integer; begin Result := frmCustomer.Handle; end;
function OkHandle: Integer; begin Result := frmCustomer.btnOk.Handle; end;
function EditHandle: Integer; begin Result := frmCustomer.edtName.Handle; end;
function CustomerClass: string; begin Result := frmCustomer.ClassName; end;
function ListHandle: Integer; begin Result := ObjectToInt(TStringList.Create); end;

function FW(C, T: string): Integer; begin Result := FindWindow(C, T); end;
function SP(Child, Parent: Integer): Integer; begin Result := SetParent(Child, Parent); end;
function SWP(H, After, X, Y, CX, CY, Flags: Integer): Variant; begin Result := SetWindowPos(H, After, X, Y, CX, CY, Flags); end;
function GWL(H, I: Integer): Integer; begin Result := GetWindowLong(H, I); end;
function SWL(H, I, V: Integer): Integer; begin Result := SetWindowLong(H, I, V); end;
function PM(H, M, W, L: Integer): Integer; begin Result := PostMessage(H, M, W, L); end;
function SM(H, M, W, L: Integer): Variant; begin Result := SendMessage(H, M, W, L); end;
function Release: Boolean; begin Result := ReleaseCapture; end;

begin
end.
)";

// These are the flag and message numbers the window functions understand, written out so the tests
// can build their arguments.
constexpr int SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10,
              SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
constexpr int GWL_EXSTYLE = -20, WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80, WS_EX_APPWINDOW = 0x40000;
constexpr int WM_ENABLE = 0x0A, WM_CLOSE = 0x10, WM_SHOWWINDOW = 0x18, WM_KEYDOWN = 0x100, WM_SYSCOMMAND = 0x112,
              WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202;

class SystemWindows : public ScriptApiTest {
protected:
    SystemWindows() : ScriptApiTest(kForms, kScript) {}

    // The form and panel are looked up once the forms exist. A failed ASSERT here ends only
    // started(), not the test.
    void started() override
    {
        customer = FindFormByName(QStringLiteral("frmCustomer"));
        panel = child<QWidget>("pnlHost");
        ASSERT_NE(customer, nullptr);
        ASSERT_NE(panel, nullptr);
    }
    Handle id(const char* function) { return run(QString::fromLatin1(function)).toHandle(); }
    // Any number of arguments is passed to the named script function, each wrapped as a Variant.
    Variant call7(const char* function, std::initializer_list<Variant> args)
    {
        return run(QString::fromLatin1(function), VariantArray(args));
    }
    // The handle is passed as an int because the script's parameters are Integers.
    Variant sm(Handle h, int msg, int w = 0, int l = 0) { return call7("SM", {Variant(int(h)), msg, w, l}); }
    Variant pm(Handle h, int msg, int w = 0, int l = 0) { return call7("PM", {Variant(int(h)), msg, w, l}); }
    // As reports reach it, without the script's declared result type.
    Variant posted(Handle h, int msg, int w = 0, int l = 0)
    {
        VariantArray args{Variant(int(h)), Variant(msg), Variant(w), Variant(l)};
        return host->CallMethod(0, QString(), QStringLiteral("POSTMESSAGE"), args);
    }

    // Both fields are filled in started() and stay null if its lookups fail.
    QWidget* customer = nullptr;
    QWidget* panel = nullptr;
};

TEST_F(SystemWindows, FindWindowByClassAndTitle)
{
    // The class name is taken from the script, so the test does not depend on how the form's class
    // is spelt.
    const Variant cls(run(QStringLiteral("CustomerClass")).toString());
    const Handle c = id("CustomerHandle");
    ASSERT_FALSE(customer->isVisible());
    const struct {
        Variant className, title;
        Handle found;
    } cases[] = {
        // hidden windows are found too; "0" and "" match anything
        {cls, Variant(QStringLiteral("0")), c},
        {Variant(QString()), Variant(QStringLiteral("Customer")), c},
        {Variant(QStringLiteral("0")), Variant(QStringLiteral("CUSTOMER")), c},
        {cls, Variant(QStringLiteral("Customer")), c},
        {Variant(QString()), Variant(QStringLiteral("Main")), id("MainHandle")},
        {Variant(QStringLiteral("TNoSuchClass")), Variant(QString()), 0},
        {Variant(QString()), Variant(QStringLiteral("Nobody's window")), 0},
    };
    // Each row passes a class and a title; a found window gives that form's handle and anything
    // else gives 0.
    for (const auto& k : cases)
        EXPECT_EQ(call7("FW", {k.className, k.title}).toHandle(), k.found)
            << k.className.toString().toStdString() << " / " << k.title.toString().toStdString();
    // a control is no top-level window
    EXPECT_EQ(call7("FW", {Variant(QString()), Variant(QStringLiteral("OK"))}).toHandle(), 0u);
}

TEST_F(SystemWindows, SetParentEmbedsAFormInAPanelAndBack)
{
    // c, h and m are the handles of the customer form, the host panel and the main form.
    const Handle c = id("CustomerHandle"), h = id("HostHandle"), m = id("MainHandle");
    customer->show();
    // The form's geometry is set while it is top-level; after embedding, the same rectangle is its
    // place inside the panel.
    customer->setGeometry(20, 30, 250, 150);
    // SetParent answers the previous parent, which is 0 for a top-level window.
    EXPECT_EQ(call7("SP", {int(c), int(h)}).toHandle(), 0u); // it was top-level
    EXPECT_EQ(customer->parentWidget(), panel);
    EXPECT_FALSE(customer->isWindow());
    EXPECT_TRUE(customer->isVisible());
    EXPECT_EQ(customer->geometry(), QRect(20, 30, 250, 150));
    // the embedded form still works: its button runs its procedure
    QTest::mouseClick(customer->findChild<QWidget*>(QStringLiteral("btnOk")), Qt::LeftButton);
    // The click went through the embedded form's own button to its OkClick procedure.
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QStringLiteral("clicked btnOk"));

    // Moving the form to the main window answers the panel it came from.
    EXPECT_EQ(call7("SP", {int(c), int(m)}).toHandle(), h);
    // The form lands in the main window's client area, not on the form widget itself.
    EXPECT_EQ(customer->parentWidget(), clientAreaOf(main));
    EXPECT_EQ(call7("SP", {int(c), 0}).toHandle(), m); // the form, not its client area
    EXPECT_TRUE(customer->isWindow());
    EXPECT_TRUE(customer->isVisible());

    // a window cannot go inside its own child
    EXPECT_EQ(call7("SP", {int(m), int(h)}).toHandle(), 0u);
    // The refused move leaves the main window top-level.
    EXPECT_TRUE(main->isWindow());
}

TEST_F(SystemWindows, SetWindowPosPlacesShowsAndKeepsOnTop)
{
    const int c = int(id("CustomerHandle"));
    // With NOZORDER and SHOWWINDOW, one call shows the form, moves it to (15,25) and sizes it to
    // 200x120.
    EXPECT_TRUE(call7("SWP", {c, 0, 15, 25, 200, 120, SWP_NOZORDER | SWP_SHOWWINDOW}).toBool());
    EXPECT_TRUE(customer->isVisible());
    EXPECT_EQ(customer->pos(), QPoint(15, 25));
    EXPECT_EQ(customer->size(), QSize(200, 120));

    // An insert-after of -1 makes the window stay on top. NOMOVE and NOSIZE keep its geometry. Qt
    // hides a widget when its window flags change, so the visibility check shows the window was
    // shown again.
    EXPECT_TRUE(call7("SWP", {c, -1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE}).toBool());
    EXPECT_TRUE(customer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(customer->isVisible());
    EXPECT_EQ(customer->pos(), QPoint(15, 25));
    EXPECT_EQ(customer->size(), QSize(200, 120));
    // The extended style read back reports the topmost bit once the stay-on-top flag is set.
    EXPECT_EQ(call7("GWL", {c, GWL_EXSTYLE}).toInt() & WS_EX_TOPMOST, WS_EX_TOPMOST);

    // An insert-after of -2 removes the stay-on-top flag again.
    EXPECT_TRUE(call7("SWP", {c, -2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE}).toBool());
    EXPECT_FALSE(customer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // HIDEWINDOW hides the form without moving or sizing it.
    EXPECT_TRUE(call7("SWP", {c, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW}).toBool());
    EXPECT_FALSE(customer->isVisible());
}

TEST_F(SystemWindows, ExtendedStyleRoundTripAndOtherValues)
{
    const int c = int(id("CustomerHandle"));
    const int initial = call7("GWL", {c, GWL_EXSTYLE}).toInt();
    // Reading the initial style confirms an ordinary window reports the app-window bit.
    EXPECT_EQ(initial & WS_EX_APPWINDOW, WS_EX_APPWINDOW); // a plain window has a taskbar button
    // SetWindowLong answers the old value. Setting the tool-window bit makes the form a Qt::Tool
    // window.
    EXPECT_EQ(call7("SWL", {c, GWL_EXSTYLE, WS_EX_TOOLWINDOW}).toInt(), initial);
    EXPECT_EQ(customer->windowType(), Qt::Tool);
    // The read-back style is exactly the value set, with the app-window bit gone.
    EXPECT_EQ(call7("GWL", {c, GWL_EXSTYLE}).toInt(), WS_EX_TOOLWINDOW);
    EXPECT_EQ(call7("SWL", {c, GWL_EXSTYLE, WS_EX_APPWINDOW}).toInt(), WS_EX_TOOLWINDOW);
    // Setting the app-window bit turns the form back into an ordinary window.
    EXPECT_EQ(customer->windowType(), Qt::Window);
    EXPECT_EQ(call7("GWL", {c, GWL_EXSTYLE}).toInt(), WS_EX_APPWINDOW);

    // any other index keeps the script's value per window
    EXPECT_EQ(call7("SWL", {c, -21, 77}).toInt(), 0);
    // The first store answered 0 because nothing was stored before; this one answers the 77 it
    // replaces.
    EXPECT_EQ(call7("SWL", {c, -21, 5}).toInt(), 77);
    EXPECT_EQ(call7("GWL", {c, -21}).toInt(), 5);
    // Values are kept per window, so the main window still reads 0 at that index.
    EXPECT_EQ(call7("GWL", {int(id("MainHandle")), -21}).toInt(), 0);
}

TEST_F(SystemWindows, CloseMessageRunsTheFormsCloseProcedure)
{
    const Handle c = id("CustomerHandle");
    customer->show();
    const Variant result = sm(c, WM_CLOSE);
    // The answer of a sent close message is an Int32 0, not a Boolean.
    EXPECT_EQ(result.type(), Variant::Type::Int32);
    EXPECT_EQ(result.toInt(), 0);
    EXPECT_FALSE(customer->isVisible());
    // Closing by message hides the form and runs its close procedure, which notes the form's name.
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QStringLiteral("closed frmCustomer"));
}

TEST_F(SystemWindows, SynthesisedClickAndKeyReachTheControl)
{
    customer->show();
    const Handle ok = id("OkHandle");
    // lParam packs y into the high 16 bits and x into the low 16: (5 << 16) | 7.
    const int at = (5 << 16) | 7; // x 7, y 5
    sm(ok, WM_LBUTTONDOWN, 1, at);
    sm(ok, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QStringLiteral("clicked btnOk"));

    auto* edit = customer->findChild<QLineEdit*>(QStringLiteral("edtName"));
    ASSERT_NE(edit, nullptr);
    // A key-down with 'K', '7', 32 and 'A' types "k7 a": the letters come out lower-case and 32
    // gives a space.
    for (int key : {int('K'), int('7'), 32, int('A')})
        sm(id("EditHandle"), WM_KEYDOWN, key);
    EXPECT_EQ(edit->text(), QStringLiteral("k7 a"));
}

TEST_F(SystemWindows, MessagesActOnTheWindow)
{
    // The rows run in order on the same window, so each expected state follows from the rows
    // before it.
    customer->show();
    const Handle c = id("CustomerHandle");
    const struct {
        int msg, wParam;
        bool visible, enabled, minimized, maximized;
    } cases[] = {
        {WM_ENABLE, 0, true, false, false, false},
        {WM_ENABLE, 1, true, true, false, false},
        {WM_SHOWWINDOW, 0, false, true, false, false},
        {WM_SHOWWINDOW, 1, true, true, false, false},
        {WM_SYSCOMMAND, 0xF020, true, true, true, false},
        {WM_SYSCOMMAND, 0xF120, true, true, false, false},
        {WM_SYSCOMMAND, 0xF030, true, true, false, true},
        {WM_SYSCOMMAND, 0xF120, true, true, false, false},
        // a drag by the caption is the desktop's to do; offscreen nothing moves
        {WM_SYSCOMMAND, 61458, true, true, false, false},
        // a message without an action changes nothing
        {0x400, 1, true, true, false, false},
        {WM_SYSCOMMAND, 0xF060, false, true, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.msg).arg(k.wParam).toStdString());
        // Every message here, handled or not, answers 0.
        EXPECT_EQ(sm(c, k.msg, k.wParam).toInt(), 0);
        EXPECT_EQ(customer->isVisible(), k.visible);
        EXPECT_EQ(customer->isEnabled(), k.enabled);
        EXPECT_EQ(customer->isMinimized(), k.minimized);
        EXPECT_EQ(customer->isMaximized(), k.maximized);
    }
    // ReleaseCapture answers True.
    EXPECT_TRUE(run(QStringLiteral("Release")).toBool());
}

TEST_F(SystemWindows, PostedMessageActsWhenTheLoopTurns)
{
    customer->show();
    // a Boolean, which an Integer takes as a variant's True: -1
    EXPECT_EQ(pm(id("CustomerHandle"), WM_SHOWWINDOW, 0).toInt(), -1);
    // A posted message waits for the event loop, so the form is still visible right after
    // PostMessage.
    EXPECT_TRUE(customer->isVisible());
    // Turning the loop once delivers the posted message, and the form hides.
    QCoreApplication::processEvents();
    EXPECT_FALSE(customer->isVisible());
    const Variant answer = posted(id("CustomerHandle"), WM_SHOWWINDOW, 1);
    // Called directly, PostMessage answers a real Bool True for a window it can post to.
    EXPECT_EQ(answer.type(), Variant::Type::Bool);
    EXPECT_TRUE(answer.toBool());
    EXPECT_FALSE(customer->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(customer->isVisible());
}

TEST_F(SystemWindows, DeadForgedAndForeignHandlesAnswerNothing)
{
    // The handle is added for a widget that is then deleted, so the table holds an id whose object
    // is gone.
    auto* gone = new QWidget;
    const Handle dead = HandleTable::instance().add(gone);
    delete gone;
    const Handle list = id("ListHandle");
    // Each bad handle gets every window call. Handle 0 is only sent to, never posted to.
    for (Handle h : {dead, Handle(0x7FFFFFF0), list, Handle(0)}) {
        SCOPED_TRACE(h);
        if (h != 0) {
            // Posting to a handle that is not a live window of this process answers False.
            const Variant answer = posted(h, WM_CLOSE);
            EXPECT_EQ(answer.type(), Variant::Type::Bool);
            EXPECT_FALSE(answer.toBool());
            EXPECT_EQ(pm(h, WM_CLOSE).toInt(), 0);
        }
        EXPECT_EQ(sm(h, WM_CLOSE).toInt(), 0);
        EXPECT_FALSE(call7("SWP", {int(h), 0, 1, 1, 1, 1, 0}).toBool());
        EXPECT_EQ(call7("GWL", {int(h), GWL_EXSTYLE}).toInt(), 0);
        EXPECT_EQ(call7("SWL", {int(h), -21, 3}).toInt(), 0);
        // A bad handle is refused both as the child and as the new parent.
        EXPECT_EQ(call7("SP", {int(h), int(id("HostHandle"))}).toHandle(), 0u);
        EXPECT_EQ(call7("SP", {int(id("CustomerHandle")), int(h)}).toHandle(), 0u);
    }
    // The loop turns so that any posted message would act before the main window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
}

TEST(VirtualKeys, OneTableBothWays)
{
    const struct {
        int qtKey, code;
    } keys[] = {
        {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_0, 48}, {Qt::Key_Backspace, 8}, {Qt::Key_Return, 13},
        {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_Left, 37}, {Qt::Key_Delete, 46},
        {Qt::Key_F1, 112}, {Qt::Key_F12, 123}, {Qt::Key_F24, 135},
    };
    // The same table must map each key both ways.
    for (const auto& k : keys) {
        EXPECT_EQ(virtualKeyOf(k.qtKey), k.code) << k.code;
        EXPECT_EQ(qtKeyOf(k.code), k.qtKey) << k.code;
    }
    EXPECT_EQ(virtualKeyOf(Qt::Key_Enter), 13); // the keypad's Enter reads as Return
    // Codes with no Qt key map to 0 on the way back.
    EXPECT_EQ(qtKeyOf(0), 0);
    EXPECT_EQ(qtKeyOf(255), 0);
}

} // namespace

namespace {

// Show procedures that make their window stay on top and a tool window:
// the change of flags is no new showing.
const char* kShowForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="300" Height="200" ScriptEnabled="True" dbOnShow="MainShow"/>
  <frmSecond Caption="Second" Width="200" Height="150" dbOnShow="SecondShow"/>
</main>
)";

// Each show handler changes window flags with SetWindowPos, and MainShow also sets the 0x80
// tool-window bit. Both then open a box. OpenSecond shows frmSecond through NewRecord and notes
// the show count once that returns.
const char* kShowScript = R"(
var MainShows, SecondShows: Integer;

procedure MainShow(Sender: TObject; Action: string);
begin
  MainShows := MainShows + 1;
  SetWindowPos(frmMain.Handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE or SWP_NOSIZE);
  SetWindowLong(frmMain.Handle, GWL_EXSTYLE, GetWindowLong(frmMain.Handle, GWL_EXSTYLE) or $80);
  MessageBox('Main shown ' + IntToStr(MainShows), 'Show', MB_OK);
end;

procedure SecondShow(Sender: TObject; Action: string);
begin
  SecondShows := SecondShows + 1;
  SetWindowPos(frmSecond.Handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE or SWP_NOSIZE);
  MessageBox('Second shown ' + IntToStr(SecondShows), 'Show', MB_OK);
end;

procedure OpenSecond;
begin
  NewRecord(frmSecond, '', -1);
  Note('back with ' + IntToStr(SecondShows));
end;

procedure Counts;
begin
  Note(IntToStr(MainShows) + ' ' + IntToStr(SecondShows));
end;

begin
end.
)";

class ShowHandlers : public ScriptApiTest {
protected:
    ShowHandlers() : ScriptApiTest(kShowForms, kShowScript) {}
    // This collects the texts of the boxes the project recorded, in the order they were shown.
    QStringList boxTexts() const
    {
        QStringList out;
        for (const Box& b : p.boxes()) out << b.text;
        return out;
    }
};

} // namespace

TEST_F(ShowHandlers, AChangeOfFlagsRunsNoShowHandlerAndEndsNoModalRun)
{
    // the main window was shown once when the test started
    EXPECT_EQ(call("Counts"), "1 0");
    // Only one box appears, so the flag changes inside MainShow did not count as a second showing.
    EXPECT_EQ(boxTexts(), QStringList({"Main shown 1"}));
    EXPECT_TRUE(main->isVisible());
    // The main form ends topmost and a tool window, from the handler's two calls.
    EXPECT_TRUE(main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(main->windowType(), Qt::Tool);

    // the modal run of the second form lasts until the user closes it
    QWidget* second = FindFormByName(QStringLiteral("frmSecond"));
    ASSERT_NE(second, nullptr);
    // The timer stands in for a user and closes the second form once it is visible. closedByUser
    // makes it close the form only once.
    bool closedByUser = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!second->isVisible() || closedByUser) return;
        closedByUser = true;
        second->close();
    });
    user.start(200);
    // OpenSecond returns only after the user closed the form. SecondShows is 1, so the flag change
    // inside SecondShow neither showed the form again nor ended its modal run.
    EXPECT_EQ(call("OpenSecond"), "back with 1");
    EXPECT_TRUE(closedByUser);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(boxTexts(), QStringList({"Main shown 1", "Second shown 1"}));
}
