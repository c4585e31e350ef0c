// Scripts that do not end by themselves: a loop stopped through a pause
// request, and a recursion whose frames grow stopped by their memory.

#include "harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// A pause hook for one test: `answer` decides at each pause; put back after.
struct Hook {
    int pauses = 0;
    std::function<QString(int)> answer;
    explicit Hook(std::function<QString(int)> a) : answer(std::move(a))
    {
        ScriptPause::setHook([this] { return answer(++pauses); });
    }
    ~Hook() { ScriptPause::setHook({}); }
};

QString stopAt(int pause, int n) { return pause >= n ? QStringLiteral("enough") : QString(); }

// An engine whose script asks for a pause through Poke, as a watchdog would.
struct Pokeable {
    Engine e;
    Pokeable()
    {
        addStandardLibrary(e);
        e.addFunction(QStringLiteral("procedure Poke"), [](VariantArray&) {
            ScriptPause::request();
            return Variant();
        });
    }
};

TEST(Runaway, EveryLoopShapeStopsAtItsPause)
{
    struct Case { const char* name; const char* source; };
    const Case cases[] = {
        {"while", "begin WriteLn('in'); Poke; while True do ; end."},
        {"repeat", "var i: Integer; begin WriteLn('in'); Poke; repeat i := i + 1 until False end."},
        {"for", "var i, j: Integer; begin WriteLn('in'); Poke; for i := 1 to 2147483647 do j := i end."},
        {"downto", "var i, j: Integer; begin WriteLn('in'); Poke; for i := 2147483647 downto 1 do j := i end."},
        {"loop in a routine",
         "procedure Spin; var k: Integer; begin k := 0; while k >= 0 do k := (k + 1) mod 10 end;\n"
         "begin WriteLn('in'); Poke; Spin end."},
        {"calls in a loop",
         "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := F(n - 1) end;\n"
         "begin WriteLn('in'); Poke; while F(3) = 0 do ; end."},
        // the script's handlers do not catch the stop; a finally block does not run either
        {"handlers",
         "begin WriteLn('in'); Poke;\n"
         "  while True do try try while True do ; finally WriteLn('finally') end except WriteLn('caught') end end."},
    };
    for (const Case& c : cases) {
        Hook hook([](int) { return QStringLiteral("enough"); });
        Pokeable p;
        const Outcome r = runProgram(QString::fromUtf8(c.source), &p.e);
        EXPECT_EQ(r.output, QStringLiteral("in\n")) << c.name;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("EScriptStopped: enough @"))) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(hook.pauses, 1) << c.name;
    }
}

// A call through a procedural value is a place the stop is checked at, as
// a direct call is: past it this script runs no jump or call.
TEST(Runaway, TheStopComesAtACallThroughAProceduralValue)
{
    Hook hook([](int) { return QStringLiteral("enough"); });
    Pokeable p;
    const Outcome r = runProgram(QStringLiteral(
        "type TProc = procedure;\n"
        "var P: TProc; Done: Boolean;\n"
        "procedure Last; begin Done := True end;\n"
        "begin WriteLn('in'); P := Last; Poke;\n"
        "  P; Done := False end."), &p.e);
    EXPECT_EQ(r.output, QStringLiteral("in\n"));
    EXPECT_EQ(r.error, QStringLiteral("EScriptStopped: enough @5:3"));
}

TEST(Runaway, AHookThatLetsItGoOnPausesAgainAtTheNextRequest)
{
    Hook hook([](int n) { return stopAt(n, 4); });
    Pokeable p;
    const Outcome r = runProgram(QStringLiteral("var i: Integer; begin while True do begin Poke; i := i + 1 end end."), &p.e);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("EScriptStopped: enough"))) << r.error.toStdString();
    EXPECT_EQ(hook.pauses, 4);
}

TEST(Runaway, ARequestFromAnotherThreadReachesTheRunningScript)
{
    Hook hook([](int) { return QStringLiteral("stopped from outside"); });
    Engine e;
    addStandardLibrary(e);
    std::atomic<bool> started{false};
    e.addFunction(QStringLiteral("procedure Started"), [&started](VariantArray&) {
        started = true;
        return Variant();
    });
    std::thread watchdog([&started] {
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ScriptPause::request();
    });
    const Outcome r = runProgram(QStringLiteral("var n: Int64; begin Started; while True do n := n + 1 end."), &e);
    watchdog.join();
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("EScriptStopped: stopped from outside"))) << r.error.toStdString();
}

// While the hook runs, the events it lets through run no script.
TEST(Runaway, NoScriptRunsWhileTheHookDoes)
{
    Pokeable p;
    QStringList seen;
    Hook hook([&](int n) {
        const Variant answer = p.e.call(QStringLiteral("Other"));
        seen << (answer.isNull() ? QStringLiteral("null") : answer.toString());
        return stopAt(n, 2);
    });
    const Outcome r = runProgram(QStringLiteral(
        "var Runs: Integer;\n"
        "function Other: Integer; begin Runs := Runs + 1; WriteLn('other ran'); Result := Runs end;\n"
        "begin Poke; while True do begin if Runs > 0 then Exit; Poke end end."), &p.e);
    EXPECT_EQ(r.output, QString());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("EScriptStopped"))) << r.error.toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("null"), QStringLiteral("null")}));
    // once the stopped run has ended, the script runs again
    EXPECT_EQ(p.e.call(QStringLiteral("Other")).toInt(), 1);
}

// A registered function between two runs of the script that swallows the
// stop does not let the outer run go on past its next check.
TEST(Runaway, TheStopReachesTheOutermostRun)
{
    Hook hook([](int) { return QStringLiteral("out"); });
    Pokeable p;
    int swallowed = 0;
    p.e.addFunction(QStringLiteral("procedure Inner"), [&](VariantArray&) {
        try {
            p.e.call(QStringLiteral("Spin"));
        } catch (const ScriptError&) {
            ++swallowed;
        }
        return Variant();
    });
    const Outcome r = runProgram(QStringLiteral(
        "procedure Spin; begin Poke; while True do ; end;\n"
        "begin Inner; while True do ; end."), &p.e);
    EXPECT_EQ(swallowed, 1);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("EScriptStopped: out"))) << r.error.toStdString();
}

struct CallMemory : ::testing::Test {
    ScriptLimits saved = Engine::limits();
    void SetUp() override { Engine::setLimits(ScriptLimits{std::int64_t(64) << 20}); }
    void TearDown() override { Engine::setLimits(saved); }
};

// Each frame holds a text one longer than its caller's: the depth limit
// alone would let them take tens of gigabytes.
TEST_F(CallMemory, ARecursionWhoseFramesGrowEndsEarly)
{
    const Outcome r = runProgram(QStringLiteral(
        "var Depth: Integer;\n"
        "procedure R(S: string); begin Depth := Depth + 1; R(S + 'x') end;\n"
        "begin try R('') except on E: EStackOverflow do WriteLn(E.ClassName, ': ', E.Message) end;\n"
        "  WriteLn(Depth > 1000, ' ', Depth < 20000) end."));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("EStackOverflow: Stack overflow: the calls under way hold more than 64 MB\nTRUE TRUE\n"));
}

// Frames that share one text count it once, and frames of arrays count.
TEST_F(CallMemory, SharedValuesCountOnce)
{
    const Outcome r = runProgram(QStringLiteral(
        "var Big: string; A: array of Integer;\n"
        "function Walk(const S: string; n: Integer): Integer; begin if n = 0 then Result := Length(S) else Result := Walk(S, n - 1) end;\n"
        "procedure Grow(B: array of Integer; n: Integer); var C: array of Integer; begin SetLength(C, 100000); if n > 0 then Grow(C, n - 1) end;\n"
        "begin SetLength(Big, 4000000); WriteLn(Walk(Big, 50000));\n"
        "  try Grow(A, 100000) except on E: EStackOverflow do WriteLn(E.ClassName) end end."));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("4000000\nEStackOverflow\n"));
}

} // namespace
