// A project-script loop called by name through the script host (with its
// per-statement position tracking for the error box) against the same loop
// on a bare engine without any line hook.

#include "database/Globals.h"
#include "platform/pascal/Engine.h"
#include "script/TScript.h"
#include "shell/TfrmMainKestro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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
    "end;\n"
    "begin end.\n";

constexpr int kIterations = 100000;

void BM_LoopThroughHost(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/Script");
    QFile f(dir.path() + "/Script/script.pas");
    f.open(QIODevice::WriteOnly);
    f.write(kLoop);
    f.close();
    kestro::ProjectDir = dir.path() + '/';
    kestro::ScriptEnabled = true;
    auto main = std::make_unique<TfrmMainKestro>();
    kestro::TScript host(main.get());
    host.RunScript();
    if (state.range(0) == 0) host.fsScript().setLineHook({});
    for (auto _ : state)
        benchmark::DoNotOptimize(host.CallFunction("Loop", {kestro::Variant(kIterations)}));
}
BENCHMARK(BM_LoopThroughHost)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LoopBareEngine(benchmark::State& state)
{
    kestro::pascal::Engine e;
    e.setSource(QString::fromLatin1(kLoop));
    if (!e.compile()) state.SkipWithError("compile failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(e.call("Loop", {kestro::Variant(kIterations)}));
}
BENCHMARK(BM_LoopBareEngine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
