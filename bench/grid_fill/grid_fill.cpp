// A grid search of 100,000 rows x 8 columns (text, integer, real, currency,
// date, yes/no, a lookup column and a calculated field) into the grid,
// offscreen, up to the filled model and the first paint (the lookup list's
// own query is timed with it), against a bare loop that runs the grid's own
// statement and reads every column into its native C++ type. SQLite always;
// MariaDB when the KESTRO_TEST_MYSQL_* variables are set. Prints the ratio of
// the best run of each side (a busy machine only ever adds time to a run, so
// the best of several is what a quiet machine measures; the mean is printed
// beside it) and the memory the filled grid holds against the bytes of the
// values as the database returns them.
//
// The figure comes from runs made side by side (grid, bare loop, grid, ...),
// so that a load that comes and goes falls on both sides alike, whose first
// paint goes into a picture kept from run to run, as a window's does. Each
// side also runs as it always did, all its runs one after the other and the
// first paint grabbed into a new picture: that figure is printed beside. A
// new picture is fresh memory of about 2 MB, backed page by page as it is
// painted, which on some machines cost more than the paint itself.

#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "mysql/MySqlTestServer.h"
#include "platform/memory/LargeBuffer.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"

#include "../support/BareMySql.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <mysql.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace kestro;

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 5; // timed runs of each side

const char* const kTables = R"ini([customers]
-name=TEXT

[items]
_title=TEXT
_qty=INTEGER
_price=REAL
_cost=CURRENCY
_made=DATE
_vip=BOOLEAN
+id_customers=customers
%total=items.qty * items.price
@3total=REAL
)ini";

const QString Fields = QStringLiteral(
    "items.title,items.qty,items.price,items.cost,items.made,items.vip,customers.name,items.total");

void fill(sql::Connection& c, bool mysql)
{
    const QString pk = mysql ? QStringLiteral("INTEGER PRIMARY KEY AUTO_INCREMENT") : QStringLiteral("INTEGER PRIMARY KEY");
    c.execute(QStringLiteral("CREATE TABLE customers (id %1, name VARCHAR(60))").arg(pk));
    c.execute(QStringLiteral("CREATE TABLE items (id %1, title VARCHAR(60), qty INTEGER, price DOUBLE, cost DOUBLE, "
                             "made %2, vip INTEGER, id_customers INTEGER)")
                  .arg(pk, mysql ? QStringLiteral("DATETIME") : QStringLiteral("TEXT")));
    sql::Transaction tx(c);
    QString ins = QStringLiteral("INSERT INTO customers (name) VALUES ");
    for (int i = 0; i < 1000; ++i)
        ins += (i ? QStringLiteral(",('customer %1')") : QStringLiteral("('customer %1')")).arg(i);
    c.execute(ins);
    constexpr int Batch = 500;
    for (int start = 0; start < Rows; start += Batch) {
        QString sql = QStringLiteral("INSERT INTO items (title, qty, price, cost, made, vip, id_customers) VALUES ");
        for (int r = start; r < start + Batch; ++r)
            sql += QStringLiteral("%1('item number %2',%3,%4,%5,'2024-%6-%7 00:00:00',%8,%9)")
                       .arg(r == start ? QString() : QStringLiteral(","))
                       .arg(r)
                       .arg(r % 97)
                       .arg(r * 0.25)
                       .arg(r % 1000 + 0.5)
                       .arg(r % 12 + 1, 2, 10, QChar(u'0'))
                       .arg(r % 28 + 1, 2, 10, QChar(u'0'))
                       .arg(r % 2)
                       .arg(r % 1000 + 1);
        c.execute(sql);
    }
    tx.commit();
}

struct Db {
    std::unique_ptr<sql::Connection> conn;
    std::unique_ptr<test::FreshMySqlDatabase> mysqlDb;
    MYSQL* bareMysql = nullptr;
    sqlite3* bareSqlite = nullptr;
    QString statement;
    bool mysql = false;
};

Db sqliteDb, mysqlDb;
QImage* keptPicture = nullptr; // the first paint of the side-by-side runs
QTemporaryDir* dir = nullptr;
double valueBytes[2] = {0, 0};
double gridBytes[2] = {0, 0};

// Blocks in the heap, blocks it maps on its own, and the large arrays
// mapped outside it.
double heapBytes()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd + kestro::largeBytesMapped());
}

void use(Db& db)
{
    IsMySQL = db.mysql;
    SQLConnection = db.mysql ? nullptr : db.conn.get();
    MySQLConnection = db.mysql ? db.conn.get() : nullptr;
}

struct Times {
    double best = 0, sum = 0;
    int runs = 0;
};
std::map<std::string, Times> times; // seconds, by side

// How a registration of a side runs.
struct Way {
    bool sideBySide = false; // one run of a side-by-side pair, else all runs in a row
    const char* suffix() const { return sideBySide ? "/pair" : ""; }
};

// Each registration of a side runs once untimed first (one-time costs:
// fonts, the style, the connection's page cache), so that every timed run
// follows one of its own side, side by side or not: a grid run right after
// a bare loop took a tenth longer than one after a grid run. Every timed run
// starts from the same memory: the heap's free pages given back to the
// system, so that no run reuses the pages an earlier run of either side left
// behind.
template <class Run>
void timedRuns(benchmark::State& state, const std::string& side, Way way, Run&& run)
{
    run();
    Times& t = times[side + way.suffix()];
    for (auto _ : state) {
        malloc_trim(0);
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        t.best = t.runs++ ? std::min(t.best, s) : s;
        t.sum += s;
    }
}

void gridRun(benchmark::State& state, Db& db, Way way)
{
    use(db);
    timedRuns(state, db.mysql ? "MySQL/grid" : "SQLite/grid", way, [&] {
        TAForm form;
        form.resize(800, 600);
        auto* grid = new TdbStringGridEx(&form);
        grid->setGeometry(0, 0, 800, 600);
        grid->setdbGeneralTable(QStringLiteral("items"));
        grid->setdbListFields(Fields);
        form.show();
        const double before = heapBytes();
        grid->dbExecute(-1);
        if (grid->grid()->RowCount() != Rows)
            state.SkipWithError("the grid did not get every row");
        if (way.sideBySide) // the first paint
            grid->viewport()->render(keptPicture);
        else
            grid->viewport()->grab();
        gridBytes[db.mysql] = heapBytes() - before;
        form.hide();
    });
}

// The grid's own statement, read into native types.
void bareRun(benchmark::State& state, Db& db, Way way)
{
    const QByteArray sql = db.statement.toUtf8();
    timedRuns(state, db.mysql ? "MySQL/bare" : "SQLite/bare", way, [&] {
        double bytes = 0;
        std::int64_t rows = 0;
        if (db.mysql) {
            if (mysql_real_query(db.bareMysql, sql.constData(), sql.size())) {
                state.SkipWithError(mysql_error(db.bareMysql));
                return;
            }
            MYSQL_RES* res = mysql_use_result(db.bareMysql);
            const unsigned n = mysql_num_fields(res);
            while (MYSQL_ROW r = mysql_fetch_row(res)) {
                const unsigned long* len = mysql_fetch_lengths(res);
                QString title = QString::fromUtf8(r[0], len[0]);
                int qty = r[1] ? std::atoi(r[1]) : 0;
                double price = r[2] ? std::atof(r[2]) : 0, cost = r[3] ? std::atof(r[3]) : 0;
                QString made = QString::fromLatin1(r[4], len[4]);
                bool vip = r[5] && r[5][0] == '1';
                QString name = QString::fromUtf8(r[6], len[6]);
                double total = r[7] ? std::atof(r[7]) : 0;
                benchmark::DoNotOptimize(title);
                benchmark::DoNotOptimize(qty + price + cost + total + vip);
                benchmark::DoNotOptimize(made);
                benchmark::DoNotOptimize(name);
                for (unsigned i = 0; i < 8 && i < n; ++i)
                    bytes += len[i];
                ++rows;
            }
            mysql_free_result(res);
        } else {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db.bareSqlite, sql.constData(), sql.size(), &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                auto text = [&](int i) {
                    bytes += sqlite3_column_bytes(st, i);
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                             sqlite3_column_bytes(st, i));
                };
                QString title = text(0);
                int qty = sqlite3_column_int(st, 1);
                double price = sqlite3_column_double(st, 2), cost = sqlite3_column_double(st, 3);
                QString made = text(4);
                bool vip = sqlite3_column_int(st, 5) != 0;
                QString name = text(6);
                double total = sqlite3_column_double(st, 7);
                bytes += 4 + 8 + 8 + 1 + 8;
                benchmark::DoNotOptimize(title);
                benchmark::DoNotOptimize(qty + price + cost + total + vip);
                benchmark::DoNotOptimize(made);
                benchmark::DoNotOptimize(name);
                ++rows;
            }
            sqlite3_finalize(st);
        }
        if (rows != Rows)
            state.SkipWithError("the bare loop did not get every row");
        valueBytes[db.mysql] = bytes;
    });
}


// The ratio of the best runs and that of the means; false when a side did
// not run.
bool ratios(const std::string& grid, const std::string& bare, double& best, double& means)
{
    const auto g = times.find(grid), b = times.find(bare);
    if (g == times.end() || b == times.end() || !g->second.runs || !b->second.runs || b->second.best <= 0)
        return false;
    best = g->second.best / b->second.best;
    means = (g->second.sum / g->second.runs) / (b->second.sum / b->second.runs);
    return true;
}

void ratio(const char* what, const std::string& grid, const std::string& bare, double goal)
{
    double best = 0, means = 0, before = 0, beforeMeans = 0;
    if (!ratios(grid + "/pair", bare + "/pair", best, means))
        return;
    std::printf("%-8s grid / bare loop: %.2f (best of %d runs each, side by side; the means: %.2f; target at most %g)\n",
                what, best, Runs, means, goal);
    if (ratios(grid, bare, before, beforeMeans))
        std::printf("%-8s as measured before (each side's runs in a row, first paint grabbed): %.2f (the means: %.2f)\n",
                    what, before, beforeMeans);
}

// Each side as it always ran, then the pairs side by side.
void registerSides(const char* label, Db& db)
{
    const std::string l = label;
    const auto grid = [&db](Way way) { return [&db, way](benchmark::State& s) { gridRun(s, db, way); }; };
    const auto bare = [&db](Way way) { return [&db, way](benchmark::State& s) { bareRun(s, db, way); }; };
    benchmark::RegisterBenchmark((l + "/grid").c_str(), grid(Way{}))
        ->Unit(benchmark::kMillisecond)->Iterations(Runs)->UseManualTime();
    benchmark::RegisterBenchmark((l + "/bare").c_str(), bare(Way{}))
        ->Unit(benchmark::kMillisecond)->Iterations(Runs)->UseManualTime();
    for (int k = 0; k < Runs; ++k) {
        const std::string pair = "/pair:" + std::to_string(k);
        benchmark::RegisterBenchmark((l + "/grid" + pair).c_str(), grid(Way{true}))
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
        benchmark::RegisterBenchmark((l + "/bare" + pair).c_str(), bare(Way{true}))
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadLanguage(false);
    QTemporaryDir tmp;
    dir = &tmp;
    const QString ini = tmp.filePath(QStringLiteral("tables.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(kTables);
    f.close();
    LoadTablesIni(ini);
    QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white); // its pages are backed before any run
    keptPicture = &picture;

    auto statementOf = [](Db& db) {
        use(db);
        TdbStringGridEx g;
        g.setdbGeneralTable(QStringLiteral("items"));
        g.setdbListFields(Fields);
        return g.buildSearchStatement().sql;
    };

    {
        auto c = std::make_unique<sql::SqliteConnection>();
        c->open(tmp.filePath(QStringLiteral("bench.db")));
        fill(*c, false);
        sqliteDb.conn = std::move(c);
        sqlite3_open(tmp.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &sqliteDb.bareSqlite);
        sqliteDb.statement = statementOf(sqliteDb);
        registerSides("SQLite", sqliteDb);
    }
    if (!qEnvironmentVariableIsEmpty("KESTRO_TEST_MYSQL_HOST")) {
        mysqlDb.mysql = true;
        mysqlDb.mysqlDb = std::make_unique<test::FreshMySqlDatabase>();
        mysqlDb.conn = mysqlDb.mysqlDb->connect();
        fill(*mysqlDb.conn, true);
        mysqlDb.bareMysql = kestro::bench::openBareMySql(mysqlDb.mysqlDb->params());
        if (!mysqlDb.bareMysql)
            return 1;
        mysqlDb.statement = statementOf(mysqlDb);
        registerSides("MySQL", mysqlDb);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ratio("SQLite", "SQLite/grid", "SQLite/bare", 1.25);
    ratio("MariaDB", "MySQL/grid", "MySQL/bare", 2);
    for (int k = 0; k < 2; ++k)
        if (valueBytes[k] > 0 && gridBytes[k] > 0)
            std::printf("%-8s grid memory / value bytes: %.2f (target at most 3)\n", k ? "MariaDB" : "SQLite",
                        gridBytes[k] / valueBytes[k]);
    if (mysqlDb.bareMysql)
        mysql_close(mysqlDb.bareMysql);
    sqlite3_close(sqliteDb.bareSqlite);
    SQLConnection = MySQLConnection = nullptr;
    sqliteDb.conn.reset();
    mysqlDb.conn.reset();
    mysqlDb.mysqlDb.reset();
    FreeSchema();
    return 0;
}
