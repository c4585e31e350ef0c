// A map's child markers: ShowChildMarkers of 20,000 child rows with five
// marker fields (text, integer, real, date, yes/no) into the map's model,
// and the batch the view is sent for them, against a bare loop that runs the
// same statement and reads every column into its native C++ type. SQLite
// always; MariaDB when the KESTRO_TEST_MYSQL_* variables are set. Prints the
// time ratios.
// Each side runs once untimed first. The map's first load in a process
// takes its memory (markers, their values, the batch) fresh from the kernel,
// and on a virtual machine each fresh page can cost tens of microseconds,
// more as the host is busier: that first load swung between 2 and 10 times
// the later ones, and a mean over five runs followed it. It is printed on
// its own, with the pages it took; the ratio is that of the loads after it,
// as every record shown after the first one costs.
// The figure is the median ratio of pairs run side by side (five loads of
// the map, then five of the bare loop, five times over), as a load on the
// machine that comes and goes stretches both of a pair: one run of each,
// the map's all before the bare loop's, swung from 0.9 to 2.2 on MariaDB.
// That run's ratio is still printed beside it, with the CPU times' ratio.

#include "controls/map/TdbMap.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "mysql/MySqlTestServer.h"
#include "platform/map/ViewBatch.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"

#include "../support/BareMySql.h"
#include "../support/RealTimeRecorder.h"

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace kestro;

namespace {

constexpr int Rows = 20000;

const char* const kTables = R"ini([trips]
-title=TEXT

[stops]
_name=TEXT
_qty=INTEGER
_price=REAL
_day=DATE
_open=BOOLEAN
_lat=REAL
_lng=REAL
+id_trips=trips
)ini";

const QStringList MarkerFields{QStringLiteral("name"), QStringLiteral("qty"), QStringLiteral("price"),
                               QStringLiteral("day"), QStringLiteral("open")};

void fill(sql::Connection& c, bool mysql)
{
    const QString pk = mysql ? QStringLiteral("INTEGER PRIMARY KEY AUTO_INCREMENT") : QStringLiteral("INTEGER PRIMARY KEY");
    c.execute(QStringLiteral("CREATE TABLE trips (id %1, title VARCHAR(60))").arg(pk));
    c.execute(QStringLiteral("CREATE TABLE stops (id %1, name VARCHAR(60), qty INTEGER, price DOUBLE, day %2, "
                             "open INTEGER, lat DOUBLE, lng DOUBLE, id_trips INTEGER)")
                  .arg(pk, mysql ? QStringLiteral("DATE") : QStringLiteral("TEXT")));
    c.execute(QStringLiteral("INSERT INTO trips (title) VALUES ('one'), ('two')"));
    sql::Transaction tx(c);
    constexpr int Batch = 500;
    for (int start = 0; start < Rows; start += Batch) {
        QString sql = QStringLiteral("INSERT INTO stops (name, qty, price, day, open, lat, lng, id_trips) VALUES ");
        for (int r = start; r < start + Batch; ++r)
            sql += QStringLiteral("%1('stop number %2',%3,%4,'2024-%5-%6',%7,%8,%9,1)")
                       .arg(r == start ? QString() : QStringLiteral(","))
                       .arg(r)
                       .arg(r % 97)
                       .arg(r * 0.25)
                       .arg(r % 12 + 1, 2, 10, QChar(u'0'))
                       .arg(r % 28 + 1, 2, 10, QChar(u'0'))
                       .arg(r % 2)
                       .arg(50 + (r % 1000) * 0.001, 0, 'f', 6)
                       .arg(30 + (r / 1000) * 0.01, 0, 'f', 6);
        c.execute(sql);
    }
    tx.commit();
}

struct Db {
    std::unique_ptr<sql::Connection> conn;
    std::unique_ptr<test::FreshMySqlDatabase> mysqlDb;
    MYSQL* bareMysql = nullptr;
    sqlite3* bareSqlite = nullptr;
    bool mysql = false;
    bool firstLoadShown = false;
};

Db sqliteDb, mysqlDb;

void use(Db& db)
{
    IsMySQL = db.mysql;
    SQLConnection = db.mysql ? nullptr : db.conn.get();
    MySQLConnection = db.mysql ? db.conn.get() : nullptr;
}

QByteArray statement(const Db& db)
{
    const QString q = db.mysql ? QStringLiteral("`") : QStringLiteral("\"");
    QString fields;
    for (const QString& f : MarkerFields) fields += u',' + q + f + q;
    return QStringLiteral("SELECT %1lat%1,%1lng%1,id%2 FROM %1stops%1 WHERE %1id_trips%1=1").arg(q, fields).toUtf8();
}

void mapRun(benchmark::State& state, Db& db)
{
    use(db);
    TdbMap map;
    map.setdbTable(QStringLiteral("stops"));
    map.setdbFieldLatitude(QStringLiteral("lat"));
    map.setdbFieldLongitude(QStringLiteral("lng"));
    map.setManyMarkers(true);
    map.MarkerFields = MarkerFields;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    map.ShowChildMarkers(QStringLiteral("id_trips"), 1);
    benchmark::DoNotOptimize(map::markersBatch(map.model().markers()).size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    if (!db.firstLoadShown)
        std::printf("%-8s first load (untimed): %.1f ms, %ld fresh pages\n", db.mysql ? "MariaDB" : "SQLite", ms,
                    after.ru_minflt - before.ru_minflt);
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        map.ShowChildMarkers(QStringLiteral("id_trips"), 1);
        const QByteArray batch = map::markersBatch(map.model().markers());
        benchmark::DoNotOptimize(batch.size());
        if (map.markerCount() != Rows) state.SkipWithError("the map did not get every row");
    }
    getrusage(RUSAGE_SELF, &after);
    if (!db.firstLoadShown)
        std::printf("%-8s later loads: %ld fresh pages in all\n", db.mysql ? "MariaDB" : "SQLite",
                    after.ru_minflt - before.ru_minflt);
    db.firstLoadShown = true;
}

// Rows read by the bare loop; `state` only for its errors.
std::int64_t bareLoad(benchmark::State& state, Db& db, const QByteArray& sql)
{
    std::int64_t rows = 0;
    if (db.mysql) {
        if (mysql_real_query(db.bareMysql, sql.constData(), sql.size())) {
            state.SkipWithError(mysql_error(db.bareMysql));
            return -1;
        }
        MYSQL_RES* res = mysql_use_result(db.bareMysql);
        while (MYSQL_ROW r = mysql_fetch_row(res)) {
            const unsigned long* len = mysql_fetch_lengths(res);
            const double lat = std::atof(r[0]), lng = std::atof(r[1]);
            const int id = std::atoi(r[2]);
            QString name = QString::fromUtf8(r[3], len[3]);
            const int qty = std::atoi(r[4]);
            const double price = std::atof(r[5]);
            QString day = QString::fromLatin1(r[6], len[6]);
            const bool open = r[7][0] == '1';
            benchmark::DoNotOptimize(lat + lng + id + qty + price + open);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(day);
            ++rows;
        }
        mysql_free_result(res);
    } else {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.bareSqlite, sql.constData(), sql.size(), &st, nullptr);
        const auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                     sqlite3_column_bytes(st, i));
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const double lat = sqlite3_column_double(st, 0), lng = sqlite3_column_double(st, 1);
            const int id = sqlite3_column_int(st, 2);
            QString name = text(3);
            const int qty = sqlite3_column_int(st, 4);
            const double price = sqlite3_column_double(st, 5);
            QString day = text(6);
            const bool open = sqlite3_column_int(st, 7) != 0;
            benchmark::DoNotOptimize(lat + lng + id + qty + price + open);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(day);
            ++rows;
        }
        sqlite3_finalize(st);
    }
    return rows;
}

void bareRun(benchmark::State& state, Db& db)
{
    const QByteArray sql = statement(db);
    bareLoad(state, db, sql);
    for (auto _ : state)
        if (bareLoad(state, db, sql) != Rows) state.SkipWithError("the bare loop did not get every row");
}

constexpr int kPairs = 5;
const auto kShape = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(5); };

void ratio(const kestro::bench::RealTimeRecorder& times, const char* what, const std::string& map, const std::string& bare,
           double target)
{
    const double paired = times.pairedRatio(map, bare, kPairs, "/iterations:5");
    if (paired <= 0) return;
    std::printf("%-8s map markers / bare loop: %.2f (target at most %g)\n", what, paired, target);
    std::printf("%-8s map markers / bare loop, CPU time: %.2f\n", what,
                times.pairedRatio(map, bare, kPairs, "/iterations:5", true));
    std::printf("%-8s one run of each, as measured before: %.2f, CPU time %.2f\n", what,
                times.ratio(map + "/iterations:5", bare + "/iterations:5"),
                times.cpuRatio(map + "/iterations:5", bare + "/iterations:5"));
}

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

    {
        auto c = std::make_unique<sql::SqliteConnection>();
        c->open(tmp.filePath(QStringLiteral("bench.db")));
        fill(*c, false);
        sqliteDb.conn = std::move(c);
        sqlite3_open(tmp.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &sqliteDb.bareSqlite);
        const auto map = +[](benchmark::State& s) { mapRun(s, sqliteDb); };
        const auto bare = +[](benchmark::State& s) { bareRun(s, sqliteDb); };
        kShape(benchmark::RegisterBenchmark("SQLite/map", map));
        kShape(benchmark::RegisterBenchmark("SQLite/bare", bare));
        kestro::bench::registerPairs("SQLite/map", map, "SQLite/bare", bare, kPairs, kShape);
    }
    if (!qEnvironmentVariableIsEmpty("KESTRO_TEST_MYSQL_HOST")) {
        mysqlDb.mysql = true;
        mysqlDb.mysqlDb = std::make_unique<test::FreshMySqlDatabase>();
        mysqlDb.conn = mysqlDb.mysqlDb->connect();
        fill(*mysqlDb.conn, true);
        mysqlDb.bareMysql = kestro::bench::openBareMySql(mysqlDb.mysqlDb->params());
        if (!mysqlDb.bareMysql)
            return 1;
        const auto map = +[](benchmark::State& s) { mapRun(s, mysqlDb); };
        const auto bare = +[](benchmark::State& s) { bareRun(s, mysqlDb); };
        kShape(benchmark::RegisterBenchmark("MySQL/map", map));
        kShape(benchmark::RegisterBenchmark("MySQL/bare", bare));
        kestro::bench::registerPairs("MySQL/map", map, "MySQL/bare", bare, kPairs, kShape);
    }
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "SQLite", "SQLite/map", "SQLite/bare", 1.25);
    ratio(reporter, "MariaDB", "MySQL/map", "MySQL/bare", 2);
    return 0;
}
