// kestro-pascal on an empty program against lua5.4 on an empty chunk, from
// process start to exit, the two run in turns so that both meet the same
// load. The figure is the best of the runs of each (a short process on a
// busy machine is only ever slowed down); medians and CPU times are printed
// beside it. Goal: the runner's best at most 3 times lua5.4's. The best of
// 15 runs still met a busy moment on one side now and then: 31 runs each
// now, and the figure of the first 15 (the old method) is printed beside.

#include "../support/Median.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Timing {
    double wallMs = 0, cpuMs = 0;
};

// One whole run, its output dropped; false when it does not end with 0.
bool run(const std::vector<std::string>& args, Timing& t)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto t1 = std::chrono::steady_clock::now();
    t.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    auto ms = [](const timeval& v) { return v.tv_sec * 1e3 + v.tv_usec / 1e3; };
    t.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Series {
    std::vector<Timing> runs;
    // the best of the first `n` runs (all by default)
    double best(double Timing::*f, size_t n = SIZE_MAX) const
    {
        double b = 1e300;
        for (size_t i = 0; i < runs.size() && i < n; ++i) b = std::min(b, runs[i].*f);
        return b;
    }
    double median(double Timing::*f) const
    {
        std::vector<double> v;
        for (const Timing& t : runs) v.push_back(t.*f);
        return kestro::bench::median(std::move(v));
    }
};

Series g_lua, g_runner;
constexpr int kRuns = 31, kOldRuns = 15;
QTemporaryDir* g_dir = nullptr;

std::string file(const char* name, const QByteArray& content)
{
    const QString path = g_dir->filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path.toStdString();
}

void BM_EmptyProgramStart(benchmark::State& state)
{
    const std::vector<std::string> lua{LUA, file("empty.lua", "")};
    const std::vector<std::string> runner{RUNNER, file("empty.pas", "begin end.\n")};
    for (auto _ : state) {
        Timing a, b;
        if (!run(lua, a) || !run(runner, b)) {
            state.SkipWithError("a program failed");
            return;
        }
        g_lua.runs.push_back(a);
        g_runner.runs.push_back(b);
    }
}

BENCHMARK(BM_EmptyProgramStart)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_lua.runs.empty() || g_runner.runs.size() != g_lua.runs.size()) return 1;
    const double luaBest = g_lua.best(&Timing::wallMs), runnerBest = g_runner.best(&Timing::wallMs);
    std::printf("%zu runs each, in turns\n"
                "lua5.4 empty chunk:          best %6.1f ms, median %6.1f ms, best CPU %6.1f ms\n"
                "kestro-pascal empty program: best %6.1f ms, median %6.1f ms, best CPU %6.1f ms\n"
                "CPU time, best / best: %.2f\n"
                "runner / lua5.4 (best wall time): %.2f (goal: at most 3; best of the first %d runs, as before: %.2f)\n",
                g_lua.runs.size(), luaBest, g_lua.median(&Timing::wallMs), g_lua.best(&Timing::cpuMs), runnerBest,
                g_runner.median(&Timing::wallMs), g_runner.best(&Timing::cpuMs),
                g_runner.best(&Timing::cpuMs) / g_lua.best(&Timing::cpuMs), runnerBest / luaBest, kOldRuns,
                g_runner.best(&Timing::wallMs, kOldRuns) / g_lua.best(&Timing::wallMs, kOldRuns));
    return 0;
}
