// Text work of project scripts on large inputs, each against a bare baseline
// in the same run:
//  - one TRegExp.Exec collecting every match of a two-group pattern in a
//    100 MB log (about a million matches), timed inside the host, against
//    `pcre2grep -o` on the same file with its output to /dev/null;
//  - the whole script walk (Exec, then ExecNext reading Match[1] and
//    Match[2] of every match) against python3's re.finditer reading the two
//    groups;
//  - ParseJSONValue and ToString of a 50 MB document against python3's
//    json.loads and json.dumps;
//  - one TRegExp.Exec of a pattern that matches the empty text ('\s*') on
//    the log's first 4 MB (a match at almost every place) against python3's
//    re.finditer counting the same matches.
// Real time; Python's is measured inside it, around the work alone. Each
// figure is the median of the ratios of pairs run one after the other: the
// machine's speed swings between spells of a second or more, and with each
// side's three runs made apart one side could meet a slow spell, the other a
// fast one. The three runs of each, the old method, are printed after them.

#include "../support/RealTimeRecorder.h"
#include "database/Globals.h"
#include "script/TScript.h"
#include "shell/TfrmMainKestro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

const char* kPattern = R"(user=(\w+) id=(\d+))";

const char* kScript = R"(
function ExecOnce(S, Pattern: string): Integer;
var R: TRegExp;
begin
  R := TRegExp.Create(Pattern);
  R.InputString := S;
  if R.Exec then Result := 1 else Result := 0;
  R.Free;
end;

function Walk(S: string): Integer;
var R: TRegExp; n: Integer; a, b: string;
begin
  n := 0;
  R := TRegExp.Create('user=(\w+) id=(\d+)');
  R.InputString := S;
  if R.Exec then
    repeat
      a := R.Match[1];
      b := R.Match[2];
      n := n + 1;
    until not R.ExecNext;
  R.Free;
  Result := n;
end;

function JsonRound(S: string): Integer;
var J: TJSONObject; V: TJSONValue;
begin
  J := TJSONObject.Create;
  V := J.ParseJSONValue(S);
  Result := Length(V.ToString);
  V.Free;
  J.Free;
end;

begin
end.
)";

const char* kPythonWalk = R"(
import re, sys, time
text = open(sys.argv[1], encoding='utf-8').read()
start = time.perf_counter()
n = 0
for m in re.finditer(r'user=(\w+) id=(\d+)', text):
    a = m.group(1)
    b = m.group(2)
    n += 1
print(time.perf_counter() - start, n)
)";

const char* kPythonEmpty = R"(
import re, sys, time
text = open(sys.argv[1], encoding='utf-8').read()[:4000000]
start = time.perf_counter()
n = sum(1 for m in re.finditer(r'\s*', text))
print(time.perf_counter() - start, n)
)";

const char* kPythonJson = R"(
import json, sys, time
text = open(sys.argv[1], encoding='utf-8').read()
start = time.perf_counter()
out = json.dumps(json.loads(text), ensure_ascii=False, separators=(',', ':'))
print(time.perf_counter() - start, len(out))
)";

struct Inputs {
    QTemporaryDir dir;
    QString log, json;
    QString logText, jsonText;
    int matches = 0;
};

// About 100 bytes a line; nine lines in ten hold a match.
void writeLog(Inputs& in)
{
    in.log = in.dir.filePath("app.log");
    QFile f(in.log);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    qint64 written = 0;
    const char* users[] = {"alice", "bob", "carol_7", "dave", "erin2024"};
    for (int i = 0; written + chunk.size() < 100 * 1000 * 1000; ++i) {
        if (i % 10 == 9) {
            chunk += "2024-03-01 12:00:00 DEBUG cache warm, nothing to report here at all, line " + QByteArray::number(i) + "\n";
        } else {
            chunk += "2024-03-01 12:00:" + QByteArray::number(10 + i % 50) + " INFO request served user=" + users[i % 5]
                     + " id=" + QByteArray::number(i * 7) + " took " + QByteArray::number(i % 300) + "ms status=200\n";
            ++in.matches;
        }
        if (chunk.size() > (1 << 20)) {
            written += f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.close();
    f.open(QIODevice::ReadOnly);
    in.logText = QString::fromUtf8(f.readAll());
}

// An array of records with nested arrays, strings with escapes and numbers.
void writeJson(Inputs& in)
{
    in.json = in.dir.filePath("doc.json");
    QByteArray doc = "[";
    for (int i = 0; doc.size() < 50 * 1000 * 1000; ++i) {
        if (i) doc += ',';
        doc += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item \\\"" + QByteArray::number(i)
               + "\\\" caf\xc3\xa9\",\"price\":" + QByteArray::number(i % 1000) + ".25,\"active\":"
               + (i % 2 ? "true" : "false") + ",\"tags\":[\"a\",\"b\",\"c" + QByteArray::number(i % 7)
               + "\"],\"parent\":null,\"ratio\":1.5e-3}";
    }
    doc += "]";
    QFile f(in.json);
    f.open(QIODevice::WriteOnly);
    f.write(doc);
    in.jsonText = QString::fromUtf8(doc);
}

Inputs& inputs()
{
    static Inputs in = [] {
        Inputs in;
        writeLog(in);
        writeJson(in);
        std::printf("log: %lld bytes, %d matches; JSON: %lld bytes\n", (long long)QFileInfo(in.log).size(), in.matches,
                    (long long)QFileInfo(in.json).size());
        return in;
    }();
    return in;
}

struct Host {
    std::unique_ptr<TfrmMainKestro> main;
    std::unique_ptr<kestro::TScript> script;
};

// Made on first use, gone before the application.
std::unique_ptr<Host> theHost;

kestro::TScript& host()
{
    if (!theHost) {
        theHost = std::make_unique<Host>();
        Host& h = *theHost;
        Inputs& in = inputs();
        QDir().mkpath(in.dir.filePath("Script"));
        QFile f(in.dir.filePath("Script/script.pas"));
        f.open(QIODevice::WriteOnly);
        f.write(kScript);
        f.close();
        kestro::ProjectDir = in.dir.path() + '/';
        kestro::ScriptEnabled = true;
        h.main = std::make_unique<TfrmMainKestro>();
        h.script = std::make_unique<kestro::TScript>(h.main.get());
        h.script->RunScript();
        h.script->fsScript().setLineHook({});
    }
    return *theHost->script;
}

// Runs a script function on `text` (and `pattern` when given) and times it;
// Expected -1: any positive result.
template <int Expected(const Inputs&)>
void scriptRun(benchmark::State& state, const char* function, const QString& text, const QString& pattern = {})
{
    kestro::TScript& h = host();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        kestro::VariantArray args{kestro::Variant(text)};
        if (!pattern.isEmpty()) args << kestro::Variant(pattern);
        const int got = h.CallFunction(QString::fromLatin1(function), args).toInt();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const int want = Expected(inputs());
        if (want >= 0 ? got != want : got <= 0) state.SkipWithError("the script gave another result");
    }
}

int one(const Inputs&) { return 1; }
int matchCount(const Inputs& in) { return in.matches; }
int anyLength(const Inputs&) { return -1; }

void BM_ScriptExec(benchmark::State& state) { scriptRun<one>(state, "ExecOnce", inputs().logText, QString::fromLatin1(kPattern)); }
void BM_ScriptWalk(benchmark::State& state) { scriptRun<matchCount>(state, "Walk", inputs().logText); }
void BM_ScriptJson(benchmark::State& state) { scriptRun<anyLength>(state, "JsonRound", inputs().jsonText); }
void BM_ScriptEmptyMatches(benchmark::State& state) { scriptRun<one>(state, "ExecOnce", inputs().logText.left(4000000), QStringLiteral("\\s*")); }

void BM_Pcre2grep(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess grep;
        grep.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        grep.start("pcre2grep", {"-o", kPattern, inputs().log});
        if (!grep.waitForFinished(300000) || grep.exitCode() != 0) {
            state.SkipWithError("pcre2grep failed");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

// A Python program that prints its own time of the work and a count
// (`expected` -1: any positive one).
void python(benchmark::State& state, const char* program, const QString& file, int expected)
{
    for (auto _ : state) {
        QProcess py;
        py.start("python3", {"-c", program, file});
        if (!py.waitForFinished(600000) || py.exitCode() != 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        const QList<QByteArray> out = py.readAllStandardOutput().trimmed().split(' ');
        if (expected >= 0 ? out.value(1).toInt() != expected : out.value(1).toInt() <= 0)
            state.SkipWithError("python3 gave another result");
        state.SetIterationTime(out.value(0).toDouble());
    }
}

void BM_PythonFinditer(benchmark::State& state) { python(state, kPythonWalk, inputs().log, inputs().matches); }
void BM_PythonJson(benchmark::State& state) { python(state, kPythonJson, inputs().json, -1); }
void BM_PythonEmptyMatches(benchmark::State& state) { python(state, kPythonEmpty, inputs().log, -1); }

constexpr int kPairs = 5;

struct Comparison {
    const char* ours;
    void (*runOurs)(benchmark::State&);
    const char* bare;
    void (*runBare)(benchmark::State&);
    const char* target;
};

const Comparison kComparisons[] = {
    {"BM_ScriptExec", BM_ScriptExec, "BM_Pcre2grep", BM_Pcre2grep, "target at most 1.2"},
    {"BM_ScriptWalk", BM_ScriptWalk, "BM_PythonFinditer", BM_PythonFinditer, "target below 1"},
    {"BM_ScriptJson", BM_ScriptJson, "BM_PythonJson", BM_PythonJson, "target at most 1.5"},
    {"BM_ScriptEmptyMatches", BM_ScriptEmptyMatches, "BM_PythonEmptyMatches", BM_PythonEmptyMatches, "target at most 1.5"},
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    inputs();
    // each side's three iterations, as they always ran, then the pairs
    for (const Comparison& c : kComparisons)
        for (const auto& [name, run] : {std::pair(c.ours, c.runOurs), std::pair(c.bare, c.runBare)})
            benchmark::RegisterBenchmark(name, run)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const Comparison& c : kComparisons)
        kestro::bench::registerPairs(c.ours, c.runOurs, c.bare, c.runBare, kPairs, [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        });
    kestro::bench::RealTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\nReal time ratio (median of %d pairs run one after the other)\n", kPairs);
    for (const Comparison& c : kComparisons)
        if (const double x = recorder.pairedRatio(c.ours, c.bare, kPairs, "/iterations:1/manual_time"); x > 0)
            std::printf("  %s / %s: %6.2f (%s)\n", c.ours, c.bare, x, c.target);
    std::printf("\nThe runs of three iterations each, as measured before\n");
    for (const Comparison& c : kComparisons)
        if (const double x = recorder.ratio(std::string(c.ours) + "/iterations:3/manual_time",
                                            std::string(c.bare) + "/iterations:3/manual_time");
            x > 0)
            std::printf("  %s against %s: %6.2f\n", c.ours, c.bare, x);
    std::fflush(stdout);
    theHost.reset();
    return 0;
}
