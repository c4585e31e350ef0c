// Script procedures attached to events: the five adapters' argument forms
// and read-back, detaching, and where an error of an event procedure goes.

#include "harness.h"
#include "platform/pascal/binding/Binding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

// A component that announces its events as Qt signals of the events' names.
class TSignalButton : public QObject {
    Q_OBJECT
signals:
    // The signal names equal the event names, which is how Binding ties each signal to its event.
    void OnClick();
    // The key arrives by reference, so a value the script writes back can reach the emitter.
    void OnKeyDown(int& key, int shift);
    void OnKeyPress(QChar& key);
};

namespace {

// Builds one engine with output and a binding per test. Test code then compiles sources that
// attach procedures to Btn and fires its events.
struct Events : ::testing::Test {
    Engine e;
    std::unique_ptr<Binding> b;
    std::unique_ptr<QObject> button = std::make_unique<QObject>();
    QStringList errors;
    // The stream is shared with addOutput, so the script's WriteLn text gathers here.
    std::shared_ptr<QString> out = std::make_shared<QString>();

    void SetUp() override
    {
        addStandardLibrary(e);
        addOutput(e, out);
        b = std::make_unique<Binding>(e);
        // Each error that reaches the handler is recorded as "ClassName:message". Errors caught by
        // a script caller never get here, as the error test shows.
        b->setErrorHandler([this](const ScriptError& err) { errors << err.className + u':' + err.message; });
        auto c = b->addClass(QStringLiteral("TTestButton"), {});
        // Each event is registered with an adapter name, which fixes the argument form the
        // procedure gets.
        for (const char* ev : {"OnClick", "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove"}) {
            static const QHash<QString, QString> adapter = {
                {"OnClick", "TfsNotifyEvent"}, {"OnKeyDown", "TfsKeyEvent"}, {"OnKeyPress", "TfsKeyPressEvent"},
                {"OnMouseDown", "TfsMouseEvent"}, {"OnMouseMove", "TfsMouseMoveEvent"}};
            c->addEvent(QString::fromLatin1(ev), adapter.value(QString::fromLatin1(ev)));
        }
        // a click run directly by the script, and one that waits in an event loop
        QObject* btn = button.get();
        Binding* bb = b.get();
        // Fires synchronously inside the running script, so an exception from the event procedure
        // unwinds into the script's try block.
        c->addMethod(QStringLiteral("procedure Click"), [bb, btn](Handle, const QString&, const QString&, VariantArray&) {
            bb->fireEvent(btn, QStringLiteral("OnClick"));
            return Variant();
        });
        // Fires from a nested event loop through a zero-delay timer, so the event runs outside the
        // script call that waits for it.
        c->addMethod(QStringLiteral("procedure ClickLater"), [bb, btn](Handle, const QString&, const QString&, VariantArray&) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] { bb->fireEvent(btn, QStringLiteral("OnClick")); loop.quit(); });
            loop.exec();
            return Variant();
        });
        // Makes the button reachable from scripts as the global Btn of class TTestButton.
        b->addObject(QStringLiteral("Btn"), button.get(), QStringLiteral("TTestButton"));
    }

    void compile(const QString& source)
    {
        e.setSource(source);
        ASSERT_TRUE(e.compile()) << e.errorPosition().toStdString() << " " << e.errorMessage().toStdString();
        // Running the main block performs the attachments the tests write there.
        e.execute();
    }
};

const char* kProcedures =
    "procedure Clicked(Sender: TObject); begin WriteLn('click ', Integer(Sender) = Integer(Btn)) end;\n"
    "procedure KeyDown(Sender: TObject; var Key: Word; Shift, Alt, Ctrl: Boolean);\n"
    "begin WriteLn('key ', Key, ' ', Shift, Alt, Ctrl); Key := Key + 1 end;\n"
    "procedure KeyPress(Sender: TObject; var Key: Char); begin WriteLn('press ', Key); Key := 'B' end;\n"
    "procedure MouseDown(Sender: TObject; Left, Right, Middle, Shift, Alt, Ctrl: Boolean; X, Y: Integer);\n"
    "begin Write('down ', Left, Right, Middle, ' '); WriteLn(Shift, Alt, Ctrl, ' ', X, ',', Y) end;\n"
    "procedure MouseMove(Sender: TObject; Shift, Alt, Ctrl: Boolean; X, Y: Integer);\n"
    "begin WriteLn('move ', Shift, Alt, Ctrl, ' ', X, ',', Y); X := 0 end;\n"
    "procedure Fails(Sender: TObject); begin raise Exception.Create('boom') end;\n";

TEST_F(Events, AdaptersPassTheRelayFormsAndReadBack)
{
    // One event is attached by a string name instead of @, and both forms must work.
    compile(QString::fromUtf8(kProcedures) + QStringLiteral(
        "begin Btn.OnClick := @Clicked; Btn.OnKeyDown := 'KeyDown'; Btn.OnKeyPress := @KeyPress;\n"
        "Btn.OnMouseDown := @MouseDown; Btn.OnMouseMove := @MouseMove end."));
    out->clear();
    EXPECT_TRUE(b->fireEvent(button.get(), QStringLiteral("OnClick")));
    // The second value is a modifier mask: 4 prints as Shift FALSE, Alt FALSE, Ctrl TRUE, so 1 is
    // Shift and 2 is Alt.
    VariantArray key{Variant(65), Variant(4)};                 // Ctrl held
    EXPECT_TRUE(b->fireEvent(button.get(), QStringLiteral("OnKeyDown"), key));
    EXPECT_EQ(key[0].toInt(), 66) << "Key comes back";
    // KeyDown adds 1 to a Word, so 65535 wraps to 0. The mask 3 prints Shift and Alt TRUE.
    VariantArray wrap{Variant(65535), Variant(3)};
    b->fireEvent(button.get(), QStringLiteral("OnKeyDown"), wrap);
    EXPECT_EQ(wrap[0].toInt(), 0) << "a 16-bit key code";
    VariantArray ch{Variant(QStringLiteral("a"))};
    b->fireEvent(button.get(), QStringLiteral("OnKeyPress"), ch);
    EXPECT_EQ(ch[0].toString(), QStringLiteral("B"));
    // The first value 1 prints Right TRUE in the output, and the mask 2 gives Alt.
    VariantArray down{Variant(1), Variant(2), Variant(10), Variant(20)};   // right button, Alt
    b->fireEvent(button.get(), QStringLiteral("OnMouseDown"), down);
    VariantArray move{Variant(1), Variant(5), Variant(6)};
    b->fireEvent(button.get(), QStringLiteral("OnMouseMove"), move);
    // MouseMove assigns 0 to its value parameter X, which is not var, so the array keeps 5.
    EXPECT_EQ(move[1].toInt(), 5) << "no read-back without a var argument";
    EXPECT_EQ(*out, QStringLiteral("click TRUE\nkey 65 FALSEFALSETRUE\nkey 65535 TRUETRUEFALSE\npress a\n"
                                   "down FALSETRUEFALSE FALSETRUEFALSE 10,20\nmove TRUEFALSEFALSE 5,6\n"));
    // The lowercase event name still finds OnKeyDown, and the procedure name comes back as it was
    // assigned.
    EXPECT_EQ(b->attached(HandleTable::instance().find(button.get()), QStringLiteral("onkeydown")), QStringLiteral("KeyDown"));
}

TEST_F(Events, DetachAndObjectDeath)
{
    compile(QString::fromUtf8(kProcedures) + QStringLiteral("begin Btn.OnClick := @Clicked; Btn.OnClick := nil end."));
    // Assigning nil detaches, so fireEvent reports that no procedure ran.
    EXPECT_FALSE(b->fireEvent(button.get(), QStringLiteral("OnClick")));
    compile(QString::fromUtf8(kProcedures) + QStringLiteral("begin Btn.OnClick := @Clicked end."));
    const Handle h = HandleTable::instance().find(button.get());
    button.reset();
    VariantArray none;
    // After the object is destroyed, its old handle fires nothing.
    EXPECT_FALSE(b->fireEvent(h, QStringLiteral("OnClick"), none));
}

TEST_F(Events, ReadingAnEventGivesItsProcedureOrNil)
{
    compile(QString::fromUtf8(kProcedures) + QStringLiteral(
        "var V: Variant;\n"
        "begin\n"
        "  WriteLn(Assigned(Btn.OnClick), ' ', Btn.OnClick = nil);\n"
        "  Btn.OnClick := Clicked;\n"
        "  WriteLn(Assigned(Btn.OnClick), ' ', Btn.OnClick = @Clicked, ' ', Btn.OnClick = @Fails, ' ', Btn.OnClick = nil);\n"
        "  V := Btn.OnClick;\n"
        "  Btn.OnClick := nil;\n"
        "  WriteLn(Assigned(Btn.OnClick));\n"
        "  Btn.OnClick := V;\n"
        "end."));
    // The first line is before any attachment. The second shows equality with @Clicked only, and
    // the third follows the nil assignment.
    EXPECT_EQ(*out, QStringLiteral("FALSE TRUE\nTRUE TRUE FALSE FALSE\nFALSE\n"));
    out->clear();
    EXPECT_TRUE(b->fireEvent(button.get(), QStringLiteral("OnClick"))) << "the procedure read back attaches again";
    EXPECT_EQ(*out, QStringLiteral("click TRUE\n"));
}

TEST_F(Events, ErrorsGoBackToADirectCallerAndToTheHandlerFromTheEventLoop)
{
    compile(QString::fromUtf8(kProcedures) + QStringLiteral(
        "begin\n"
        "  Btn.OnClick := @Fails;\n"
        "  try Btn.Click; WriteLn('not reached') except on E: Exception do WriteLn('caught ', E.Message) end;\n"
        "  Btn.ClickLater;\n"
        "  WriteLn('went on');\n"
        "end."));
    EXPECT_EQ(*out, QStringLiteral("caught boom\nwent on\n"));
    // Only the ClickLater error reaches the handler, once. The Click error was caught by the
    // script.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Exception:boom")});
    errors.clear();
    // straight from the event loop, with no script running
    QTimer::singleShot(0, button.get(), [this] { b->fireEvent(button.get(), QStringLiteral("OnClick")); });
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Exception:boom")});
}

TEST_F(Events, UnknownAdapterIsAScriptError)
{
    auto c = b->findClass(QStringLiteral("TTestButton"));
    c->addEvent(QStringLiteral("OnOdd"), QStringLiteral("TfsNoSuchEvent"));
    e.setSource(QStringLiteral("procedure P(Sender: TObject); begin end;\nbegin Btn.OnOdd := @P end."));
    ASSERT_TRUE(e.compile());
    // An unknown adapter name passes addEvent and compilation. It fails only when the assignment
    // runs.
    EXPECT_THROW(e.execute(), ScriptError);
}

} // namespace

namespace {

TEST_F(Events, ComponentSignalsNamedLikeEventsRaiseThem)
{
    auto c = b->addClass(QStringLiteral("TSignalButton"), {});
    c->addEvent(QStringLiteral("OnClick"), QStringLiteral("TfsNotifyEvent"));
    c->addEvent(QStringLiteral("OnKeyDown"), QStringLiteral("TfsKeyEvent"));
    c->addEvent(QStringLiteral("OnKeyPress"), QStringLiteral("TfsKeyPressEvent"));
    TSignalButton sb;
    // The object is added without a class name. The class registered above has the same name as
    // its C++ class.
    b->addObject(QStringLiteral("Sig"), &sb);
    compile(QString::fromUtf8(kProcedures) + QStringLiteral(
        "procedure SigClick(Sender: TObject); begin WriteLn('signal click') end;\n"
        "begin Sig.OnClick := @SigClick; Sig.OnKeyDown := @KeyDown; Sig.OnKeyPress := @KeyPress end."));
    out->clear();
    emit sb.OnClick();
    int key = 13;
    // The mask 1 prints Shift TRUE, and KeyDown's increment turns 13 into 14 through the
    // reference.
    emit sb.OnKeyDown(key, 1);
    EXPECT_EQ(key, 14) << "the var argument of the signal takes the value read back";
    QChar ch(u'x');
    emit sb.OnKeyPress(ch);
    EXPECT_EQ(ch, QChar(u'B'));
    EXPECT_EQ(*out, QStringLiteral("signal click\nkey 13 TRUEFALSEFALSE\npress x\n"));
    // an error of a procedure run from the event loop goes to the handler
    compile(QString::fromUtf8(kProcedures) + QStringLiteral("begin Sig.OnClick := @Fails end."));
    // An emit from the event loop has no script caller, so the error goes to the handler.
    QTimer::singleShot(0, &sb, [&sb] { emit sb.OnClick(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Exception:boom")});
    // detached: the signal raises nothing
    compile(QString::fromUtf8(kProcedures) + QStringLiteral("begin Sig.OnClick := nil end."));
    out->clear();
    // After nil the signal still fires but runs no procedure, so no output appears.
    emit sb.OnClick();
    EXPECT_EQ(*out, QString());
}

} // namespace

#include "binding_events_test.moc"
