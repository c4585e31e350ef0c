// The script engine against the reference interpreter, same work on both
// sides, in one process; compiling and loading stay outside the timed loops.
// After the runs a table prints each ratio, with the line hook detached and attached.
// The short arithmetic loops' ratios swung with the load of the moment, so
// their two sides then run in turns and the best CPU time of each gives the
// figure; the figure of the one run each is printed beside it.

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib.h"

#include "../support/CpuTimeRecorder.h"
#include "../support/LuaChunk.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

using namespace kestro;
using namespace kestro::pascal;

namespace {

struct Workload {
    const char* name;
    const char* pascal;      // leaves the checked value in R
    const char* lua;         // returns the checked value
};

const Workload kWorkloads[] = {
    {"fib30",
     "function Fib(n: Integer): Integer;\n"
     "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
     "var R: Int64;\nbegin R := Fib(30) end.",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "return fib(30)"},
    {"loop50M",
     "var i: Integer; R: Int64;\nbegin R := 0; for i := 1 to 50000000 do R := R + i mod 7 end.",
     "local s = 0 for i = 1, 50000000 do s = s + i % 7 end return s"},
    {"addmod50M",
     "function AddMod: Integer;\nvar i, s: Integer;\n"
     "begin s := 0; for i := 1 to 50000000 do s := (s + i) mod 1000003; Result := s end;\n"
     "var R: Int64;\nbegin R := AddMod end.",
     "local function addmod() local s = 0 for i = 1, 50000000 do s = (s + i) % 1000003 end return s end\n"
     "return addmod()"},
    // the same loop over the program's own variables, against Lua's over locals
    {"addmod50M_globals",
     "var i, s: Integer; R: Int64;\n"
     "begin s := 0; for i := 1 to 50000000 do s := (s + i) mod 1000003; R := s end.",
     "local s = 0 for i = 1, 50000000 do s = (s + i) % 1000003 end return s"},
    {"string1MB",
     "var s: string; i, n: Integer; R: Int64;\n"
     "begin\n  s := '';\n  for i := 1 to 1048576 do s := s + Chr(65 + i mod 26);\n"
     "  n := 0;\n  for i := 1 to Length(s) do if s[i] = 'A' then n := n + 1;\n  R := n\nend.",
     "local t = {} for i = 1, 1048576 do t[#t + 1] = string.char(65 + i % 26) end\n"
     "local s = table.concat(t) local n = 0\n"
     "for i = 1, #s do if string.byte(s, i) == 65 then n = n + 1 end end return n"},
    {"sieve5M",
     "var flags: array of Boolean; i, j, n: Integer; R: Int64;\n"
     "begin\n  SetLength(flags, 5000001);\n  for i := 2 to 5000000 do flags[i] := True;\n  n := 0;\n"
     "  for i := 2 to 5000000 do\n    if flags[i] then begin\n      n := n + 1; j := i + i;\n"
     "      while j <= 5000000 do begin flags[j] := False; j := j + i end\n    end;\n  R := n\nend.",
     "local flags = {} for i = 2, 5000000 do flags[i] = true end local n = 0\n"
     "for i = 2, 5000000 do if flags[i] then n = n + 1 local j = i + i\n"
     "while j <= 5000000 do flags[j] = false j = j + i end end end return n"},
};

std::map<std::string, std::int64_t> g_checks;   // value each side computed, by run name

void runPascal(benchmark::State& state, const Workload* w, bool hook)
{
    Engine e;
    addStandardLibrary(e);
    volatile int lastLine = 0;
    if (hook) e.setLineHook([&](const QString&, int line, int) { lastLine = line; });
    e.setSource(QString::fromUtf8(w->pascal));
    if (!e.compile()) {
        state.SkipWithError(qPrintable(e.errorMessage()));
        return;
    }
    for (auto _ : state) e.execute();
    g_checks[std::string(w->name) + (hook ? "/pascal+hook" : "/pascal")] = e.evaluate(QStringLiteral("R")).toInt64();
}

void runLua(benchmark::State& state, const Workload* w)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::int64_t result = kestro::bench::timeLuaChunk(state, L, w->lua);
    if (!state.error_occurred())
        g_checks[std::string(w->name) + "/lua"] = result;
    lua_close(L);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Best CPU time of the script engine over Lua's, the two run in turns
// `pairs` times; 0 when a side fails or they disagree.
double bestOfPairs(const Workload& w, int pairs)
{
    Engine e;
    addStandardLibrary(e);
    e.setSource(QString::fromUtf8(w.pascal));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    double bestPascal = 1e300, bestLua = 1e300;
    bool same = e.compile() && luaL_loadstring(L, w.lua) == LUA_OK;
    for (int i = 0; same && i < pairs; ++i) {
        double t0 = threadCpuSeconds();
        e.execute();
        bestPascal = std::min(bestPascal, threadCpuSeconds() - t0);
        lua_pushvalue(L, -1);
        t0 = threadCpuSeconds();
        lua_call(L, 0, 1);
        bestLua = std::min(bestLua, threadCpuSeconds() - t0);
        same = lua_tointeger(L, -1) == e.evaluate(QStringLiteral("R")).toInt64();
        lua_pop(L, 1);
    }
    lua_close(L);
    return same ? bestPascal / bestLua : 0;
}

// the short arithmetic loops, whose ratios sit near their goals
bool paired(const std::string& workload) { return workload == "addmod50M" || workload == "addmod50M_globals"; }
constexpr int kPairs = 7;

// A 20,000-line script of ordinary routines.
QString bigScript()
{
    QString s;
    for (int p = 0; p < 1000; ++p) {
        s += QStringLiteral("function F%1(a: Integer; const b: string): string;\nvar i, n: Integer; t: string;\nbegin\n").arg(p);
        s += QStringLiteral("  n := 0;\n  t := b;\n  for i := 1 to a do\n  begin\n    if i mod 3 = 0 then\n      n := n + i\n    else\n");
        s += QStringLiteral("      n := n - 1;\n    t := t + IntToStr(n);\n  end;\n  case n of\n    0: t := '';\n    1..5: t := t + 'x';\n");
        s += QStringLiteral("  else t := Copy(t, 1, 5); end;\n  Result := t;\nend;\n");
    }
    s += QStringLiteral("begin\nend.\n");
    return s;
}

void compile20k(benchmark::State& state)
{
    Engine e;
    addStandardLibrary(e);
    const QString src = bigScript();
    state.counters["lines"] = double(src.count(u'\n'));
    for (auto _ : state) {
        e.setSource(src);
        if (!e.compile()) state.SkipWithError(qPrintable(e.errorMessage()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const Workload& w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string(w.name) + "/pascal").c_str(), runPascal, &w, false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(w.name) + "/pascal+hook").c_str(), runPascal, &w, true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(w.name) + "/lua").c_str(), runLua, &w)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("compile20000lines", compile20k)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    kestro::bench::CpuTimeRecorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);
    std::printf("\nCPU time ratios\n%-18s %12s %12s %12s   %s\n", "workload", "pascal/lua", "+hook/lua", "value", "");
    for (const Workload& w : kWorkloads) {
        const std::string n = w.name;
        const double lua = rec.seconds[n + "/lua"];
        if (lua <= 0) continue;
        const bool same = g_checks[n + "/pascal"] == g_checks[n + "/lua"] && g_checks[n + "/pascal+hook"] == g_checks[n + "/lua"];
        const double oneRunEach = rec.seconds[n + "/pascal"] / lua;
        const bool inTurns = paired(n);
        const double ratio = inTurns ? bestOfPairs(w, kPairs) : oneRunEach;
        std::printf("%-18s %11.2fx %11.2fx %12lld   %s", w.name, ratio, rec.seconds[n + "/pascal+hook"] / lua,
                    static_cast<long long>(g_checks[n + "/lua"]), same && ratio > 0 ? "same result" : "RESULTS DIFFER");
        if (inTurns) std::printf("; pascal/lua: best of %d runs in turns (one run each, as before: %.2fx)", kPairs, oneRunEach);
        std::printf("\n");
    }
    if (rec.seconds.count("compile20000lines"))
        std::printf("compile 20000 lines: %.3f s\n", rec.seconds["compile20000lines"]);
    return 0;
}
