// Objects registered from C++: published properties first, then registered
// members in order, then the parent entry; the dispatchers' view of calls
// (upper-case names, NAME.GET / NAME.SET); handle rules.

#include "harness.h"
#include "platform/pascal/binding/Binding.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

// Scripts reach these Q_PROPERTYs on the object itself, not through the dispatchers, so the cases
// that use them expect an empty log. Count has READ only, so writing it is refused. Checked and
// Ratio use MEMBER, so they read and write the public fields below directly.
class TTestWidget : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(bool Checked MEMBER checked)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(double Ratio MEMBER ratio)
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    // Always 7, which is where every "7" in the expected outputs comes from.
    int count() const { return 7; }
    bool checked = false;
    int width() const { return width_; }
    void setWidth(int w) { width_ = w; }
    double ratio = 0.5;
private:
    // Starts at 1, so the loop adding 1, 2 and 3 leaves 1+1+2+3 = 7.
    int width_ = 1;
    QString caption_;
};

// Has no properties; it is registered under TTestRoot, so it is a TTestRoot but not a TTestBase or
// a TTestWidget.
class TOtherThing : public QObject {
    Q_OBJECT
};

namespace {

// Each test gets a fresh engine and binding. The dispatchers append one line per call to log, and
// the tests compare log joined with '|' against the expected calls.
struct Members : ::testing::Test {
    Engine e;
    std::unique_ptr<Binding> b;
    QStringList log;
    // QPointer turns null when the widget is deleted, whether by a script's Free or by destroying
    // form, its parent; the tests check isNull.
    QPointer<TTestWidget> w = new TTestWidget;
    // Has no parent, so TearDown deletes it; w is deleted with form instead.
    QPointer<TOtherThing> other = new TOtherThing;
    std::unique_ptr<QObject> form = std::make_unique<QObject>();

    void SetUp() override
    {
        addStandardLibrary(e);
        Dispatchers d;
        // Logs "obj" or "nil" (handle 0), then the class of the entry that matched, then the
        // upper-case name and the arguments. The global Describe has no class, which gives the
        // double space in "nil  DESCRIBE()".
        d.callMethod = [this](Handle h, const QString& cls, const QString& name, VariantArray& a) -> Variant {
            QStringList args;
            for (const Variant& v : a) args << v.toString();
            log << QStringLiteral("%1 %2 %3(%4)").arg(h ? QStringLiteral("obj") : QStringLiteral("nil"), cls, name, args.join(u','));
            // Deleting the QObject behind the handle is what makes a later use of that handle fail
            // with "is not valid".
            if (name == u"FREE") { delete HandleTable::instance().object(h); return Variant(); }
            if (name == u"DESCRIBE") return Variant(QStringLiteral("described"));
            // Writes back into the argument array, so a var parameter sees the change: n = 1
            // becomes 2.
            if (name == u"BUMP") { a[0] = Variant(a[0].toInt() + 1); return Variant(); }
            // Index times ten: W[3] gives 30 and W.Items[4] gives 40, printed together as "3040".
            if (name == u"ITEMS.GET") return Variant(a[0].toInt() * 10);
            // Every other method, such as ROOTONLY or CELLS.GET, answers 0.
            return Variant(0);
        };
        // Only LEVEL reads 42. Any other registered property, such as TTestBase's Caption on an
        // object with no published Caption, reads 0.
        d.getProp = [this](Handle, const QString& cls, const QString& name) -> Variant {
            log << QStringLiteral("get %1 %2").arg(cls, name);
            return name == u"LEVEL" ? Variant(42) : Variant(0);
        };
        d.setProp = [this](Handle, const QString& cls, const QString& name, const Variant& v) {
            log << QStringLiteral("set %1 %2=%3").arg(cls, name, v.toString());
        };
        b = std::make_unique<Binding>(e, d);
        // Builds the chain TTestRoot, then TTestBase, then TTestWidget, with TOtherThing as a
        // second child of TTestRoot.
        auto root = b->addClass(QStringLiteral("TTestRoot"), {});
        root->addMethod(QStringLiteral("procedure Free"));
        root->addMethod(QStringLiteral("function RootOnly: Integer"));
        auto base = b->addClass(QStringLiteral("TTestBase"), QStringLiteral("TTestRoot"));
        base->addProperty(QStringLiteral("Caption"), QStringLiteral("string"));   // hidden by the published one
        base->addProperty(QStringLiteral("Level"), QStringLiteral("Integer"));
        // The false makes Fixed read-only; writing it raises "Property 'Fixed' is read-only" even
        // when no dispatchers are set.
        base->addProperty(QStringLiteral("Fixed"), QStringLiteral("Integer"), false);
        base->addMethod(QStringLiteral("function Describe: string"));
        base->addMethod(QStringLiteral("procedure Bump(var N: Integer)"));
        // A write reaches the dispatcher as CELLS.SET with the two indexes followed by the value;
        // a read reaches it as CELLS.GET with the indexes only.
        base->addIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("string"));
        // As the default property, W[3] is dispatched exactly like W.Items[3].
        base->addDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("Integer"));
        auto widget = b->addClass(QStringLiteral("TTestWidget"), QStringLiteral("TTestBase"));
        widget->addMethod(QStringLiteral("function Describe: string"));           // first in lookup
        b->addClass(QStringLiteral("TOtherThing"), QStringLiteral("TTestRoot"));
        b->addFunction(QStringLiteral("function Describe: string"));             // global of a method's name
        // The object name together with the parent makes this widget reachable as frmMain.edtName.
        w->setObjectName(QStringLiteral("edtName"));
        w->setParent(form.get());
        // Only frmMain is given a class here. The tests rely on Other and W being TOtherThing and
        // TTestWidget, which the cast error message confirms.
        b->addObject(QStringLiteral("frmMain"), form.get(), QStringLiteral("TTestRoot"));
        b->addObject(QStringLiteral("Other"), other);
        b->addObject(QStringLiteral("W"), w);
    }
    // Deleting a null pointer does nothing, so this is harmless if Other was already freed.
    void TearDown() override { delete other; }

    Outcome run(const QString& body)
    {
        return runProgram(QStringLiteral("var x: TTestWidget; n: Integer;\nbegin\n%1\nend.").arg(body), &e);
    }
};

TEST_F(Members, LookupOrderAndDispatcherNames)
{
    struct Case { const char* body; const char* output; const char* log; };
    const Case cases[] = {
        // published properties are read and written on the object; the registration never sees them
        {"W.caption := 'abc'; WriteLn(W.CAPTION, W.Count, W.Checked)", "abc7False\n", ""},
        {"W.Checked := True; WriteLn(W.Checked)", "True\n", ""},
        // numbers read and written again at the same places, converted as any variant
        {"for n := 1 to 3 do W.Width := W.Width + n; WriteLn(W.Width)", "7\n", ""},
        {"W.Width := '12'; WriteLn(W.Width); W.Width := 2.5; WriteLn(W.Width)", "12\n2\n", ""},
        {"for n := 1 to 2 do W.Ratio := W.Ratio * 3; WriteLn(W.Ratio); W.Ratio := 4; WriteLn(W.Ratio / 8)", "4.5\n0.5\n", ""},
        {"for n := 0 to 1 do W.Checked := n = 0; WriteLn(W.Checked)", "False\n", ""},
        // registered properties reach the dispatchers with the entry's class and the name in upper case
        {"W.level := 5; WriteLn(W.Level)", "42\n", "set TTestBase LEVEL=5|get TTestBase LEVEL"},
        // the class's own member comes before the parent's of the same name
        {"WriteLn(W.describe)", "described\n", "obj TTestWidget DESCRIBE()"},
        {"WriteLn(W.RootOnly)", "0\n", "obj TTestRoot ROOTONLY()"},
        {"n := 1; W.Bump(n); WriteLn(n)", "2\n", "obj TTestBase BUMP(1)"},
        {"W.Cells[1, 2] := 'x'; WriteLn(W.Cells[3, 4])", "0\n", "obj TTestBase CELLS.SET(1,2,x)|obj TTestBase CELLS.GET(3,4)"},
        {"WriteLn(W[3], W.Items[4])", "3040\n", "obj TTestBase ITEMS.GET(3)|obj TTestBase ITEMS.GET(4)"},
        // a global function of a method's name runs only without an object
        {"WriteLn(Describe)", "described\n", "nil  DESCRIBE()"},
        // owned components are members of a named object
        {"frmMain.edtName.Caption := 'on form'; WriteLn(W.Caption)", "on form\n", ""},
        {"x := TTestWidget(frmMain.edtName); WriteLn(x.Count)", "7\n", ""},
    };
    // The same engine and objects serve every case, so state such as Caption and Width carries
    // from one case to the next; only log is cleared.
    for (const Case& c : cases) {
        log.clear();
        const Outcome r = run(QString::fromUtf8(c.body));
        EXPECT_EQ(r.error, QString()) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
        EXPECT_EQ(log.join(u'|'), QString::fromUtf8(c.log)) << c.body;
    }
    // The caption written through frmMain.edtName shows up on w, so both names lead to the same
    // object.
    EXPECT_EQ(w->caption(), QStringLiteral("on form"));
}

// Inside `with`, the object's members (published, registered, owned
// components) come before variables and routines of the same names outside.
TEST_F(Members, WithMembersComeBeforeOuterNames)
{
    // The expected output shows Checked, Caption and Count inside the with reaching W, and
    // Describe calling the method rather than the global. The outer variables keep False, 'outer'
    // and 0, and the log holds a single TTestWidget call.
    w->setCaption(QString());
    const Outcome r = runProgram(QStringLiteral(
        "var Checked: Boolean; Caption: string; Count: Integer;\n"
        "begin Checked := False; Caption := 'outer'; Count := 0;\n"
        "  with W do begin Checked := True; Caption := 'inside'; WriteLn(Describe, ' ', Checked, ' ', Count) end;\n"
        "  with frmMain.edtName do Caption := Caption + '!';\n"
        "  with frmMain do edtName.Checked := not edtName.Checked;\n"
        "  WriteLn(Checked, ' ', Caption, ' ', W.Caption, ' ', W.Checked, ' ', Count) end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("described True 7\nFALSE outer inside! False 0\n"));
    EXPECT_EQ(log.join(u'|'), QStringLiteral("obj TTestWidget DESCRIBE()"));
}

// A method's var argument is a place: its index is taken once, for the call and the write back.
TEST_F(Members, AMethodsVarArgumentTakesItsIndexOnce)
{
    // Next runs once: k becomes 1, a[1] goes from 5 to 6, and a[2] stays 0, giving "6 0 1".
    const Outcome r = runProgram(QStringLiteral(
        "var a: array[0..3] of Integer; k: Integer;\n"
        "function Next: Integer; begin Inc(k); Result := k end;\n"
        "begin a[1] := 5; W.Bump(a[Next]); WriteLn(a[1], ' ', a[2], ' ', k) end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("6 0 1\n"));
}

TEST_F(Members, UnservedMembersReadZeroAndReadOnlyIsRefused)
{
    // With empty dispatchers, registered reads give 0 and writes are dropped without error.
    // Read-only checks still apply, both to published Count and to registered Fixed.
    b->setDispatchers({});
    Outcome r = run(QStringLiteral("W.Level := 3; WriteLn(W.Level, ' ', W.Cells[1, 1], ' ', W.Describe)"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("0 0 0\n"));
    r = run(QStringLiteral("W.Count := 3"));
    EXPECT_EQ(r.error, QStringLiteral("Exception: Property 'Count' is read-only @3:1"));
    r = run(QStringLiteral("W.Fixed := 3"));
    EXPECT_EQ(r.error, QStringLiteral("Exception: Property 'Fixed' is read-only @3:1"));
}

TEST_F(Members, HandleRules)
{
    struct Case { const char* body; const char* error; };
    const Case cases[] = {
        {"x := TTestWidget(Other)", "EInvalidCast: Invalid class typecast: TOtherThing is not a TTestWidget @3:1"},
        {"x := TTestWidget(123456789); WriteLn(x.Caption)", "Exception: Object handle 123456789 is not valid (the object was freed or never existed) @3:1"},
        {"n := 99999999; WriteLn(TTestWidget(n).Caption)", "Exception: Object handle 99999999 is not valid (the object was freed or never existed) @3:16"},
        {"WriteLn(TObject(Other) = nil, Integer(Other) > 0, Other is TTestRoot, Other is TTestBase)", nullptr},
        {"x := W; x.Free; WriteLn(x.Caption)", "Exception: Object handle %1 is not valid (the object was freed or never existed) @3:17"},
    };
    // Taken before any case runs, because the last case frees w. QString::arg leaves a message
    // with no %1 as it was, so only that case's text changes.
    const Handle wh = HandleTable::instance().find(w.data());
    for (const Case& c : cases) {
        const Outcome r = run(QString::fromUtf8(c.body));
        // The case with no error expects Other to be non-nil, to have a positive handle, and to be
        // a TTestRoot but not a TTestBase.
        if (c.error) EXPECT_EQ(r.error, QString::fromUtf8(c.error).arg(wh)) << c.body;
        else {
            EXPECT_EQ(r.error, QString()) << c.body;
            EXPECT_EQ(r.output, QStringLiteral("FALSETRUETRUEFALSE\n"));
        }
    }
    // The last case freed w through the FREE dispatcher, which both deletes the object and
    // invalidates its handle.
    EXPECT_TRUE(w.isNull()) << "Free deleted the object";
    EXPECT_FALSE(HandleTable::instance().isAlive(wh));
}

TEST_F(Members, AMemberResolvedOnceStillFollowsItsObject)
{
    // the same place in the code meets two objects, then a freed one
    auto* second = new TTestWidget;
    second->setCaption(QStringLiteral("second"));
    second->setParent(form.get());
    w->setCaption(QStringLiteral("first"));
    // second is not registered by name, so the script reaches it only through this handle.
    const Handle h2 = HandleTable::instance().add(second);
    // One x.Caption site alternates between the two objects, and each append lands on the object
    // met at that moment: first!, second!, first!!, second!!. Level still goes through the
    // dispatcher and gives 42.
    Outcome r = run(QStringLiteral("for n := 1 to 4 do begin if Odd(n) then x := W else x := TTestWidget(%1); "
                                   "x.Caption := x.Caption + '!'; WriteLn(x.Caption, x.Level) end").arg(h2));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("first!42\nsecond!42\nfirst!!42\nsecond!!42\n"));
    // The first pass prints 7 and 42 ("742") and then frees W; the second pass's x.Count must then
    // fail rather than reach the freed object.
    r = run(QStringLiteral("x := W; for n := 1 to 2 do begin WriteLn(x.Count, x.Level); if n = 1 then x.Free end"));
    EXPECT_EQ(r.output, QStringLiteral("742\n"));
    EXPECT_TRUE(r.error.contains(QStringLiteral("is not valid"))) << r.error.toStdString();
}

TEST_F(Members, AMethodNamedWithoutArgumentsRunsAtEachReadOnTheObjectMet)
{
    // one place reads a parameterless method again and again (a loop's
    // `until not R.ExecNext`): each read is a call on the object there then,
    // also after another object or a freed one comes to that place
    auto* second = new TTestWidget;
    second->setParent(form.get());
    // The expected "11" requires that adding w again yields the handle the script gets for W.
    const Handle first = HandleTable::instance().add(w.data());
    const Handle h2 = HandleTable::instance().add(second);
    int calls = 0;
    // A handler passed to addMethod answers Tick instead of the dispatcher. Each answer is calls
    // times ten plus 1 for w or 2 for second: the fourth call, on second, gives 42.
    b->findClass(QStringLiteral("TTestBase"))->addMethod(QStringLiteral("function Tick: Integer"), [&](Handle h, const QString&, const QString&, VariantArray&) {
        ++calls;
        return Variant(calls * 10 + (h == first ? 1 : h == h2 ? 2 : 0));
    });
    const struct { QString body; const char* output; const char* error; } rows[] = {
        {QStringLiteral("for n := 1 to 5 do begin if n = 4 then x := TTestWidget(%1) else x := W; WriteLn(x.Tick) end").arg(h2),
         "11\n21\n31\n42\n51\n", ""},
        {QStringLiteral("x := TTestWidget(%1); for n := 1 to 2 do begin WriteLn(x.Tick); if n = 1 then x.Free end").arg(h2),
         "12\n", "is not valid"},
    };
    for (const auto& r : rows) {
        // Reset so each row's numbering starts at 1. In the second row, the first call gives 12
        // and Free deletes second, so the next read must fail.
        calls = 0;
        const Outcome o = run(r.body);
        EXPECT_EQ(o.output, QString::fromLatin1(r.output)) << r.body.toStdString();
        if (*r.error) EXPECT_TRUE(o.error.contains(QLatin1String(r.error))) << o.error.toStdString();
        else EXPECT_EQ(o.error, QString()) << r.body.toStdString();
    }
}

TEST_F(Members, EachPlaceFollowsTheObjectsItMeetsInTurn)
{
    // two places, each meeting two objects in turn, whose classes serve the
    // same names differently (a published property and a registered one, a
    // method of each class)
    QObject base;
    // A plain QObject under TTestBase: its Caption is the registered one (the getProp log, value
    // 0) and its Describe is TTestBase's. W answers with its published Caption and TTestWidget's
    // Describe.
    b->addObject(QStringLiteral("Base"), &base, QStringLiteral("TTestBase"));
    w->setCaption(QStringLiteral("first"));
    const Outcome r = runProgram(QStringLiteral("var y: TTestBase; n: Integer;\n"
                                                "begin for n := 1 to 4 do begin if Odd(n) then y := W else y := Base;\n"
                                                "WriteLn(y.Caption, ' ', y.Describe) end end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("first described\n0 described\nfirst described\n0 described\n"));
    EXPECT_EQ(log.join(u'|'), QStringLiteral("obj TTestWidget DESCRIBE()|get TTestBase CAPTION|obj TTestBase DESCRIBE()|"
                                             "obj TTestWidget DESCRIBE()|get TTestBase CAPTION|obj TTestBase DESCRIBE()"));
}

TEST_F(Members, MembersAddedDuringARunKeepResolvedOnesValid)
{
    Binding* binding = b.get();
    // Adds 64 properties to TTestBase on every call while W.Level, already resolved, keeps being
    // used; every read must still reach LEVEL and give 42.
    b->addFunction(QStringLiteral("procedure Grow"), [binding](VariantArray&) {
        auto base = binding->findClass(QStringLiteral("TTestBase"));
        for (int i = 0; i < 64; ++i) base->addProperty(QStringLiteral("Extra%1").arg(i), QStringLiteral("Integer"));
        return Variant();
    });
    const Outcome r = run(QStringLiteral("for n := 1 to 3 do begin W.Level := n; WriteLn(W.Level); Grow end"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("42\n42\n42\n"));
}

TEST_F(Members, ResolvedMembersFollowLaterRegistrations)
{
    // each registration runs between two uses of the same member, spelt
    // alike, in one run: the first use resolves the name, the second must
    // see the change
    QObject late;
    // TTestLateThing is not registered yet; the third case registers it during the run.
    b->addObject(QStringLiteral("Late"), &late, QStringLiteral("TTestLateThing"));
    Binding* binding = b.get();
    struct Case { const char* body; std::function<void()> change; const char* output; const char* log; };
    const Case cases[] = {
        // a member of the object's own class now hides the parent's
        {"WriteLn(W.Level); Change; WriteLn(W.Level)",
         [binding] { binding->findClass(QStringLiteral("TTestWidget"))->addProperty(QStringLiteral("Level"), QStringLiteral("Integer")); },
         "42\n42\n", "get TTestBase LEVEL|get TTestWidget LEVEL"},
        // a member unknown at first
        {"try WriteLn(Other.Shape) except WriteLn('unknown') end; Change; WriteLn(Other.Shape)",
         [binding] { binding->findClass(QStringLiteral("TOtherThing"))->addProperty(QStringLiteral("Shape"), QStringLiteral("Integer")); },
         "unknown\n0\n", "get TOtherThing SHAPE"},
        // a class registered after its object was used
        {"try WriteLn(Late.RootOnly) except WriteLn('unknown') end; Change; WriteLn(Late.RootOnly)",
         [binding] { binding->addClass(QStringLiteral("TTestLateThing"), QStringLiteral("TTestRoot")); },
         "unknown\n0\n", "obj TTestRoot ROOTONLY()"},
    };
    std::function<void()> change;
    // change is captured by reference, so assigning it per case decides what Change runs within
    // that case's program.
    b->addFunction(QStringLiteral("procedure Change"), [&change](VariantArray&) { change(); return Variant(); });
    for (const Case& c : cases) {
        log.clear();
        change = c.change;
        const Outcome r = run(QString::fromUtf8(c.body));
        EXPECT_EQ(r.error, QString()) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
        EXPECT_EQ(log.join(u'|'), QString::fromUtf8(c.log)) << c.body;
    }
}

// Answer and ANSWER both reach the same method, and after parent.clear and a refill the child must
// call the new handler.
TEST(MemberResolution, AParentEngineClearedAndFilledAgainIsSeenByItsChild)
{
    // the child keeps running while the global unit's classes are made anew
    Engine parent, child;
    addStandardLibrary(child);
    child.setParent(&parent);
    QObject thing;
    const Handle h = HandleTable::instance().add(&thing);
    auto fill = [&](const QString& answer) {
        auto cls = parent.addClass(QStringLiteral("TReloadedThing"), QStringLiteral("TObject"));
        cls->addMethod(QStringLiteral("function Answer: string"), [answer](std::uint32_t, VariantArray&) { return Variant(answer); });
        parent.addObject(QStringLiteral("Thing"), QStringLiteral("TReloadedThing"), h);
    };
    fill(QStringLiteral("first"));
    const QString body = QStringLiteral("begin WriteLn(Thing.Answer, Thing.ANSWER) end.");
    EXPECT_EQ(runProgram(body, &child).output, QStringLiteral("firstfirst\n"));
    parent.clear();
    fill(QStringLiteral("second"));
    EXPECT_EQ(runProgram(body, &child).output, QStringLiteral("secondsecond\n"));
}

// An object of a class that another engine registered (a report's objects
// reach the project's procedures so) answers the members of the parents
// recorded for it, however many of its ancestors this engine never saw.
TEST_F(Members, AClassThisEngineDoesNotKnowAnswersThroughItsRecordedParents)
{
    Engine report;
    // Only the report engine knows these two classes. The handle below carries TTestReportCode,
    // and e must answer through the recorded parents, TTestBase and TTestRoot.
    report.addClass(QStringLiteral("TTestReportView"), QStringLiteral("TTestBase"));
    report.addClass(QStringLiteral("TTestReportCode"), QStringLiteral("TTestReportView"));
    int stored = 0;
    const Handle h = HandleTable::instance().add(&stored, QStringLiteral("TTestReportCode"));
    // Releases the handle when the test ends, so it does not outlive stored.
    struct Release { Handle h; ~Release() { HandleTable::instance().release(h); } } release{h};
    const struct {
        const char* body;
        const char* output;
        const char* log;
    } cases[] = {
        {"WriteLn(TObject(%1).Describe)", "described\n", "obj TTestBase DESCRIBE()"},
        {"WriteLn(TObject(%1).Level)", "42\n", "get TTestBase LEVEL"},
        {"TObject(%1).Level := 3", "", "set TTestBase LEVEL=3"},
        {"WriteLn(TObject(%1).RootOnly)", "0\n", "obj TTestRoot ROOTONLY()"},
        {"WriteLn(TObject(%1)[2])", "20\n", "obj TTestBase ITEMS.GET(2)"},
        {"WriteLn(TObject(%1) is TTestBase, TObject(%1) is TTestRoot, TObject(%1) is TTestWidget)", "TRUETRUEFALSE\n", ""},
    };
    for (const auto& c : cases) {
        log.clear();
        const Outcome r = run(QString::fromUtf8(c.body).arg(h));
        EXPECT_EQ(r.error, QString()) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
        EXPECT_EQ(log.join(u'|'), QString::fromUtf8(c.log)) << c.body;
    }
    const Outcome unknown = run(QStringLiteral("WriteLn(TObject(%1).NoSuchMember)").arg(h));
    // Unknown names are reported against the recorded class, not against a parent.
    EXPECT_EQ(unknown.error, QStringLiteral("Exception: Unknown member 'NoSuchMember' of class 'TTestReportCode' @3:1"));
}

TEST_F(Members, OwnerDestructionClearsHandles)
{
    // A positive handle shows the component was given one when it was reached through frmMain.
    const Outcome r = run(QStringLiteral("n := Integer(frmMain.edtName); WriteLn(n > 0)"));
    EXPECT_EQ(r.output, QStringLiteral("TRUE\n"));
    const Handle wh = HandleTable::instance().find(w.data());
    // Destroying the form deletes w, its child, and the handle read before must no longer be
    // valid.
    form.reset();
    EXPECT_TRUE(w.isNull());
    const Outcome after = run(QStringLiteral("x := TTestWidget(%1); WriteLn(x.Caption)").arg(wh));
    EXPECT_TRUE(after.error.contains(QStringLiteral("is not valid"))) << after.error.toStdString();
}

} // namespace

#include "binding_members_test.moc"
