// Imports a generated CSV file of 200,000 lines x 6 columns (INTEGER, REAL
// written with ",", quoted TEXT holding separators, SQL-format DATE,
// BOOLEAN yes/no, TEXT) into SQLite through the import (batched commits),
// against a bare loop that reads the same file with TCsv and runs one
// prepared INSERT per line with the same values bound, committing every
// 1,000 lines as the import does; both with synchronous writes off. Printed
// for reference: the same bare loop committing every line (as the import
// did before it batched), and the sqlite3 shell's .import of the file (one
// transaction). The figure is the median of the ratios of pairs run one after
// the other (one run of each met a busy moment now and then); the ratio of
// the first runs alone (one run of each, the old method) is printed beside
// it. The import's time and the peak memory it added are printed.
//   csv_import_bench [--lines=N] [benchmark options]

#include "../support/ProcessMemory.h"
#include "../support/RealTimeRecorder.h"
#include "platform/csv/Csv.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/CsvImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using kestro::bench::median;
using kestro::bench::resetPeak;
using kestro::bench::statusKb;

QTemporaryDir* g_dir = nullptr;
QString g_file;
int g_lines = 200000;
std::vector<double> g_importSeconds, g_bareSeconds; // every run, in order
double g_rowByRowSeconds = 0, g_shellSeconds = 0;
qint64 g_importPeakBytes = 0;
constexpr int kLinesPerCommit = 1000; // the import's default

const char* kCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, r REAL, q TEXT, d TEXT, "
                      "b INTEGER, s TEXT)";

void generate()
{
    std::string out;
    for (int i = 0; i < g_lines; ++i) {
        out += std::to_string(i) + ",\"" + std::to_string(i % 1000) + "," + std::to_string(i % 10) + "\",";
        out += "\"Item " + std::to_string(i) + ", size; L\",";
        out += "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "-1" +
               std::to_string(i % 10) + ",";
        out += (i % 2 ? "yes" : "no");
        out += ",note " + std::to_string(i % 97) + "\r\n";
    }
    QFile f(g_file);
    f.open(QIODevice::WriteOnly);
    f.write(out.data(), qint64(out.size()));
}

QString freshDatabase(const char* name)
{
    const QString path = g_dir->path() + "/" + name;
    QFile::remove(path);
    return path;
}


double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state) {
        kestro::sql::SqliteConnection c;
        c.open(freshDatabase("import.db"));
        c.execute(kCreate);
        kestro::SQLConnection = &c;
        kestro::IsMySQL = false;
        // Memory an earlier run freed goes back first, so the import's own counts.
        malloc_trim(0);
        resetPeak();
        const qint64 rssBefore = statusKb("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        kestro::TCsv csv;
        csv.LoadUtf8File(g_file);
        kestro::CsvImportSettings s;
        s.table = "t";
        s.columnFields = {"n", "r", "q", "d", "b", "s"};
        const int n = kestro::ImportCsv(csv, s, {});
        g_importSeconds.push_back(seconds(t0));
        g_importPeakBytes = (statusKb("VmHWM:") - rssBefore) * 1024;
        if (n != g_lines)
            state.SkipWithError("not every line was imported");
        kestro::SQLConnection = nullptr;
    }
}

// The same values, converted the simplest way, through one prepared
// statement, committed every `linesPerCommit` lines (0: every line alone).
double bareLoop(const char* name, int linesPerCommit)
{
    sqlite3* db = nullptr;
    sqlite3_open(freshDatabase(name).toUtf8().constData(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    malloc_trim(0); // as before the import: both start without the heap an earlier run left
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    kestro::TCsv csv;
    csv.LoadUtf8File(g_file);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"t\" (\"n\",\"r\",\"q\",\"d\",\"b\",\"s\") VALUES (?,?,?,?,?,?)", -1, &st,
                       nullptr);
    for (int k = 0; k < csv.LineCount(); ++k) {
        if (linesPerCommit > 0 && k % linesPerCommit == 0)
            sqlite3_exec(db, k == 0 ? "BEGIN" : "COMMIT; BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(st, 1, csv.GetField(k, 0).toInt());
        sqlite3_bind_double(st, 2, QString(csv.GetField(k, 1)).replace(u',', u'.').toDouble());
        const QByteArray q = csv.GetField(k, 2).toUtf8(), d = csv.GetField(k, 3).toUtf8(),
                         s = csv.GetField(k, 5).toUtf8();
        sqlite3_bind_text(st, 3, q.constData(), int(q.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 5, csv.GetField(k, 4) == u"yes" ? 1 : 0);
        sqlite3_bind_text(st, 6, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (linesPerCommit > 0)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = ON", nullptr, nullptr, nullptr);
    const double s = seconds(t0);
    sqlite3_close(db);
    return s;
}

void BM_BareLoop(benchmark::State& state)
{
    for (auto _ : state)
        g_bareSeconds.push_back(bareLoop("bare.db", kLinesPerCommit));
}

void BM_BareLoopRowByRow(benchmark::State& state)
{
    for (auto _ : state)
        g_rowByRowSeconds = bareLoop("rows.db", 0);
}

void BM_Sqlite3ShellImport(benchmark::State& state)
{
    for (auto _ : state) {
        const QString db = freshDatabase("shell.db");
        const auto t0 = std::chrono::steady_clock::now();
        QProcess p;
        p.start("sqlite3", {db, "-cmd", ".mode csv", "-cmd", ".import " + g_file + " t", "SELECT 1;"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("sqlite3 shell not available");
        g_shellSeconds = seconds(t0);
    }
}

BENCHMARK(BM_BareLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopRowByRow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3ShellImport)->Iterations(1)->Unit(benchmark::kMillisecond);
constexpr int kPairs = 5;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lines=", 8) == 0)
            g_lines = std::atoi(argv[i] + 8);
    }
    QTemporaryDir dir;
    g_dir = &dir;
    g_file = dir.path() + "/t.csv";
    kestro::slTables = {"t"};
    QFile ini(dir.path() + "/tables.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write("[t]\n_n=INTEGER\n_r=REAL\n_q=TEXT\n_d=DATE\n_b=BOOLEAN\n_s=TEXT\n");
    ini.close();
    kestro::LoadTablesIni(ini.fileName());
    generate();
    benchmark::Initialize(&argc, argv);
    // after the runs above, as they always ran
    kestro::bench::registerPairs("BM_BareLoop", BM_BareLoop, "BM_Import", BM_Import, kPairs,
                                 [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Unit(benchmark::kMillisecond); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_importSeconds.size() != g_bareSeconds.size() || g_importSeconds.size() < 2) {
        std::fprintf(stderr, "the import and the bare loop both run, with their pairs, for a figure\n");
        return 1;
    }
    std::vector<double> ratios;
    for (size_t k = 1; k < g_importSeconds.size(); ++k) ratios.push_back(g_importSeconds[k] / g_bareSeconds[k]);
    const double import = median({g_importSeconds.begin() + 1, g_importSeconds.end()});
    std::printf("lines: %d\n", g_lines);
    std::printf("import: %.2f s (median of %zu runs), peak memory added %.1f MB\n", import, ratios.size(),
                g_importPeakBytes / 1e6);
    std::printf("import vs bare prepared loop: %.2fx (median of %zu pairs; goal at most 1.1x)\n", median(ratios),
                ratios.size());
    std::printf("the first runs alone (one run of each, the old method): %.2fx\n", g_importSeconds[0] / g_bareSeconds[0]);
    std::printf("import vs bare loop committing every line (for reference): %.2fx\n", import / g_rowByRowSeconds);
    if (g_shellSeconds > 0)
        std::printf("import vs sqlite3 .import (one transaction, for reference): %.2fx\n", import / g_shellSeconds);
    return 0;
}
