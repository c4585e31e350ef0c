// Loads a generated CSV file of 1,000,000 rows x 8 columns (quoted fields;
// separators and line breaks inside 1% of them) with TCsv and reads every
// field once, then does the same work with Python's csv module and with the
// sqlite3 shell's .import into an in-memory database, and prints the ratios
// (the best run of each) and the memory the loaded document holds.
// TCsv's side reads each field into one string of its own (ReadField), as a
// reading loop does; Python's makes a string of each field in its row list.
// The file is on disk before the first run, so that no write-back of it
// runs alongside. A process's first load is the slowest (on a busy machine
// up to twice the later ones), so a first, untimed load comes before the
// timed ones. Each side's best of five counts: a load takes 80 MB of fresh
// memory, and on a busy virtual machine reading the file into fresh pages
// alone took from 20 to 400 ms of CPU, by what the kernel had just freed; with
// three runs a whole run could miss a cheap spell, with five it rarely does.
// The ratio to Python is of CPU time (user and system, page faults
// included): on a shared machine the wall time of either side also counts
// the time the other programs had the processor.
//   csv_load_bench [--rows=N] [benchmark options]

#include "../support/ProcessMemory.h"
#include "platform/memory/LargeBuffer.h"
#include "platform/csv/Csv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

namespace {

using kestro::bench::resetPeak;
using kestro::bench::statusKb;

QString g_file;
qint64 g_fileSize = 0;
double g_tcsvSeconds = 0, g_pythonSeconds = 0, g_sqliteSeconds = 0;
double g_tcsvCpu = 0, g_pythonCpu = 0; // best CPU seconds

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void keepBest(double& best, double s)
{
    if (best == 0 || s < best)
        best = s;
}
QString g_python;
qint64 g_heldBytes = 0, g_peakBytes = 0;

void generate(const QString& path, int rows)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pct(0, 99);
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * 80);
    out += "id,name,price,date,comment,city,qty,code\r\n";
    static const char* cities[] = {"Berlin", "Lyon", "Porto", "Oslo", "Riga", "Graz"};
    for (int r = 0; r < rows; ++r) {
        out += std::to_string(r);
        out += ",\"Item ";
        out += std::to_string(r * 7 % 100000);
        out += "\",";
        out += std::to_string(r % 1000) + "." + std::to_string(r % 100);
        out += ",2024-";
        out += std::to_string(1 + r % 12) + "-" + std::to_string(1 + r % 28);
        if (pct(rng) == 0)
            out += ",\"a note, with a comma\r\nand a second \"\"line\"\"\",";
        else
            out += ",\"plain note\",";
        out += cities[r % 6];
        out += ',';
        out += std::to_string(r % 50);
        out += pct(rng) == 0 ? ",\"X,Y\"" : ",XY";
        out += "\r\n";
    }
    std::ofstream(path.toStdString(), std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    if (const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The heap's blocks, those it maps on its own (hblkhd) and the large blocks
// mapped outside it.
qint64 heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<qint64>(mi.uordblks + mi.hblkhd + kestro::largeBytesMapped());
}

void BM_TCsvLoadAndReadAll(benchmark::State& state)
{
    for (auto _ : state) {
        malloc_trim(0);
        resetPeak();
        const qint64 rssBefore = statusKb("VmRSS:");
        const qint64 heapBefore = heapInUse();
        const double cpu0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        kestro::TCsv csv;
        csv.LoadUtf8File(g_file);
        const qint64 held = heapInUse() - heapBefore;
        const qint64 peak = (statusKb("VmHWM:") - rssBefore) * 1024;
        qint64 chars = 0;
        QString field;
        for (int i = 0; i < csv.LineCount(); ++i) {
            const int n = csv.GetFieldCount(i);
            for (int k = 0; k < n; ++k) {
                csv.ReadField(i, k, field);
                chars += field.size();
            }
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        keepBest(g_tcsvCpu, processCpuSeconds() - cpu0);
        benchmark::DoNotOptimize(chars);
        state.SetIterationTime(s);
        keepBest(g_tcsvSeconds, s);
        g_heldBytes = held;
        g_peakBytes = std::max(g_peakBytes, peak);
        state.counters["lines"] = csv.LineCount();
    }
}

double runProcess(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t0 = std::chrono::steady_clock::now();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (output)
        *output = p.readAllStandardOutput();
    return s;
}

// Python times its own reading: the interpreter's start-up is not part of
// it (a version manager's "python3" wrapper alone can take half a second,
// and whether one is first on the PATH differs from machine to machine).
void BM_PythonCsvReadAll(benchmark::State& state)
{
    const QString script = QStringLiteral(
        "import csv, sys, time\n"
        "t0, c0 = time.perf_counter(), time.process_time()\n"
        "n = 0\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for row in csv.reader(f):\n"
        "        n += len(row)\n"
        "print(time.perf_counter() - t0, time.process_time() - c0, sys.executable, sys.version.split()[0])\n");
    for (auto _ : state) {
        QByteArray out;
        if (runProcess(QStringLiteral("python3"), {QStringLiteral("-c"), script, g_file}, &out) < 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        const QList<QByteArray> words = out.trimmed().split(' ');
        const double s = words.value(0).toDouble();
        keepBest(g_pythonCpu, words.value(1).toDouble());
        g_python = QString::fromUtf8(words.value(2) + ' ' + words.value(3));
        state.SetIterationTime(s);
        keepBest(g_pythonSeconds, s);
    }
}

void BM_Sqlite3Import(benchmark::State& state)
{
    for (auto _ : state) {
        const double s = runProcess(QStringLiteral("sqlite3"),
                                    {QStringLiteral(":memory:"), QStringLiteral(".mode csv"),
                                     QStringLiteral(".import '%1' t").arg(g_file),
                                     QStringLiteral("SELECT count(*) FROM t;")});
        if (s < 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.SetIterationTime(s);
        if (g_sqliteSeconds == 0 || s < g_sqliteSeconds)
            g_sqliteSeconds = s;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
    }
    QTemporaryDir dir;
    g_file = dir.filePath(QStringLiteral("data.csv"));
    generate(g_file, rows);
    g_fileSize = QFile(g_file).size();
    std::printf("file: %d rows x 8 columns, %.1f MB\n", rows, g_fileSize / 1e6);

    {
        kestro::TCsv warmUp;
        warmUp.LoadUtf8File(g_file);
    }
    benchmark::RegisterBenchmark("TCsv_LoadAndReadEveryField", BM_TCsvLoadAndReadAll)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Python_csv_ReadEveryRow", BM_PythonCsvReadAll)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sqlite3_import_memory", BM_Sqlite3Import)
        ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_tcsvSeconds > 0) {
        if (g_pythonCpu > 0 && g_tcsvCpu > 0)
            std::printf("Python csv / TCsv: %.2fx (CPU time; target >= 3; %s)\n", g_pythonCpu / g_tcsvCpu,
                        qPrintable(g_python));
        if (g_pythonSeconds > 0)
            std::printf("Python csv / TCsv, wall time: %.2fx\n", g_pythonSeconds / g_tcsvSeconds);
        if (g_sqliteSeconds > 0)
            std::printf("sqlite3 .import / TCsv: %.2fx (target > 1)\n", g_sqliteSeconds / g_tcsvSeconds);
        std::printf("held by the document: %.1f MB = %.2fx the file (target <= 2)\n", g_heldBytes / 1e6,
                    double(g_heldBytes) / double(g_fileSize));
        std::printf("peak during the load (the file's bytes included): %.1f MB = %.2fx the file\n",
                    g_peakBytes / 1e6, double(g_peakBytes) / double(g_fileSize));
    }
    return 0;
}
