// A project-script loop called by name through the script host with its
// per-statement position tracking for the error box, against the same loop
// with tracking off and on a bare engine; and a loop reading and writing
// members of the script API's objects (a property write, two reads, an
// index property) against the same loop on the script's own variables.
//
// Tracked and not tracked run the same instructions in the loop's body, so
// their ratio is the load of the moment when each side runs for half a
// second in a row. Its figure is the median of pairs run in turns on one
// host, each side's timed calls after an untimed call of its own, in CPU
// time of the calling thread; the first side alternates from pair to pair.
// The ratio of each side's run in a row, as measured before, is printed
// beside it.

#include "../support/CpuTimeRecorder.h"
#include "../support/Median.h"
#include "database/Globals.h"
#include "platform/pascal/Engine.h"
#include "script/TScript.h"
#include "shell/TfrmMainKestro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

const char* kLoop =
    "function Loop(N: Integer): Integer;\n"
    "var i, s: Integer;\n"
    "begin\n"
    "  s := 0;\n"
    "  for i := 1 to N do\n"
    "  begin\n"
    "    s := s + i mod 7;\n"
    "    if s > 1000000 then s := 0;\n"
    "  end;\n"
    "  Result := s;\n"
    "end;\n";

const char* kMembers =
    "function Members(N: Integer): Integer;\n"
    "var i, s: Integer;\n"
    "begin\n"
    "  s := 0;\n"
    "  for i := 1 to N do\n"
    "  begin\n"
    "    Application.HintPause := i;\n"
    "    s := s + Application.HintPause + Screen.FormCount;\n"
    "    if Screen.Forms[0] = nil then s := 0;\n"
    "  end;\n"
    "  Result := s;\n"
    "end;\n"
    "\n"
    "function Variables(N: Integer): Integer;\n"
    "var i, s, h, f: Integer; o: TObject;\n"
    "begin\n"
    "  s := 0;\n"
    "  f := 1;\n"
    "  o := Application;\n"
    "  for i := 1 to N do\n"
    "  begin\n"
    "    h := i;\n"
    "    s := s + h + f;\n"
    "    if o = nil then s := 0;\n"
    "  end;\n"
    "  Result := s;\n"
    "end;\n";

const char* kMain = "begin end.\n";

constexpr int kIterations = 100000;
constexpr int kMemberIterations = 1000;

// A host over a project with both scripts, its main window made.
struct Project {
    QTemporaryDir dir;
    std::unique_ptr<TfrmMainKestro> main;
    std::unique_ptr<kestro::TScript> host;
    Project()
    {
        QDir().mkpath(dir.path() + "/Script");
        QFile f(dir.path() + "/Script/script.pas");
        f.open(QIODevice::WriteOnly);
        f.write(kLoop);
        f.write(kMembers);
        f.write(kMain);
        f.close();
        kestro::ProjectDir = dir.path() + '/';
        kestro::ScriptEnabled = true;
        main = std::make_unique<TfrmMainKestro>();
        host = std::make_unique<kestro::TScript>(main.get());
        host->RunScript();
    }
};

void BM_LoopThroughHost(benchmark::State& state)
{
    Project p;
    kestro::TScript& host = *p.host;
    if (state.range(0) == 0) {
        host.fsScript().setLineHook({});
        host.fsScript().setStatementTracking(false);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(host.CallFunction("Loop", {kestro::Variant(kIterations)}));
}
BENCHMARK(BM_LoopThroughHost)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kPairs = 15;
constexpr int kCallsPerSide = 20;
std::vector<double> g_pairCpu; // tracked / not tracked, one per pair

void BM_LoopThroughHost_Pairs(benchmark::State& state)
{
    Project p;
    kestro::TScript& host = *p.host;
    host.fsScript().setLineHook({});
    auto side = [&](bool tracked) {
        host.fsScript().setStatementTracking(tracked);
        benchmark::DoNotOptimize(host.CallFunction("Loop", {kestro::Variant(kIterations)}));
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < kCallsPerSide; ++i)
            benchmark::DoNotOptimize(host.CallFunction("Loop", {kestro::Variant(kIterations)}));
        return threadCpuSeconds() - t0;
    };
    for (auto _ : state) {
        const bool trackedFirst = g_pairCpu.size() % 2 == 0;
        const double first = side(trackedFirst), second = side(!trackedFirst);
        const double tracked = trackedFirst ? first : second, fast = trackedFirst ? second : first;
        if (fast > 0) g_pairCpu.push_back(tracked / fast);
    }
    host.fsScript().setStatementTracking(true);
}
BENCHMARK(BM_LoopThroughHost_Pairs)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

void BM_LoopBareEngine(benchmark::State& state)
{
    kestro::pascal::Engine e;
    e.setSource(QString::fromLatin1(kLoop) + QString::fromLatin1(kMain));
    if (!e.compile()) state.SkipWithError("compile failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(e.call("Loop", {kestro::Variant(kIterations)}));
}
BENCHMARK(BM_LoopBareEngine)->Unit(benchmark::kMillisecond);

// Member calls of the script API against the same loop on variables.
void BM_ApiMembers(benchmark::State& state)
{
    Project p;
    p.host->fsScript().setLineHook({});
    const char* function = state.range(0) ? "Members" : "Variables";
    for (auto _ : state)
        benchmark::DoNotOptimize(p.host->CallFunction(function, {kestro::Variant(kMemberIterations)}));
}
BENCHMARK(BM_ApiMembers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestro::bench::CpuTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const auto& t = recorder.seconds;
    auto ratio = [&](const char* a, const char* b) {
        const auto x = t.find(a), y = t.find(b);
        return x == t.end() || y == t.end() || y->second <= 0 ? 0.0 : x->second / y->second;
    };
    std::printf("\nCPU time ratios\n");
    // no pairs ran (a filter left them out): no figure rather than a 0 that meets the goal
    char paired[16] = "     -";
    double lo = 0, hi = 0;
    if (!g_pairCpu.empty()) {
        std::snprintf(paired, sizeof paired, "%6.2f", kestro::bench::median(g_pairCpu));
        const auto [a, b] = std::minmax_element(g_pairCpu.begin(), g_pairCpu.end());
        lo = *a;
        hi = *b;
    }
    std::printf("  positions tracked / not tracked:          %s (goal at most 1.1; median of %zu pairs in turns,"
                " from %.2f to %.2f; each side's run in a row, as measured before: %.2f)\n",
                paired, g_pairCpu.size(), lo, hi, ratio("BM_LoopThroughHost/1", "BM_LoopThroughHost/0"));
    std::printf("  loop through the host / bare engine:      %6.2f\n", ratio("BM_LoopThroughHost/1", "BM_LoopBareEngine"));
    std::printf("  API members / the same loop on variables: %6.2f\n", ratio("BM_ApiMembers/1", "BM_ApiMembers/0"));
    return 0;
}
