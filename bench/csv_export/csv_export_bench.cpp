// Exports a table of 200,000 rows x 6 columns (the import benchmark's
// shape) from SQLite to CSV through the export, against the sqlite3 shell
// writing the same rows with -csv -header, the same separator and line
// break, and prints the ratio of the best run of each (a run that a busy
// machine slowed says nothing about either side).
//   csv_export_bench [--rows=N] [benchmark options]

#include "database/Globals.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/CsvExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

QString g_db, g_dir;
int g_rows = 200000;
double g_exportSeconds = 0, g_shellSeconds = 0;
const char* kSelect = "SELECT n, r, q, d, b, s FROM t";

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void keepBest(double& best, double s)
{
    if (best == 0 || s < best)
        best = s;
}

void BM_Export(benchmark::State& state)
{
    kestro::sql::SqliteConnection c;
    c.open(g_db);
    kestro::SQLConnection = &c;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int n = kestro::ExportQueryToCsv(g_dir + "/export.csv", kSelect, {}, {}, nullptr);
        keepBest(g_exportSeconds, seconds(t0));
        if (n != g_rows)
            state.SkipWithError("not every row was written");
    }
    kestro::SQLConnection = nullptr;
}

void BM_Sqlite3Shell(benchmark::State& state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QProcess p;
        p.setStandardOutputFile(g_dir + "/shell.csv");
        p.start("sqlite3", {"-csv", "-header", "-separator", ",", "-newline", "\r\n", g_db, kSelect});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("sqlite3 shell not available");
        keepBest(g_shellSeconds, seconds(t0));
    }
}

BENCHMARK(BM_Sqlite3Shell)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::atoi(argv[i] + 7);
    }
    QTemporaryDir dir;
    g_dir = dir.path();
    g_db = dir.path() + "/t.db";
    {
        kestro::sql::SqliteConnection c;
        c.open(g_db);
        c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, r REAL, q TEXT, d TEXT, b INTEGER, s TEXT)");
        c.execute("BEGIN");
        for (int i = 0; i < g_rows; ++i)
            c.execute(QStringLiteral("INSERT INTO t (n, r, q, d, b, s) VALUES (%1, %2.5, 'Item %1, size; L', "
                                     "'2024-05-1%3', %4, 'note %5')")
                          .arg(i)
                          .arg(i % 1000)
                          .arg(i % 10)
                          .arg(i % 2)
                          .arg(i % 97));
        c.execute("COMMIT");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("rows: %d\n", g_rows);
    if (g_shellSeconds > 0)
        std::printf("export vs sqlite3 -csv -header: %.2fx (goal at most 1.5x)\n", g_exportSeconds / g_shellSeconds);
    return 0;
}
