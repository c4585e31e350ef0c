// What the host registers: functions from lenient signature texts, constants,
// enumerations, sets, classes with members, objects with owned components.

#include "harness.h"

#include "platform/handles/HandleTable.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// Builds the text that the signature rows expect: each argument as text joined by '|', with a
// nested array written inside brackets, so the arrays [1, 2] and ['z'] give "[1|2]|[z]".
QString joined(const VariantArray& a)
{
    QStringList parts;
    for (const Variant& v : a)
        parts << (v.type() == Variant::Type::Array ? u'[' + joined(v.toArray()) + u']' : v.toString());
    return parts.join(u'|');
}

// One row per signature text: the text is registered as F, the script calls it in the main block,
// and the output must match exactly.
struct Signature {
    const char* signature;
    const char* script;      // main block using it
    const char* expected;    // output
};

// Rows cover defaults of each kind (a negative number, a string, a quote character, a Boolean, nil
// reading as 0, a registered constant, and an enumeration member giving its ordinal 2), as well as
// stray spaces, an unclosed quote, trailing text, a procedure with a result, a function without
// one, open arrays and var/out parameters.
const Signature kSignatures[] = {
    {"function F(A: Integer = -1; S: string = 'x'; C: Char = '\"'; B: Boolean = TRUE; P: Integer = nil; Col: TColor = clRed; Al: Integer = alBottom): string",
     "WriteLn(F)", "-1|x|\"|True|0|255|2\n"},
    {"procedure F (A : Integer ; B : string)", "F(1, 'b'); WriteLn(Log)", "1|b\n"},
    {"function F(const S: string = '): string", "WriteLn('[', F, ']')", "[]\n"},
    {"procedure F(X: Integer);)", "F(5); WriteLn(Log)", "5\n"},
    {"procedure F: Integer", "WriteLn(F + 1)", "1\n"},
    {"function F(X: Integer);", "WriteLn(F(3))", "3\n"},
    {"function F(b: boolean = false; c: Boolean = True): string", "WriteLn(F)", "False|True\n"},
    {"function F(const A: array of Integer; B: array): array of string",
     "R := F([1, 2], ['z']); WriteLn(Length(R), R[0], R[1])", "21|2z\n"},
    {"procedure F(var X: Integer; out S: string; Y: Double = 1.5)", "N := 4; F(N, T); WriteLn(N, T, Log)", "5set4||1.5\n"},
    // a reserved word as a parameter's name
    {"function F(Object: Integer): integer", "WriteLn(F(5))", "5\n"},
};

class Signatures : public ::testing::TestWithParam<Signature> {};

TEST_P(Signatures, ParseLenientlyAndCallThrough)
{
    const Signature& c = GetParam();
    Engine e;
    addStandardLibrary(e);
    e.addConstant(QStringLiteral("clRed"), QStringLiteral("TColor"), Variant(255));
    e.addEnum(QStringLiteral("TAlign"), QStringLiteral("alNone, alTop, alBottom"));
    // Shared by Log and F: F stores the text of its last call's arguments here before it changes
    // them, and Log reads it back into the script.
    auto log = std::make_shared<QString>();
    e.addFunction(QStringLiteral("function Log: string"), [log](VariantArray&) { return Variant(*log); });
    // One callback serves every row and chooses its branch by the number and kind of arguments it
    // receives.
    ASSERT_TRUE(e.addFunction(QString::fromUtf8(c.signature), [log](VariantArray& a) -> Variant {
        *log = joined(a);
        // The var/out row: with N = 4 and Y left at 1.5, the log holds "4||1.5", then N becomes 5
        // and T becomes "set", so the output is "5set4||1.5".
        if (a.size() == 3 && a[1].type() == Variant::Type::String && a[0].isInteger()) {   // the var case
            a[0] = Variant(a[0].toInt() + 1);
            a[1] = Variant(QStringLiteral("set"));
        }
        // The open-array row: F([1, 2], ['z']) returns the strings "1|2" and "z", so Length(R),
        // R[0] and R[1] print as "21|2z".
        if (a.size() == 2 && a[0].type() == Variant::Type::Array) {
            VariantArray r{Variant(joined(a[0].toArray())), Variant(joined(a[1].toArray()))};
            return Variant(r);
        }
        // A single integer argument is echoed back, which gives the output of F(5) and F(3).
        if (a.size() == 1 && a[0].isInteger()) return a[0];
        // With no arguments the result is empty, and the expected "1" from F + 1 shows that it
        // reads as 0.
        if (a.isEmpty()) return Variant();
        // Any other call returns the logged text, so defaults and passed values show up in the
        // output.
        return Variant(*log);
    })) << c.signature;
    // R, N and T are declared for the array and var rows, and the other rows leave them unused.
    const Outcome r = runProgram(QStringLiteral("var R: array of string; N: Integer; T: string;\nbegin %1 end.").arg(QString::fromUtf8(c.script)), &e);
    EXPECT_EQ(r.error, QString()) << c.signature;
    EXPECT_EQ(r.output, QString::fromUtf8(c.expected)) << c.signature;
}

INSTANTIATE_TEST_SUITE_P(Registration, Signatures, ::testing::ValuesIn(kSignatures));

TEST(Registration, UnreadableSignatureIsRefused)
{
    Engine e;
    // A signature with no function name is refused.
    EXPECT_FALSE(e.addFunction(QStringLiteral("function (X: Integer)"), [](VariantArray&) { return Variant(); }));
    // A default that names a constant unknown at registration is refused.
    EXPECT_FALSE(e.addFunction(QStringLiteral("function F(X: Integer = UnknownName)"), [](VariantArray&) { return Variant(); }));
}

TEST(Registration, EnumerationsSetsAndConstants)
{
    Engine e;
    addStandardLibrary(e);
    // From the expected numbers, the members take bits in the order listed: coAutoSize 1,
    // coCanClick 2, coCanInput 4, coCanSort 8.
    e.addSet(QStringLiteral("TColumnOptions"), QStringLiteral("coAutoSize, coCanClick, coCanInput, coCanSort, coDisableMoving"));
    e.addEnum(QStringLiteral("TAlign"), QStringLiteral("alNone, alTop, alBottom"));
    EXPECT_TRUE(e.addConstant(QStringLiteral("HWND_TOPMOST"), QStringLiteral("Integer"), Variant(-1)));
    // The duplicate is refused, and the output still prints -1.
    EXPECT_FALSE(e.addConstant(QStringLiteral("HWND_TOPMOST"), QStringLiteral("Integer"), Variant(7))) << "the first registration holds";
    auto seen = std::make_shared<int>(0);
    // Records the set's integer value as the script passes it in.
    e.addFunction(QStringLiteral("procedure TakeOptions(O: TColumnOptions)"), [seen](VariantArray& a) { *seen = a[0].toInt(); return Variant(); });
    const Outcome r = runProgram(QStringLiteral(
        "var o: TColumnOptions;\n"
        "begin\n"
        "  o := [coAutoSize, coCanSort];\n"
        "  WriteLn(Integer(o), ' ', HWND_TOPMOST, ' ', alBottom);\n"
        "  if coCanSort in o then WriteLn('sortable');\n"
        "  if not (coCanClick in o) then WriteLn('not clickable');\n"        "  if ([coCanSort] <= o) and not (o <= [coCanSort]) and (o = [coCanSort, coAutoSize]) then WriteLn('subset');\n"
        "  o := o + [coCanClick] - [coAutoSize];\n"
        "  TakeOptions(o);\n"
        "end."), &e);
    // [coAutoSize, coCanSort] is 1 + 8 = 9, and alBottom is ordinal 2.
    EXPECT_EQ(r.output, QStringLiteral("9 -1 2\nsortable\nnot clickable\nsubset\n")) << r.error.toStdString();
    // After adding coCanClick and removing coAutoSize the set is 2 + 8 = 10.
    EXPECT_EQ(*seen, 10);
}

// A little object world: handles 1 (form), 2 (edit on the form), 3.. created.
struct World : ObjectHooks {
    // Captions keyed by handle; the Cells property also stores its values here, under keys 100
    // plus the row.
    QMap<std::uint32_t, QString> caption;
    // Only handle 3 is mapped ahead of time, so handles 1 and 2 get an empty class name from
    // className.
    QMap<std::uint32_t, QString> cls{{3, QStringLiteral("TControl")}};
    QStringList events;
    // Handles given out by the TControl constructor start at 10.
    std::uint32_t next = 10;
    QString className(std::uint32_t h) override { return cls.value(h); }
    // Only Tag is answered here, as the handle times 100, so frmOrders (handle 1) gives 100.
    bool getMember(std::uint32_t h, const QString& name, Variant& out) override
    {
        if (name.compare(QLatin1String("Tag"), Qt::CaseInsensitive) != 0) return false;
        out = Variant(int(h) * 100);
        return true;
    }
    // Each event assignment is recorded as "handle.event adapter proc"; assigning nil records an
    // empty proc.
    void assignEvent(std::uint32_t h, const QString& event, const QString& adapter, const QString& proc) override
    {
        events << QStringLiteral("%1.%2 %3 %4").arg(h).arg(event, adapter, proc);
    }
};

struct Objects : ::testing::Test {
    Engine e;
    World world;
    void SetUp() override
    {
        addStandardLibrary(e);
        e.setObjectHooks(&world);
        // TComponent has no parent.
        auto component = e.addClass(QStringLiteral("TComponent"), {});
        component->addProperty(QStringLiteral("Name"), QStringLiteral("string"), [](std::uint32_t h) { return Variant(QStringLiteral("obj%1").arg(h)); });
        auto control = e.addClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
        ASSERT_TRUE(control);
        World* w = &world;
        // The owner argument is ignored; each call takes the next handle and records it as a
        // TControl.
        control->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [w](std::uint32_t, VariantArray&) {
            const std::uint32_t h = w->next++;
            w->cls[h] = QStringLiteral("TControl");
            return Variant::object(h);
        });
        control->addProperty(QStringLiteral("Caption"), QStringLiteral("string"),
                             [w](std::uint32_t h) { return Variant(w->caption.value(h)); },
                             [w](std::uint32_t h, const Variant& v) { w->caption[h] = v.toString(); });
        control->addProperty(QStringLiteral("Handle"), QStringLiteral("Integer"), [](std::uint32_t h) { return Variant(int(h)); });
        // Increments the var parameter and returns the prefix followed by the caption: with n = 1
        // and caption "abc" the results are ">abc" and n = 2.
        control->addMethod(QStringLiteral("function Describe(Prefix: string; var Count: Integer): string"),
                           [w](std::uint32_t h, VariantArray& a) {
                               a[1] = Variant(a[1].toInt() + 1);
                               return Variant(a[0].toString() + w->caption.value(h));
                           });
        // A write stores the value by row only, ignoring the column; a read returns
        // "handle:row,col=" plus the stored value, so frmOrders.Cells[3, 4] reads "1:3,4=x".
        control->addIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("string"),
                                  [w](std::uint32_t h, VariantArray& a, bool write) {
                                      const QString key = QStringLiteral("%1:%2,%3").arg(h).arg(a[0].toInt()).arg(a[1].toInt());
                                      if (write) { w->caption[100 + std::uint32_t(a[0].toInt())] = a[2].toString(); return Variant(); }
                                      return Variant(key + u'=' + w->caption.value(100 + std::uint32_t(a[0].toInt())));
                                  });
        // The default property lets frmOrders[21] read as Items[21], which is 21 * 2 = 42.
        control->addDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("Integer"),
                                    [](std::uint32_t, VariantArray& a, bool) { return Variant(a[0].toInt() * 2); });
        control->addEvent(QStringLiteral("OnClick"), QStringLiteral("TfsNotifyEvent"));
        // The class is refused because TControl is already registered above, even though a
        // different parent is named here.
        EXPECT_FALSE(e.addClass(QStringLiteral("TControl"), QStringLiteral("TObject"))) << "a known class is not added again";
        e.addClass(QStringLiteral("TEdit"), QStringLiteral("TControl"));
        e.addClass(QStringLiteral("TAForm"), QStringLiteral("TControl"));
        // frmOrders is handle 1, and its component edtName is handle 2.
        e.addObject(QStringLiteral("frmOrders"), QStringLiteral("TAForm"), 1,
                    {Component{QStringLiteral("edtName"), QStringLiteral("TEdit"), 2}});
    }
};

TEST_F(Objects, MembersPropertiesAndComponents)
{
    const Outcome r = runProgram(QStringLiteral(
        "procedure Clicked(Sender: TObject); begin end;\n"
        "var c: TControl; n: Integer; s: string;\n"
        "begin\n"
        "  frmOrders.edtName.Caption := 'abc';\n"
        "  WriteLn(frmOrders.edtName.Caption, ' ', frmOrders.edtName.Name, ' ', frmOrders.Handle);\n"
        "  n := 1;\n"
        "  WriteLn(frmOrders.edtName.Describe('>', n), ' ', n);\n"
        "  frmOrders.Cells[3, 4] := 'x';\n"
        "  WriteLn(frmOrders.Cells[3, 4], ' ', frmOrders[21]);\n"
        "  c := TControl.Create(frmOrders);\n"
        "  c.Caption := 'new';\n"
        "  with c do begin Caption := Caption + '!'; WriteLn(Caption) end;\n"
        "  WriteLn(c is TControl, ' ', frmOrders is TControl, ' ', frmOrders.edtName is TAForm);\n"
        "  WriteLn(Integer(c) = c.Handle, ' ', frmOrders.Tag);\n"
        "  frmOrders.OnClick := Clicked;\n"
        "  frmOrders.OnClick := nil;\n"
        "  frmOrders.OnClick := @Clicked;\n"
        "end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("abc obj2 1\n>abc 2\n1:3,4=x 42\nnew!\nTRUE TRUE FALSE\nTRUE 100\n"));
    // Three assignments give three records: the one from nil has an empty procedure name, and
    // @Clicked reads like Clicked.
    EXPECT_EQ(world.events, (QStringList{QStringLiteral("1.OnClick TfsNotifyEvent Clicked"), QStringLiteral("1.OnClick TfsNotifyEvent "),
                                    QStringLiteral("1.OnClick TfsNotifyEvent Clicked")}));
}

TEST_F(Objects, BadObjectUseIsAScriptError)
{
    struct Bad { const char* body; const char* error; };
    // Each error gives the exception class, the message and a line:column position; the line is 2
    // because the body follows the var line.
    const Bad cases[] = {
        {"c := nil; c.Caption := 'x'", "EAccessViolation: Access to 'Caption' of a nil object @2:17"},
        {"WriteLn(frmOrders.NoSuchThing)", "Exception: Unknown member 'NoSuchThing' of class 'TAForm' @2:7"},
        {"c := TControl(frmOrders.edtName); c.Handle := 5", "Exception: Property 'Handle' is read-only @2:41"},
        {"c := frmOrders as TEdit", "EInvalidCast: Invalid class typecast: TAForm is not a TEdit @2:7"},
    };
    for (const Bad& b : cases) {
        const Outcome r = runProgram(QStringLiteral("var c: TControl;\nbegin %1 end.").arg(QString::fromUtf8(b.body)), &e);
        EXPECT_EQ(r.error, QString::fromUtf8(b.error)) << b.body;
    }
}

} // namespace

// Engines keep their own members; a class's parent is the process's, as the
// handle table's class checks see it.
TEST(Registration, EnginesAndTheHandleTableShareOneParentPerClass)
{
    // Makes a read-only getter that returns fixed text whatever the handle is.
    auto kind = [](const char* text) { return [text](std::uint32_t) { return Variant(QString::fromLatin1(text)); }; };
    Engine first, second;
    ASSERT_TRUE(first.addClass(QStringLiteral("TRegBase"), {}));
    first.findClass(QStringLiteral("TRegBase"))->addProperty(QStringLiteral("Kind"), QStringLiteral("string"), kind("first"));
    ASSERT_TRUE(first.addClass(QStringLiteral("TRegShape"), QStringLiteral("TRegBase")));
    ASSERT_TRUE(second.addClass(QStringLiteral("TRegOther"), {}));
    ASSERT_TRUE(second.addClass(QStringLiteral("TRegBase"), {}));
    second.findClass(QStringLiteral("TRegBase"))->addProperty(QStringLiteral("Kind"), QStringLiteral("string"), kind("second"));
    // The second engine names TRegOther as the parent, yet the output shows that the parent from
    // the first registration, TRegBase, is the one that holds.
    ASSERT_TRUE(second.addClass(QStringLiteral("TRegShape"), QStringLiteral("TRegOther")));

    int shape = 0;
    // The handle table is a single process-wide instance shared by every engine.
    HandleTable& table = HandleTable::instance();
    // The object is registered under TRegShape, so class checks on its handle follow TRegShape's
    // parent.
    const std::uint32_t h = table.add(&shape, QStringLiteral("TRegShape"));
    second.addObject(QStringLiteral("Shape"), QStringLiteral("TRegShape"), h);
    const Outcome r = runProgram(QStringLiteral("begin WriteLn(Shape is TRegBase, ' ', Shape is TRegOther, ' ', Shape.Kind) end."), &second);
    EXPECT_EQ(r.error, QString());
    // Kind comes from the second engine's own TRegBase property, while the is checks follow the
    // shared parent.
    EXPECT_EQ(r.output, QStringLiteral("TRUE FALSE second\n"));
    // A class check asking for the parent class gives the pointer back; asking for an unrelated
    // class gives null.
    EXPECT_EQ(table.pointer(h, QStringLiteral("TRegBase")), &shape);
    EXPECT_EQ(table.pointer(h, QStringLiteral("TRegOther")), nullptr);
    // Releases the handle so the process-wide table does not keep it after this test.
    table.release(h);
}
