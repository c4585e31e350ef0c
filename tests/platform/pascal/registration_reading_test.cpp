// Tables of functions and the methods of classes are read when a script first
// names them; what they read is what they would have read when registered,
// and a later registration of a name stands over an earlier one as before.

#include "harness.h"

#include "platform/pascal/registry.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

Variant one(VariantArray&) { return Variant(1); }
Variant two(VariantArray&) { return Variant(2); }
Variant firstArgument(VariantArray& a) { return a.value(0); }

struct Case {
    const char* what;
    void (*registerOn)(Engine& e);
    const char* script;     // main block
    const char* expected;   // output, or "!" and a part of the compile error
};

const Case kCases[] = {
    {"a default names a constant registered before the table",
     [](Engine& e) {
         e.addConstant(QStringLiteral("Before"), QStringLiteral("Integer"), Variant(7));
         static const std::vector<FunctionRow> rows = {{"function A(X: Integer = Before): Integer", firstArgument}};
         e.addFunctions(rows);
     },
     "WriteLn(A)", "7\n"},
    {"a default names a constant registered after the table: the row is left out",
     [](Engine& e) {
         static const std::vector<FunctionRow> rows = {{"function B(X: Integer = After): Integer", firstArgument}};
         e.addFunctions(rows);
         e.addConstant(QStringLiteral("After"), QStringLiteral("Integer"), Variant(9));
     },
     "WriteLn(B)", "!'B'"},
    {"a later addFunction stands over the table's row",
     [](Engine& e) {
         static const std::vector<FunctionRow> rows = {{"function C: Integer", one}};
         e.addFunctions(rows);
         e.addFunction(QStringLiteral("function C: Integer"), two);
     },
     "WriteLn(C)", "2\n"},
    {"a later table stands over an earlier addFunction",
     [](Engine& e) {
         e.addFunction(QStringLiteral("function D: Integer"), one);
         static const std::vector<FunctionRow> rows = {{"function D: Integer", two}};
         e.addFunctions(rows);
     },
     "WriteLn(D)", "2\n"},
    {"a later row that cannot be read leaves the earlier row standing",
     [](Engine& e) {
         static const std::vector<FunctionRow> first = {{"function E: Integer", one}};
         static const std::vector<FunctionRow> second = {{"function E(X: Integer = Nowhere): Integer", two}};
         e.addFunctions(first);
         e.addFunctions(second);
     },
     "WriteLn(E)", "1\n"},
    {"a row whose signature is withheld is not registered",
     [](Engine& e) {
         static const char* const signatures[] = {"function Shown: Integer", "function Hidden: Integer"};
         e.addFunctions(2, [](std::size_t i) { return i == 1 ? nullptr : signatures[i]; },
                        [](std::size_t) { return NativeFn(one); });
     },
     "WriteLn(Shown); WriteLn(Hidden)", "!'Hidden'"},
    {"a type named before the engine knows it reads as it did then",
     [](Engine& e) {
         e.addConstant(QStringLiteral("Early"), QStringLiteral("TLater"), Variant(5));
         e.addTypeAlias(QStringLiteral("TLater"), QStringLiteral("Integer"));
         e.addConstant(QStringLiteral("Late"), QStringLiteral("TLater"), Variant(7));
     },
     "WriteLn(Late + 1)", "8\n"},
};

// Each case as registered at once, and as an installation made later: the
// same program reads the same either way.
class TableRows : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(TableRows, ReadAsRegistered)
{
    const auto& [c, later] = GetParam();
    Engine e;
    if (later) {
        e.installLater([registerOn = c.registerOn](Engine& on) {
            addStandardLibrary(on);
            registerOn(on);
        });
    } else {
        addStandardLibrary(e);
        c.registerOn(e);
    }
    const Outcome r = runProgram(QStringLiteral("begin %1 end.").arg(QString::fromUtf8(c.script)), &e);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(u'!')) {
        EXPECT_FALSE(r.compiled) << c.what << (later ? " (later)" : "");
        EXPECT_TRUE(r.error.contains(expected.mid(1))) << c.what << ": " << r.error.toStdString();
    } else {
        EXPECT_EQ(r.error, QString()) << c.what << (later ? " (later)" : "");
        EXPECT_EQ(r.output, expected) << c.what << (later ? " (later)" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Registration, TableRows, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()));

// An installation made later is made when a program first names something,
// once, and not for a program that names nothing registered.
TEST(InstalledLater, MadeWhenFirstNamed)
{
    Engine e;
    int made = 0;
    e.installLater([&made](Engine& on) {
        ++made;
        on.addConstant(QStringLiteral("Answer"), QStringLiteral("Integer"), Variant(42));
        on.addSet(QStringLiteral("TFlags"), QStringLiteral("flA, flB"));
        static const std::vector<FunctionRow> rows = {{"function Twice(X: Integer = Answer): Integer",
                                                       [](VariantArray& a) { return Variant(a.value(0).toInt() * 2); }}};
        on.addFunctions(rows);
    });
    e.setSource(QStringLiteral("var i: Integer; begin i := 1; while i < 3 do i := i + 1 end."));
    ASSERT_TRUE(e.compile()) << e.errorMessage().toStdString();
    e.execute();
    EXPECT_EQ(made, 0);
    e.setSource(QStringLiteral("var i: Integer; begin i := Twice end."));
    ASSERT_TRUE(e.compile()) << e.errorMessage().toStdString();
    EXPECT_EQ(made, 1);

    const Outcome r = runProgram(QStringLiteral("begin WriteLn(Twice, ' ', Twice(2), ' ', flB in [flA, flB]) end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("84 4 TRUE\n"));
    EXPECT_EQ(made, 1);
}

// What is registered at once after it meets it as it would have met it made
// at once: a known constant is skipped, a later function stands over its own.
TEST(InstalledLater, LaterRegistrationsMeetIt)
{
    Engine e;
    e.installLater([](Engine& on) {
        on.addConstant(QStringLiteral("Size"), QStringLiteral("Integer"), Variant(1));
        on.addFunction(QStringLiteral("function Kind: string"), [](VariantArray&) { return Variant(QStringLiteral("library")); });
    });
    EXPECT_FALSE(e.addConstant(QStringLiteral("Size"), QStringLiteral("Integer"), Variant(2)));
    EXPECT_TRUE(e.addFunction(QStringLiteral("function Kind: string"), [](VariantArray&) { return Variant(QStringLiteral("host")); }));
    const Outcome r = runProgram(QStringLiteral("begin WriteLn(Size, ' ', Kind) end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("1 host\n"));
}

// An engine under the one it is pending on sees it, by name and as a
// default of its own registrations.
TEST(InstalledLater, SeenFromAnEngineUnderIt)
{
    Engine global;
    global.installLater([](Engine& on) {
        on.addConstant(QStringLiteral("Base"), QStringLiteral("Integer"), Variant(10));
        on.addTypeAlias(QStringLiteral("TAmount"), QStringLiteral("Integer"));
    });
    Engine unit;
    unit.setParent(&global);
    static const std::vector<FunctionRow> rows = {{"function Plus(X: TAmount = Base): TAmount",
                                                   [](VariantArray& a) { return Variant(a.value(0).toInt() + 1); }}};
    unit.addFunctions(rows);
    const Outcome r = runProgram(QStringLiteral("var a: TAmount; begin a := Base; WriteLn(Plus, ' ', Plus(a * 2)) end."), &unit);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("11 21\n"));
}

// Objects of one class, made by its constructor.
struct Made : ObjectHooks {
    QString className(std::uint32_t h) override { return h >= 100 ? QStringLiteral("TDerived") : QString(); }
};

// A method is read when first named, by the compiler (a typed variable) or
// at run time (a variant): one whose signature cannot be read, because it
// names a constant registered after it, is left out, and the parent's method
// of that name answers, as if it had never been registered.
TEST(ReadWhenNamed, MethodsReadAsRegistered)
{
    Engine e;
    addStandardLibrary(e);
    Made made;
    e.setObjectHooks(&made);
    e.addConstant(QStringLiteral("Known"), QStringLiteral("Integer"), Variant(4));
    auto base = e.addClass(QStringLiteral("TBase"), QStringLiteral("TObject"));
    base->addMethod(QStringLiteral("function Who(X: Integer = 0): string"),
                    [](std::uint32_t, VariantArray& a) { return Variant(QStringLiteral("base%1").arg(a.value(0).toInt())); });
    base->addMethod(QStringLiteral("function Size(X: Integer = Known): Integer"),
                    [](std::uint32_t, VariantArray& a) { return a.value(0); });
    auto derived = e.addClass(QStringLiteral("TDerived"), QStringLiteral("TBase"));
    derived->addConstructor(QStringLiteral("constructor Create"), [](std::uint32_t, VariantArray&) { return Variant::object(100); });
    derived->addMethod(QStringLiteral("function Who(X: Integer = Unknown): string"),
                       [](std::uint32_t, VariantArray&) { return Variant(QStringLiteral("derived")); });
    e.addConstant(QStringLiteral("Unknown"), QStringLiteral("Integer"), Variant(3));
    const Outcome r = runProgram(QStringLiteral("var d: TDerived; v: Variant;\n"
                                                "begin\n"
                                                "  d := TDerived.Create; v := d;\n"
                                                "  WriteLn(d.Who, ' ', v.Who, ' ', d.Who(2));\n"
                                                "  WriteLn(d.Size, ' ', v.Size(6));\n"
                                                "end."),
                                 &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("base0 base0 base2\n4 6\n"));
}

TEST(ReadWhenNamed, LowerCaseNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"already_lower1", "already_lower1"}, {"StringReplace", "stringreplace"},
        {"VK_F12", "vk_f12"}, {"ÄußerST", "äußerst"},
    };
    for (const auto& [name, lower] : cases)
        EXPECT_EQ(lowerName(QString::fromUtf8(name)), QString::fromUtf8(lower)) << name;
}

} // namespace
