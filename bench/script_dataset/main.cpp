// A project script reading 200,000 rows of five columns through SQLQuery,
// Next and FieldByName(...).AsString, against python3's sqlite3 module doing
// the same loop (columns read by name through sqlite3.Row) on the same file.
// Both are timed as CPU time of the loop alone, five runs each; the ratio is
// of the best run of each side: the script's first run in the process also
// pays for the fresh pages its kept rows fill, which later runs reuse and
// which cost more the busier the machine (the first runs' ratio is shown too).
// The runs are taken in turns, one of each side after the other, so a change
// in the machine's load falls on both sides alike; the figure of five runs of
// one side before five of the other, the way it was first taken, is shown
// beside it.

#include "database/Globals.h"
#include "platform/sql/SqliteConnection.h"
#include "script/TScript.h"
#include "shell/TfrmMainKestro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 200000;

const char* kScript = R"(
function ReadAll: Integer;
var Q: TDataSet; n: Integer; s: string;
begin
  SQLQuery('SELECT a, b, c, d, e FROM t', Q);
  n := 0;
  while not Q.Eof do
  begin
    s := Q.FieldByName('a').AsString + Q.FieldByName('b').AsString + Q.FieldByName('c').AsString
       + Q.FieldByName('d').AsString + Q.FieldByName('e').AsString;
    n := n + Length(s);
    Q.Next;
  end;
  Q.Free;
  Result := n;
end;

begin
end.
)";

const char* kPython = R"(
import sqlite3, sys, time
con = sqlite3.connect(sys.argv[1])
con.row_factory = sqlite3.Row
start = time.process_time()
n = 0
for r in con.execute('SELECT a, b, c, d, e FROM t'):
    s = str(r['a']) + str(r['b']) + str(r['c']) + str(r['d']) + str(r['e'])
    n += len(s)
print(time.process_time() - start, n)
)";

// the run times of each side, in seconds, in order
std::map<std::string, std::vector<double>> g_runs;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Data {
    QTemporaryDir dir;
    QString file;
    kestro::sql::SqliteConnection connection;
    Data()
    {
        file = dir.path() + "/bench.db";
        connection.open(file, kestro::sql::SqliteConnection::OpenMode::ReadWriteCreate);
        connection.execute("CREATE TABLE t (a INTEGER, b TEXT, c REAL, d TEXT, e TEXT)");
        connection.begin();
        connection.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(kRows) +
                           ") INSERT INTO t SELECT i, 'name ' || i, i * 0.5, 'city ' || (i % 97), 'note of row ' || i FROM n");
        connection.commit();
    }
};

Data& data()
{
    static Data d;
    return d;
}

// The project's script, loaded once, with the data set's connection set.
class ScriptSide {
public:
    explicit ScriptSide(Data& d)
    {
        QDir().mkpath(d.dir.path() + "/Script");
        QFile f(d.dir.path() + "/Script/script.pas");
        f.open(QIODevice::WriteOnly);
        f.write(kScript);
        f.close();
        kestro::ProjectDir = d.dir.path() + '/';
        kestro::ScriptEnabled = true;
        kestro::IsMySQL = false;
        main_ = std::make_unique<TfrmMainKestro>();
        host_ = std::make_unique<kestro::TScript>(main_.get());
        host_->RunScript();
        host_->fsScript().setLineHook({});
        // after the main window, which starts without connections
        kestro::SQLConnection = &d.connection;
    }
    ~ScriptSide() { kestro::SQLConnection = nullptr; }

    double run()
    {
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(host_->CallFunction("ReadAll", {}));
        return cpuSeconds() - start;
    }

private:
    std::unique_ptr<TfrmMainKestro> main_;
    std::unique_ptr<kestro::TScript> host_;
};

// The loop's CPU time as python3 reports it; negative when it failed.
double pythonRun(Data& d)
{
    QProcess python;
    python.start("python3", {"-c", kPython, d.file});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().split(' ').value(0).toDouble();
}

constexpr int kRuns = 5;

// One side's five runs after the other's (the first method).
void BM_ScriptDataSet(benchmark::State& state)
{
    ScriptSide script(data());
    for (auto _ : state) {
        const double seconds = script.run();
        state.SetIterationTime(seconds);
        g_runs["script, sides after each other"].push_back(seconds);
    }
}
BENCHMARK(BM_ScriptDataSet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_PythonSqlite3(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = pythonRun(data());
        if (seconds < 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_runs["python, sides after each other"].push_back(seconds);
    }
}
BENCHMARK(BM_PythonSqlite3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// Both sides in turns: a run of the script, then one of python3, five times.
bool runInTurns()
{
    ScriptSide script(data());
    for (int i = 0; i < kRuns; ++i) {
        g_runs["script"].push_back(script.run());
        const double python = pythonRun(data());
        if (python < 0)
            return false;
        g_runs["python"].push_back(python);
    }
    return true;
}

double best(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    // first, so that its first runs are the process's first
    if (!runInTurns()) {
        std::printf("python3 failed\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::vector<double>& script = g_runs["script"];
    const std::vector<double>& python = g_runs["python"];
    const std::vector<double>& scriptBefore = g_runs["script, sides after each other"];
    const std::vector<double>& pythonBefore = g_runs["python, sides after each other"];
    std::printf("\nCPU time ratio (best runs)\n  script data set / python3 sqlite3: %6.2f (target at most 1; runs in turns)\n",
                best(script) / best(python));
    if (!scriptBefore.empty() && !pythonBefore.empty())
        std::printf("  the same with one side's runs after the other's (the first method): %6.2f\n",
                    best(scriptBefore) / best(pythonBefore));
    std::printf("  first runs in turns: %6.2f\n", script.front() / python.front());
    for (const auto& [side, runs] : g_runs) {
        std::printf("  %s, runs in ms:", side.c_str());
        for (double r : runs)
            std::printf(" %.1f", r * 1000);
        std::printf("\n");
    }
    return 0;
}
