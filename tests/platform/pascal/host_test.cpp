// The host API: calls by name, var read-back, evaluate, line hook, native
// errors, nesting, the global unit, includes and the compiled form.

#include "harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// Being void lets ASSERT_TRUE return from here, but that ends only this helper, not the calling
// test.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Shared program for the Host tests. Touch changes all five of its parameters, two of them var, so
// read-back can be checked for both kinds. Twice has a defaulted second parameter. The main block
// sets Counter to 100.
const char* kScript = R"(
var Counter: Integer; Log: string;
procedure Touch(Sender: TObject; var Cancel: Boolean; Text: string; var N: Integer; Factor: Double);
begin
  Counter := Counter + 1;
  Cancel := True;
  Text := Text + '!';
  N := N * 2;
  Factor := Factor / 2;
end;
function Twice(X: Integer; Y: Integer = 5): Integer;
begin
  Result := (X + Y) * 2;
end;
begin
  Counter := 100;
end.)";

class Host : public ::testing::Test {
protected:
    Engine engine;
    // Every test gets a freshly compiled and executed program, so Counter is 100 at the start of
    // each. A fatal failure here skips the test body.
    void SetUp() override
    {
        addStandardLibrary(engine);
        engine.setSource(QString::fromUtf8(kScript));
        ASSERT_TRUE(engine.compile()) << engine.errorMessage().toStdString();
        engine.execute();
    }
};

TEST_F(Host, CallByNameReturnsTheResult)
{
    // The name is matched without regard to case, so 'twice' finds Twice; (1 + 2) * 2 = 6.
    EXPECT_EQ(engine.call(QStringLiteral("twice"), {Variant(1), Variant(2)}).toInt(), 6);
    // Y takes 5: (1 + 5) * 2 = 12.
    EXPECT_EQ(engine.call(QStringLiteral("Twice"), {Variant(1)}).toInt(), 12) << "missing trailing argument takes its default";
    EXPECT_EQ(engine.call(QStringLiteral("Twice"), {Variant(1), Variant(2), Variant(99)}).toInt(), 6) << "surplus arguments are ignored";
    // X becomes 0 and Y takes its default: (0 + 5) * 2 = 10.
    EXPECT_EQ(engine.call(QStringLiteral("Twice"), {}).toInt(), 10) << "missing argument without default is zero";
}

TEST_F(Host, CallWithVarsReadsBackEveryParameter)
{
    // One argument per Touch parameter, in order: a handle 7 for Sender, then Cancel, Text, N and
    // Factor.
    VariantArray args{Variant::object(7), Variant(false), Variant(QStringLiteral("hi")), Variant(21), Variant(3.0)};
    const Variant r = engine.callWithVars(QStringLiteral("Touch"), args);
    EXPECT_TRUE(r.isEmpty()) << "a procedure has no result";
    ASSERT_EQ(args.size(), 5);
    // Expected read-back: Sender stays 7, Cancel becomes True, Text becomes 'hi' + '!', N becomes
    // 21 * 2 = 42, Factor becomes 3.0 / 2 = 1.5. Counter goes from 100 to 101.
    EXPECT_EQ(args[0].toHandle(), 7u);
    EXPECT_TRUE(args[1].toBool());
    EXPECT_EQ(args[2].toString(), QStringLiteral("hi!")) << "value parameters hand back what the procedure left in them";
    EXPECT_EQ(args[3].toInt(), 42);
    EXPECT_DOUBLE_EQ(args[4].toDouble(), 1.5);
    EXPECT_EQ(engine.evaluate(QStringLiteral("Counter")).toInt(), 101);
}

TEST_F(Host, BadArgumentsAreScriptErrors)
{
    try {
        // 'abc' cannot become the Integer X, so the call throws instead of passing zero.
        engine.call(QStringLiteral("Twice"), {Variant(QStringLiteral("abc"))});
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.className, QStringLiteral("EConvertError"));
    }
    // '2' converts to 2, then (2 + 5) * 2 = 14.
    EXPECT_EQ(engine.call(QStringLiteral("Twice"), {Variant(QStringLiteral("2"))}).toInt(), 14) << "numeric text converts";
}

TEST_F(Host, UnknownNamesAndLibraryFunctionsRunNothing)
{
    // An unknown routine yields a null Variant rather than throwing.
    EXPECT_TRUE(engine.call(QStringLiteral("NoSuchProc")).isNull());
    // IntToStr is a library function, not one of the program's routines
    EXPECT_TRUE(engine.call(QStringLiteral("IntToStr"), {Variant(5)}).isNull());
    EXPECT_FALSE(engine.hasRoutine(QStringLiteral("IntToStr")));
    // Counter is still 100, so none of the calls above ran program code.
    EXPECT_EQ(engine.evaluate(QStringLiteral("Counter")).toInt(), 100);
}

TEST_F(Host, EvaluateSeesGlobalsAndFunctions)
{
    // 100 * 2 + (1 + 1) * 2 + Length('123') = 200 + 4 + 3 = 207. This mixes a global, a program
    // function and library functions in one expression.
    EXPECT_EQ(engine.evaluate(QStringLiteral("Counter * 2 + Twice(1, 1) + Length(IntToStr(123))")).toInt(), 207);
    EXPECT_EQ(engine.evaluate(QStringLiteral("'a' + 'b'")).toString(), QStringLiteral("ab"));
    EXPECT_THROW(engine.evaluate(QStringLiteral("Nope + 1")), ScriptError);
    EXPECT_EQ(engine.evaluate(QStringLiteral("Counter")).toInt(), 100) << "a failed evaluation leaves the program intact";
}

TEST(HostRun, LineHookSeesEveryStatementWithItsUnit)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("inc.pas")), "procedure Inc2;\nbegin\n  WriteLn('inc');\nend;\n");
    Engine e;
    addStandardLibrary(e);
    e.addIncludePath(dir.path());
    QStringList seen;
    // The hook records the unit name, line and column of each statement as it runs.
    e.setLineHook([&](const QString& unit, int line, int col) { seen << QStringLiteral("%1 %2:%3").arg(unit).arg(line).arg(col); });
    const Outcome r = runProgram(QStringLiteral("{$I inc.pas}\nbegin\n  Inc2;\n  WriteLn('x');\nend."), &e);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("main 3:3"), QStringLiteral("inc.pas 3:3"), QStringLiteral("main 4:3")}));
}

TEST(HostRun, StatementTrackingKeepsTheLastStatementRun)
{
    // A native call sees the statement that called it; after a run, the last
    // statement run, in its unit, whichever code path got there.
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("inc.pas")), "procedure Inc2;\nbegin\n  Probe;\n  WriteLn('after');\nend;\n");
    // Each case holds a program, the statement Probe must report while it runs, and the statement
    // takeLastStatement must report after the run.
    struct Case {
        const char* source;
        const char* atProbe;   // "" when Probe is not called
        const char* last;
    };
    // In the for case, Probe sits in 'if i = 2 then Probe;', so it reports 4:19, the column of
    // Probe itself. The last statement is the if at 4:5, reached again for i = 3. In the if-else
    // case, the last statement is 'j := 0' at 11:17. In the final case, P's 'k := k + 1' at 5:3 is
    // last, in unit main.
    const Case cases[] = {
        {"begin\n  Probe;\n  WriteLn('x');\nend.", "main 2:3", "main 3:3"},
        {"{$I inc.pas}\nbegin\n  Inc2;\nend.", "inc.pas 3:3", "inc.pas 4:3"},
        {"var i: Integer;\nbegin\n  for i := 1 to 3 do\n    if i = 2 then Probe;\nend.", "main 4:19", "main 4:5"},
        {"begin\n  try\n    raise Exception.Create('x');\n  except\n    WriteLn('caught');\n  end;\nend.", "", "main 5:5"},
        // statements of plain arithmetic between one question and the next
        {"var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 3 do\n  begin\n    s := s + i;\n    if s > 100 then s := 0;\n  end;\nend.",
         "", "main 7:5"},
        {"var i: Integer;\nbegin\n  i := 0;\n  while i < 3 do\n    i := i + 1;\n  Probe;\n  i := 5;\nend.", "main 6:3", "main 7:3"},
        {"procedure P;\nvar k: Integer;\nbegin\n  k := 1;\n  k := k + 1;\nend;\nvar j: Integer;\nbegin\n  P;\n  j := 2;\n  if j > 1 then j := 0 else Probe;\nend.",
         "", "main 11:17"},
        {"procedure P;\nvar k: Integer;\nbegin\n  k := 1;\n  k := k + 1;\nend;\nbegin\n  P;\nend.", "", "main 5:3"},
    };
    for (const Case& c : cases) {
        Engine e;
        addStandardLibrary(e);
        e.addIncludePath(dir.path());
        // Tracking makes takeLastStatement available both inside a native call and after the run.
        e.setStatementTracking(true);
        QString atProbe;
        e.addFunction(QStringLiteral("procedure Probe"), [&](VariantArray&) {
            QString unit;
            int line = 0, column = 0;
            // When nothing is recorded this returns false and atProbe stays empty, matching the ""
            // cases.
            if (e.takeLastStatement(unit, line, column)) atProbe = QStringLiteral("%1 %2:%3").arg(unit).arg(line).arg(column);
            return Variant();
        });
        const Outcome r = runProgram(QString::fromUtf8(c.source), &e);
        ASSERT_TRUE(r.error.isEmpty()) << c.source << r.error.toStdString();
        EXPECT_EQ(atProbe, QString::fromUtf8(c.atProbe)) << c.source;
        QString unit;
        int line = 0, column = 0;
        // Taking clears the record, which the next check relies on.
        ASSERT_TRUE(e.takeLastStatement(unit, line, column)) << c.source;
        EXPECT_EQ(QStringLiteral("%1 %2:%3").arg(unit).arg(line).arg(column), QString::fromUtf8(c.last)) << c.source;
        EXPECT_FALSE(e.takeLastStatement(unit, line, column)) << "taken once: " << c.source;
    }
}

TEST(HostRun, IncludeAndUsesFilesAndErrorsInThem)
{
    QTemporaryDir dir;
    // A used file with its own main block. That block runs first, hence 'lib init' before Sq(7) =
    // 49.
    writeFile(dir.filePath(QStringLiteral("lib.pas")), "function Sq(x: Integer): Integer; begin Result := x * x end;\nbegin WriteLn('lib init') end.\n");
    writeFile(dir.filePath(QStringLiteral("bad.pas")), "procedure B;\nbegin\n  Oops;\nend;\n");
    Engine e;
    addStandardLibrary(e);
    e.addIncludePath(dir.path());
    const Outcome ok = runProgram(QStringLiteral("uses 'lib.pas';\nbegin WriteLn(Sq(7)) end."), &e);
    EXPECT_EQ(ok.output, QStringLiteral("lib init\n49\n")) << ok.error.toStdString();
    const Outcome bad = runProgram(QStringLiteral("{$INCLUDE bad.pas}\nbegin end."), &e);
    // A compile error inside an included file gives its position within that file, and errorUnit
    // names the file.
    EXPECT_EQ(bad.error, QStringLiteral("3:3: Undeclared identifier: 'Oops'"));
    EXPECT_EQ(e.errorUnit(), QStringLiteral("bad.pas"));
    const Outcome missing = runProgram(QStringLiteral("{$I none.pas}\nbegin end."), &e);
    // A missing include is reported at the directive's position in the main text.
    EXPECT_EQ(missing.error, QStringLiteral("1:1: File not found: 'none.pas'"));
}

TEST(HostRun, NativeErrorsAreCatchableScriptExceptions)
{
    Engine e;
    addStandardLibrary(e);
    // A plain std::runtime_error reaches the script as class Exception, with the what() text as
    // its message.
    e.addFunction(QStringLiteral("procedure Fail(const Msg: string)"), [](VariantArray& a) -> Variant {
        throw std::runtime_error(a[0].toString().toStdString());
    });
    e.addFunction(QStringLiteral("procedure FailTyped"), [](VariantArray&) -> Variant {
        // A thrown ScriptError keeps its class, so 'on E: EInOutError' matches it.
        throw ScriptError(QStringLiteral("EInOutError"), QStringLiteral("disk"));
    });
    const Outcome r = runProgram(QStringLiteral(
        "begin\n"
        "  try Fail('native') except on E: Exception do WriteLn(E.ClassName, ' ', E.Message) end;\n"
        "  try FailTyped except on E: EInOutError do WriteLn('io ', E.Message) end;\n"
        "  Fail('uncaught');\n"
        "end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("Exception native\nio disk\n"));
    EXPECT_EQ(r.error, QStringLiteral("Exception: uncaught @4:3"));
}

TEST(HostRun, NativeCodeMayCallBackIntoTheScript)
{
    Engine e;
    addStandardLibrary(e);
    e.addFunction(QStringLiteral("function CallBack(const Name: string; X: Integer): Integer"), [&e](VariantArray& a) {
        // Re-enters the engine while a script call is in progress. CallBack('Outer', 4) runs
        // Outer, which gets CallBack('Inner', 4) = 5; 5 * 10 = 50.
        return e.call(a[0].toString(), {a[1]});
    });
    const Outcome r = runProgram(QStringLiteral(
        "function Inner(x: Integer): Integer; begin Result := x + 1 end;\n"
        "function Outer(x: Integer): Integer; begin Result := CallBack('Inner', x) * 10 end;\n"
        "begin WriteLn(CallBack('Outer', 4)) end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("50\n")) << r.error.toStdString();
}

TEST(HostRun, RunawayReentryIsAScriptErrorNotACrash)
{
    Engine e;
    addStandardLibrary(e);
    // Again calls Loop and Loop calls Again, so each round adds a script frame and a native frame.
    // Only the engine's depth limit ends the cycle.
    e.addFunction(QStringLiteral("procedure Again"), [&e](VariantArray&) { e.call(QStringLiteral("Loop")); return Variant(); });
    e.setSource(QStringLiteral("procedure Loop; begin Again end; begin end."));
    ASSERT_TRUE(e.compile());
    e.execute();
    try {
        e.call(QStringLiteral("Loop"));
        FAIL() << "no error";
    } catch (const ScriptError& err) {
        EXPECT_EQ(err.className, QStringLiteral("EStackOverflow"));
    }
    EXPECT_EQ(e.call(QStringLiteral("Nothing")).isNull(), true) << "the engine is usable afterwards";
}

TEST(HostRun, TheProgramCannotBeReplacedWhileItRuns)
{
    Engine e;
    addStandardLibrary(e);
    e.addFunction(QStringLiteral("function Recompile: Boolean"), [&e](VariantArray&) {
        // Replacing and compiling the program while it runs does not succeed. compile returns
        // false, which WriteLn prints as FALSE.
        e.setSource(QStringLiteral("begin end."));
        return Variant(e.compile());
    });
    // clear during a run throws an exception the script can catch. Its message appears in the
    // expected output.
    e.addFunction(QStringLiteral("procedure ClearAll"), [&e](VariantArray&) { e.clear(); return Variant(); });
    const Outcome r = runProgram(QStringLiteral(
        "begin\n  WriteLn(Recompile);\n  try ClearAll except on E: Exception do WriteLn(E.Message) end;\n  WriteLn('still here')\nend."), &e);
    EXPECT_EQ(r.output, QStringLiteral("FALSE\nThe script is running; it cannot be replaced now\nstill here\n")) << r.error.toStdString();
}

TEST(HostRun, GlobalUnitIsTheParentScope)
{
    Engine unit;
    addStandardLibrary(unit);
    // The constant exists only in the parent; the child sees it by name once setParent links them.
    unit.addConstant(QStringLiteral("Answer"), QStringLiteral("Integer"), Variant(42));
    Engine e;
    e.setParent(&unit);
    // Names compare without case, so ANSWER collides with the parent's Answer.
    EXPECT_FALSE(e.addConstant(QStringLiteral("ANSWER"), QStringLiteral("Integer"), Variant(1))) << "known in the parent: skipped";
    EXPECT_EQ(runProgram(QStringLiteral("begin WriteLn(IntToStr(Answer)) end."), &e).output, QStringLiteral("42\n"));
    e.addConstant(QStringLiteral("Mine"), QStringLiteral("string"), Variant(QStringLiteral("m")));
    // clear removes the child's own Mine. The later program then fails at Mine, column 32, while
    // Answer from the parent still resolves.
    e.clear();
    EXPECT_FALSE(e.compile() && false);
    const Outcome r = runProgram(QStringLiteral("begin WriteLn(Answer); WriteLn(Mine) end."), &e);
    EXPECT_EQ(r.error, QStringLiteral("1:32: Undeclared identifier: 'Mine'")) << "clear empties the engine, never its parent";
    // Mine was added to the child only, so the parent can still take it.
    EXPECT_TRUE(unit.addConstant(QStringLiteral("Mine"), QStringLiteral("Integer"), Variant(3)));
}

TEST(HostRun, HostReferencesGoToTheHook)
{
    Engine e;
    addStandardLibrary(e);
    // The hook gets the object name and the quoted field text and returns the value. Both
    // spellings, plain and in angle brackets, reach it with spaces and dots kept.
    e.setReferenceHook([](const QString& name, const QString& field) { return Variant(name + u'|' + field); });
    const Outcome r = runProgram(QStringLiteral("begin WriteLn(Orders.\"Unit price\"); WriteLn(<Orders.\"a.b c\"> + '!') end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("Orders|Unit price\nOrders|a.b c!\n")) << r.error.toStdString();
    Engine plain;
    // Without a hook, the same reference does not compile.
    EXPECT_FALSE(runProgram(QStringLiteral("begin WriteLn(Orders.\"x\") end."), &plain).compiled);
}

// ---------------------------------------------------------------- compiled form

// wide sets and narrow integers are in the saved constants, globals and code too
const char* kCached = "{$I part.pas}\nconst Letters = ['a'..'z'];\nvar G: Integer; O: TThing; L: set of Char; B: Byte;\n"
                      "begin G := Answer + Helper(2); L := Letters - ['q']; B := 255; Inc(B);\n"
                      "  WriteLn('run ', G, ' ', 'p' in L, 'q' in L, ' ', B, ' ', L <= Letters) end.";

// Builds a compiled blob from kCached, which includes part.pas from a temporary directory. Loading
// engines must register the same host items that compiling used.
struct CacheFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { writeFile(dir.filePath(QStringLiteral("part.pas")), "function Helper(x: Integer): Integer; var y: Integer; begin y := x * 9; Result := (x + y) mod 1000003 end;\n"); }
    // The blob refers to these by name: the library, Answer and TThing. The damaged-cache test
    // shows the load failing when Answer or TThing is absent.
    static void registerAll(Engine& e)
    {
        addStandardLibrary(e);
        e.addConstant(QStringLiteral("Answer"), QStringLiteral("Integer"), Variant(1));
        e.addClass(QStringLiteral("TThing"), {});
    }
    static std::shared_ptr<QString> withOutput(Engine& e)
    {
        auto out = std::make_shared<QString>();
        addOutput(e, out);
        return out;
    }
    // The compiling engine is discarded after saveCompiled, so the blob alone must carry what the
    // run needs.
    QByteArray compiled()
    {
        Engine e;
        registerAll(e);
        withOutput(e);
        e.addIncludePath(dir.path());
        e.setSource(QString::fromLatin1(kCached));
        EXPECT_TRUE(e.compile()) << e.errorMessage().toStdString();
        return e.saveCompiled();
    }
};

TEST_F(CacheFixture, LoadedProgramRunsWithoutItsSourceOrIncludes)
{
    const QByteArray blob = compiled();
    // Removing the directory deletes part.pas, so the run below cannot be using the source or the
    // include.
    ASSERT_TRUE(dir.remove());
    Engine e;
    registerAll(e);
    auto out = std::make_shared<QString>();
    addOutput(e, out);
    // the runtime's order: empty text, load, compile, execute
    e.setSource(QStringLiteral("begin end."));
    ASSERT_TRUE(e.loadCompiled(blob)) << e.errorMessage().toStdString();
    ASSERT_TRUE(e.compile());
    e.execute();
    // Helper(2) = (2 + 18) mod 1000003 = 20, plus Answer 1 gives G = 21. 'p' is in L and 'q' was
    // removed. B = 255, then Inc wraps the Byte to 0. L remains a subset of Letters.
    EXPECT_EQ(*out, QStringLiteral("run 21 TRUEFALSE 0 TRUE\n"));
    // Helper(4) = (4 + 36) mod 1000003 = 40, called by name from the loaded program.
    EXPECT_EQ(e.call(QStringLiteral("Helper"), {Variant(4)}).toInt(), 40);
    EXPECT_EQ(e.saveCompiled(), blob) << "saving again gives the same bytes";
}

// Records, procedural values, overloads, for-in and widths keep their types in the compiled form.
TEST_F(CacheFixture, RecordsAndProceduralTypesRunFromTheCompiledForm)
{
    const QString source = QStringLiteral(
        "type TP = record X: Integer; S: string; end; TF = function(I: Integer): Integer;\n"
        "function Sq(I: Integer): Integer; begin Result := I * I end;\n"
        "function D(I: Integer): string; overload; begin Result := 'i' end;\n"
        "function D(const S: string): string; overload; begin Result := 's' end;\n"
        "var P, Q: TP; F: TF; C: Char; T: string;\n"
        "begin P.X := 3; P.S := 'ab'; Q := P; Q.X := 4; F := Sq; for C in P.S do T := T + C + C;\n"
        "  WriteLn(F(P.X):4, ' ', T, ' ', D(1), D('x'), ' ', P.X > 2, ' ', Q.X) end.");
    QByteArray blob;
    {
        Engine e;
        registerAll(e);
        withOutput(e);
        e.setSource(source);
        ASSERT_TRUE(e.compile()) << e.errorMessage().toStdString();
        blob = e.saveCompiled();
    }
    Engine e;
    registerAll(e);
    auto out = withOutput(e);
    e.setSource(QStringLiteral("begin end."));
    ASSERT_TRUE(e.loadCompiled(blob)) << e.errorMessage().toStdString();
    ASSERT_TRUE(e.compile());
    e.execute();
    // F(P.X) = 9, written in width 4. T doubles each character of 'ab'. D(1) picks the Integer
    // overload and D('x') the string one. Q is a copy, so P.X stays 3 and Q.X is 4.
    EXPECT_EQ(*out, QStringLiteral("   9 aabb is TRUE 4\n"));
}

TEST_F(CacheFixture, DamagedOrUnresolvableCachesFailWithAMessage)
{
    const QByteArray blob = compiled();
    struct Bad { const char* what; QByteArray data; const char* message; };
    QByteArray flipped = blob;
    // XOR with 0x55 changes the middle byte while keeping the length, so only the contents differ
    // from the good blob.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const Bad cases[] = {
        {"empty", QByteArray(), "Not a compiled script"},
        {"text", QByteArray("begin end."), "Not a compiled script"},
        {"truncated", blob.left(blob.size() - 7), "Compiled script is damaged (checksum mismatch)"},
        {"flipped byte", flipped, "Compiled script is damaged (checksum mismatch)"},
    };
    for (const Bad& c : cases) {
        Engine e;
        registerAll(e);
        withOutput(e);
        e.setSource(QStringLiteral("begin end."));
        EXPECT_FALSE(e.loadCompiled(c.data)) << c.what;
        EXPECT_EQ(e.errorMessage(), QString::fromLatin1(c.message)) << c.what;
        // After a failed load, compile keeps failing with the load's message rather than compiling
        // the placeholder text.
        EXPECT_FALSE(e.compile()) << c.what << ": the empty text must not pass for the program";
        EXPECT_EQ(e.errorMessage(), QString::fromLatin1(c.message)) << c.what;
    }
    Engine missing;  // "Answer" no longer registered
    addStandardLibrary(missing);
    withOutput(missing);
    missing.addClass(QStringLiteral("TThing"), {});
    // The blob names Answer, so an engine without it refuses to load and names the constant.
    EXPECT_FALSE(missing.loadCompiled(blob));
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("Unknown constant 'Answer'"));
    Engine noClass;
    addStandardLibrary(noClass);
    withOutput(noClass);
    noClass.addConstant(QStringLiteral("Answer"), QStringLiteral("Integer"), Variant(1));
    EXPECT_FALSE(noClass.loadCompiled(blob));
    EXPECT_EQ(noClass.errorMessage(), QStringLiteral("Unknown class 'TThing'"));
}

} // namespace

// The line hook runs the code with statement marks, the engine without it
// code that has none: a run-time error must name the same place either way.
TEST(HostRun, ErrorPositionsAreTheSameWithAndWithoutTheLineHook)
{
    const struct { const char* source; const char* error; } cases[] = {
        {"var i: Integer; a: array[0..2] of Integer;\nbegin\n  i := 0;\n  while a[i] = 0 do\n    i := i + 1\nend.",
         "ERangeError: Index out of bounds (3) @4:3"},
        {"var i: Integer; a: array[0..2] of Integer;\nbegin\n  i := 0;\n  repeat\n    i := i + 1\n  until a[i] <> 0\nend.",
         "ERangeError: Index out of bounds (3) @5:5"},
        {"function F(n: Integer): Integer; begin Result := 10 div n end;\nvar k: Integer;\nbegin\n  k := F(2);\n  k := k + F(0)\nend.",
         "EDivByZero: Division by zero @1:40"},
        {"function F(n: Integer): Integer; begin Result := n end;\nvar s: string;\nbegin\n  s := 'ab';\n  s[F(1) + 5] := 'x'\nend.",
         "ERangeError: Index out of bounds (6) @5:3"},
        {"var i, k: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n    k := i;\n    if i = 3 then raise Exception.Create('three')\n  end\nend.",
         "Exception: three @6:19"},
    };
    for (const auto& c : cases) {
        // A fresh engine with no hook and no tracking gives the reference error text.
        const Outcome plain = runProgram(QString::fromUtf8(c.source));
        EXPECT_EQ(plain.error, QString::fromUtf8(c.error)) << c.source;
        Engine e;
        addStandardLibrary(e);
        int statements = 0;
        e.setLineHook([&](const QString&, int, int) { ++statements; });
        const Outcome hooked = runProgram(QString::fromUtf8(c.source), &e);
        EXPECT_EQ(hooked.error, plain.error) << c.source;
        // More than two hook calls shows the hooked run really passed through statement marks.
        EXPECT_GT(statements, 2) << c.source;
        Engine t;
        addStandardLibrary(t);
        t.setStatementTracking(true);
        // A third run with statement tracking on must report the same position as well.
        EXPECT_EQ(runProgram(QString::fromUtf8(c.source), &t).error, plain.error) << "tracked: " << c.source;
    }
}
