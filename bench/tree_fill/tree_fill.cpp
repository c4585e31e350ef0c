// A tree of 100,000 records in 12 levels, filled into the tree view and
// expanded, offscreen, against a bare loop that runs the tree's own
// statement and reads id, parent and name. The ids are shuffled so that
// most children come before their parents in the result: the placing then
// needs many passes, which must not make it quadratic. SQLite.
// The figure is the median ratio of pairs run side by side (tree, then bare
// loop, nine times over), each run after an untimed one of its own side: a
// load on the machine that comes and goes then stretches both of a pair.
// Each side's runs in a row, the ratio of their best runs, is printed beside
// it as measured before: one of four quiet runs of it read 2.05 where the
// others read 1.3. Then expanding every row of the filled tree and painting,
// against the same on a tree of 1,000 records: the view is served only the
// rows it shows, so the ratio stays far below the hundredfold of the sizes.

#include "controls/TAForm.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/sql/SqliteConnection.h"

#include "../support/RealTimeRecorder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace kestro;

namespace {

constexpr int Nodes = 100000;
constexpr int Levels = 12;

constexpr int SmallNodes = 1000;

const char* const kTables = R"ini([nodes]
-name=TEXT
_parent_id=INTEGER

[small]
-name=TEXT
_parent_id=INTEGER
)ini";

// Node k sits on level k * Levels / Nodes under a node of the level above;
// node k gets the id perm[k] + 1.
void fill(sql::Connection& c, const QString& table = QStringLiteral("nodes"), int nodes = Nodes)
{
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT, parent_id INTEGER)").arg(table));
    std::vector<int> perm(nodes);
    for (int i = 0; i < nodes; ++i)
        perm[i] = i;
    quint64 seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(seed >> 33);
    };
    for (int i = nodes - 1; i > 0; --i)
        std::swap(perm[i], perm[rnd() % (i + 1)]);
    auto levelStart = [nodes](int level) { return int(qint64(level) * nodes / Levels); };
    sql::Transaction tx(c);
    constexpr int Batch = 500;
    for (int start = 0; start < nodes; start += Batch) {
        QString sql = QStringLiteral("INSERT INTO %1 (id, name, parent_id) VALUES ").arg(table);
        for (int k = start; k < start + Batch; ++k) {
            const int level = int(qint64(k) * Levels / nodes);
            QString parent = QStringLiteral("NULL");
            if (level > 0) {
                const int from = levelStart(level - 1), to = levelStart(level);
                parent = QString::number(perm[from + int(rnd() % quint32(to - from))] + 1);
            }
            sql += QStringLiteral("%1(%2,'node %3',%4)")
                       .arg(k == start ? QString() : QStringLiteral(","))
                       .arg(perm[k] + 1)
                       .arg(k)
                       .arg(parent);
        }
        c.execute(sql);
    }
    tx.commit();
}

std::unique_ptr<sql::SqliteConnection> conn;
std::map<std::string, double> best; // seconds of the fastest run, by name

// Times one run of `body` as the iteration's time and keeps the best.
// An empty name keeps nothing (the side-by-side runs: the reporter has them).
template <class F>
void timed(benchmark::State& state, const std::string& name, F&& body)
{
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    if (name.empty())
        return;
    auto [it, fresh] = best.emplace(name, s);
    if (!fresh && s < it->second)
        it->second = s;
}

double bestRatio(const std::string& a, const std::string& b)
{
    const auto x = best.find(a), y = best.find(b);
    return x == best.end() || y == best.end() || y->second <= 0 ? 0 : x->second / y->second;
}
sqlite3* bare = nullptr;
QString statement;

void configure(TdbTreeView& tree, const QString& table = QStringLiteral("nodes"))
{
    tree.setdbForeignKey(table + QStringLiteral(".id"));
    tree.setdbFieldParentID(QStringLiteral("parent_id"));
    tree.setdbListFields(table + QStringLiteral(".name"));
}

void treeOnce(benchmark::State& state, bool expand)
{
    TAForm form;
    form.resize(800, 600);
    auto* tree = new TdbTreeView(&form);
    tree->setGeometry(0, 0, 800, 600);
    configure(*tree);
    form.show();
    tree->dbExecute();
    if (expand)
        tree->ExpandAll();
    tree->viewport()->grab(); // the first paint
    if (tree->grid()->RowCount() != Nodes)
        state.SkipWithError("the tree did not place every record");
    form.hide();
}

void treeRun(benchmark::State& state, bool expand)
{
    for (auto _ : state)
        timed(state, expand ? "tree" : "tree collapsed", [&] { treeOnce(state, expand); });
}

// Expanding every row of a filled tree and painting; collapsing again
// between runs is not timed.
void expandRun(benchmark::State& state, const QString& table, int nodes)
{
    TAForm form;
    form.resize(800, 600);
    auto* tree = new TdbTreeView(&form);
    tree->setGeometry(0, 0, 800, 600);
    configure(*tree, table);
    form.show();
    tree->dbExecute();
    if (tree->grid()->RowCount() != nodes)
        state.SkipWithError("the tree did not place every record");
    for (auto _ : state) {
        state.PauseTiming();
        tree->CollapseAll();
        tree->viewport()->grab();
        state.ResumeTiming();
        tree->ExpandAll();
        tree->viewport()->grab();
    }
}

void bareOnce(benchmark::State& state)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(bare, sql.constData(), int(sql.size()), &st, nullptr);
    std::vector<qint64> ids, parents;
    std::vector<QString> names;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(st, 0));
        parents.push_back(sqlite3_column_type(st, 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(st, 1));
        names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                          sqlite3_column_bytes(st, 2)));
    }
    sqlite3_finalize(st);
    if (int(ids.size()) != Nodes)
        state.SkipWithError("the bare loop did not read every record");
    benchmark::DoNotOptimize(names.data());
}

void bareRun(benchmark::State& state)
{
    for (auto _ : state)
        timed(state, "bare", [&] { bareOnce(state); });
}

// One run of a side-by-side pair: an untimed run of its own side first, as
// a run right after the other side's pays for the memory that side left.
void pairedTree(benchmark::State& state)
{
    treeOnce(state, true);
    for (auto _ : state)
        timed(state, {}, [&] { treeOnce(state, true); });
}

void pairedBare(benchmark::State& state)
{
    bareOnce(state);
    for (auto _ : state)
        timed(state, {}, [&] { bareOnce(state); });
}

constexpr int kPairs = 9;


} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadLanguage(false);
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("tables.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(kTables);
    f.close();
    LoadTablesIni(ini);
    IsMySQL = false;
    conn = std::make_unique<sql::SqliteConnection>();
    conn->open(tmp.filePath(QStringLiteral("bench.db")));
    fill(*conn);
    fill(*conn, QStringLiteral("small"), SmallNodes);
    SQLConnection = conn.get();
    sqlite3_open(tmp.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &bare);
    {
        TdbTreeView t;
        configure(t);
        statement = t.dbExecute();
    }
    benchmark::RegisterBenchmark("SQLite/tree", [](benchmark::State& s) { treeRun(s, true); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    // Filled only: what the view's expanding costs shows as the difference.
    benchmark::RegisterBenchmark("SQLite/tree collapsed", [](benchmark::State& s) { treeRun(s, false); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("SQLite/bare", bareRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    kestro::bench::registerPairs("SQLite/tree", pairedTree, "SQLite/bare", pairedBare, kPairs,
                                 [](benchmark::internal::Benchmark* b) {
                                     b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
                                 });
    benchmark::RegisterBenchmark("expand all/100000", [](benchmark::State& s) { expandRun(s, "nodes", Nodes); })
        ->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("expand all/1000", [](benchmark::State& s) { expandRun(s, "small", SmallNodes); })
        ->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double r = reporter.pairedRatio("SQLite/tree", "SQLite/bare", kPairs, "/iterations:3/manual_time"); r > 0)
        std::printf("SQLite   tree / bare loop: %.2f (median of %d pairs side by side; target at most 1.5)\n", r, kPairs);
    if (const double r = bestRatio("tree", "bare"); r > 0)
        std::printf("SQLite   each side's runs in a row, as measured before: %.2f (best runs)\n", r);
    if (const double r = bestRatio("tree collapsed", "bare"); r > 0)
        std::printf("SQLite   tree not expanded / bare loop: %.2f\n", r);
    if (const double r = reporter.ratio("expand all/100000/iterations:10", "expand all/1000/iterations:10"); r > 0)
        std::printf("expand all, 100,000 / 1,000 records: %.2f (the sizes: 100)\n", r);
    sqlite3_close(bare);
    SQLConnection = nullptr;
    conn.reset();
    FreeSchema();
    return 0;
}
