// Fetching 100,000 rows of five mixed columns as Variants through our result
// set, against a bare loop over the same query that reads native types
// through the same client path. Prints the ratio of each pair at the end.
// SQLite always; MariaDB when the KESTRO_TEST_MYSQL_* variables are set.
//
// Without arguments it runs five interleaved repetitions of each and compares
// their means, so load from other programs falls on both sides alike. The
// ratio of each pair comes from passes run side by side after them: one pass
// of each, in turn, many times, the median of the pairs' ratios; a load that
// comes and goes within a repetition of a second stretched one side's mean
// alone, and that figure, still printed beside, swung by a third from run to
// run.
//
// The bare loops turn text into QString, the string type every layer of the
// program works with; the std::string loops show that conversion's share.
//
// MariaDB: the pairs' bare loop runs on our connection's own session, so
// both sides read through one TCP connection. Each connection grows its
// receive buffer on its own, from how fast its reader drained the first
// results: on a busy machine one session ended a run with a window of
// 0.7 MB and the other with 6 MB, and the server stalled on the smaller one
// for up to two thirds of its sending. That fell on one side alone and the
// ratio swung from run to run. The figure with a bare session of its own
// (as before) is printed beside.

#include "mysql/MySqlTestServer.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"

#include "../support/BareMySql.h"
#include "../support/Median.h"

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace kestro;

namespace {

constexpr int Rows = 100000;
const QString Select = QStringLiteral("SELECT i, big, d, t, n FROM fetch_rows");

void fill(sql::Connection& c, const QString& createSql)
{
    c.execute(createSql);
    constexpr int Batch = 500;
    QString insert = QStringLiteral("INSERT INTO fetch_rows (i, big, d, t, n) VALUES ");
    for (int r = 0; r < Batch; ++r)
        insert += r ? QStringLiteral(", (?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?)");
    sql::Transaction tx(c);
    for (int start = 0; start < Rows; start += Batch) {
        sql::Params p;
        for (int r = start; r < start + Batch; ++r)
            p.add(Variant(r)).add(Variant(std::int64_t(r) * 3000000000LL)).add(Variant(r * 0.25))
                .add(Variant(QStringLiteral("customer name %1").arg(r)))
                .add(r % 2 ? Variant(QStringLiteral("note %1").arg(r)) : Variant::null());
        c.execute(insert, p);
    }
    tx.commit();
}

struct Native {
    int i;
    std::int64_t big;
    double d;
    QString t;
    QString n;
};

struct NativeStd {
    int i;
    std::int64_t big;
    double d;
    std::string t;
    std::string n;
};

// One pass over the rows of each kind; each returns the rows it read.
std::int64_t resultSetPass(sql::Connection& c)
{
    sql::ResultSet rs = c.query(Select);
    std::int64_t count = 0;
    while (rs.next()) {
        for (int col = 0; col < 5; ++col) {
            Variant v = rs.value(col);
            benchmark::DoNotOptimize(v);
        }
        ++count;
    }
    return count;
}

template <class Pass>
void passes(benchmark::State& state, Pass pass)
{
    for (auto _ : state)
        if (pass() != Rows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * Rows);
}

void throughResultSet(benchmark::State& state, sql::Connection& c)
{
    passes(state, [&] { return resultSetPass(c); });
}

// The ratios of the pairs run side by side, by the name of their figure.
std::map<std::string, std::vector<double>> pairRatios;
constexpr int Pairs = 31;

// Each iteration is a pair: one pass of ours and one of the bare loop, the
// one that goes first turned every time.
template <class Ours, class Bare>
void sideBySide(benchmark::State& state, const std::string& figure, Ours ours, Bare bare)
{
    std::vector<double>& ratios = pairRatios[figure];
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0}; // ours, bare
        for (const bool isOurs : {oursFirst, !oursFirst}) {
            const auto t0 = std::chrono::steady_clock::now();
            if ((isOurs ? ours() : bare()) != Rows)
                state.SkipWithError("wrong row count");
            seconds[isOurs ? 0 : 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        if (seconds[1] > 0)
            ratios.push_back(seconds[0] / seconds[1]);
        oursFirst = !oursFirst;
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows);
}

// `label` before the figure, as in RatioReporter::printRatio.
void printPairRatio(const std::string& figure, const char* label = "ratio")
{
    const std::vector<double>& r = pairRatios[figure];
    if (r.empty())
        return;
    std::printf("%s %s = %.2f (median of %zu pairs run side by side)\n", label, figure.c_str(),
                kestro::bench::median(r), r.size());
}

// --- SQLite ---------------------------------------------------------------

sql::SqliteConnection* sqliteDb = nullptr;

template <class Row, class Text>
std::int64_t sqliteBarePass(Text text)
{
    sqlite3* db = sqliteDb->handle();
    const QByteArray sqlText = Select.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sqlText.constData(), int(sqlText.size()), &stmt, nullptr);
    std::int64_t count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        row.i = sqlite3_column_int(stmt, 0);
        row.big = sqlite3_column_int64(stmt, 1);
        row.d = sqlite3_column_double(stmt, 2);
        row.t = text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)), sqlite3_column_bytes(stmt, 3));
        if (sqlite3_column_type(stmt, 4) != SQLITE_NULL)
            row.n = text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)), sqlite3_column_bytes(stmt, 4));
        benchmark::DoNotOptimize(row);
        ++count;
    }
    sqlite3_finalize(stmt);
    return count;
}

std::int64_t sqliteBareQString()
{
    return sqliteBarePass<Native>([](const char* p, int n) { return QString::fromUtf8(p, n); });
}

void BM_SQLite_ResultSet(benchmark::State& state) { throughResultSet(state, *sqliteDb); }
void BM_SQLite_Bare(benchmark::State& state) { passes(state, sqliteBareQString); }
void BM_SQLite_BareStdString(benchmark::State& state)
{
    passes(state, [] {
        return sqliteBarePass<NativeStd>([](const char* p, int n) { return std::string(p, std::size_t(n)); });
    });
}
void BM_SQLite_SideBySide(benchmark::State& state)
{
    sideBySide(state, "SQLite/ResultSet / SQLite/Bare", [] { return resultSetPass(*sqliteDb); }, sqliteBareQString);
}

// --- MariaDB --------------------------------------------------------------

sql::MariaDbConnection* mysqlDb = nullptr;
MYSQL* bareMysql = nullptr; // a second session on the same database

// -1 when the query fails.
template <class Row, class Text>
std::int64_t mysqlBarePass(Text text, MYSQL* session = bareMysql)
{
    const QByteArray sqlText = Select.toUtf8();
    if (mysql_real_query(session, sqlText.constData(), sqlText.size())) {
        std::fprintf(stderr, "bare MariaDB query: %s\n", mysql_error(session));
        return -1;
    }
    MYSQL_RES* res = mysql_store_result(session);
    std::int64_t count = 0;
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        Row row{};
        std::from_chars(r[0], r[0] + len[0], row.i);
        std::from_chars(r[1], r[1] + len[1], row.big);
        std::from_chars(r[2], r[2] + len[2], row.d);
        row.t = text(r[3], len[3]);
        if (r[4])
            row.n = text(r[4], len[4]);
        benchmark::DoNotOptimize(row);
        ++count;
    }
    mysql_free_result(res);
    return count;
}

std::int64_t mysqlBareQString(MYSQL* session = bareMysql)
{
    return mysqlBarePass<Native>([](const char* p, unsigned long n) { return QString::fromUtf8(p, qsizetype(n)); },
                                 session);
}

void BM_MySQL_ResultSet(benchmark::State& state) { throughResultSet(state, *mysqlDb); }
void BM_MySQL_Bare(benchmark::State& state) { passes(state, [] { return mysqlBareQString(); }); }
void BM_MySQL_BareStdString(benchmark::State& state)
{
    passes(state, [] { return mysqlBarePass<NativeStd>([](const char* p, unsigned long n) { return std::string(p, n); }); });
}
void BM_MySQL_SideBySide(benchmark::State& state)
{
    sideBySide(state, "MySQL/ResultSet / MySQL/Bare", [] { return resultSetPass(*mysqlDb); },
               [] { return mysqlBareQString(mysqlDb->handle()); });
}
void BM_MySQL_SideBySideOwnSession(benchmark::State& state)
{
    sideBySide(state, "MySQL/ResultSet / MySQL/Bare, the bare loop on a session of its own", [] { return resultSetPass(*mysqlDb); },
               [] { return mysqlBareQString(); });
}

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            Time& t = time_[r.run_name.str()];
            if (r.run_type == Run::RT_Iteration) {
                t.sum += r.GetAdjustedRealTime();
                ++t.runs;
            } else if (r.aggregate_name == "mean") {
                t.mean = r.GetAdjustedRealTime();
            }
        }
    }
    // `label` before the figure: "ratio" for a figure of its own.
    void printRatio(const char* ours, const char* bare, const char* label = "ratio") const
    {
        const auto a = time_.find(ours);
        const auto b = time_.find(bare);
        if (a != time_.end() && b != time_.end() && b->second.value() > 0)
            std::printf("%s %s / %s = %.2f\n", label, ours, bare, a->second.value() / b->second.value());
    }

private:
    struct Time {
        double sum = 0;
        int runs = 0;
        double mean = -1;
        double value() const { return mean >= 0 ? mean : runs ? sum / runs : 0; }
    };
    std::map<std::string, Time> time_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (argc == 1)
        args.insert(args.end(), {repetitions, interleave, aggregates});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    QTemporaryDir dir;
    sql::SqliteConnection sqlite;
    sqlite.open(dir.filePath(QStringLiteral("bench.db")));
    fill(sqlite, QStringLiteral("CREATE TABLE fetch_rows (id INTEGER PRIMARY KEY, i INTEGER, big INTEGER, d REAL, t TEXT, n TEXT)"));
    sqliteDb = &sqlite;
    benchmark::RegisterBenchmark("SQLite/ResultSet", BM_SQLite_ResultSet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SQLite/Bare", BM_SQLite_Bare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SQLite/BareStdString", BM_SQLite_BareStdString)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SQLite/SideBySide", BM_SQLite_SideBySide)
        ->Unit(benchmark::kMillisecond)->Iterations(Pairs)->Repetitions(1);

    std::unique_ptr<test::FreshMySqlDatabase> fresh;
    std::unique_ptr<sql::MariaDbConnection> mysql;
    const bool withMySql = !qEnvironmentVariableIsEmpty("KESTRO_TEST_MYSQL_HOST");
    if (withMySql) {
        fresh = std::make_unique<test::FreshMySqlDatabase>();
        mysql = fresh->connect();
        fill(*mysql, QStringLiteral("CREATE TABLE fetch_rows (id INT AUTO_INCREMENT PRIMARY KEY, i INT, big BIGINT, "
                                    "d DOUBLE, t VARCHAR(64), n VARCHAR(64))"));
        mysqlDb = mysql.get();
        bareMysql = kestro::bench::openBareMySql(fresh->params());
        if (!bareMysql)
            return 1;
        benchmark::RegisterBenchmark("MySQL/ResultSet", BM_MySQL_ResultSet)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("MySQL/Bare", BM_MySQL_Bare)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("MySQL/BareStdString", BM_MySQL_BareStdString)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("MySQL/SideBySide", BM_MySQL_SideBySide)
            ->Unit(benchmark::kMillisecond)->Iterations(Pairs)->Repetitions(1);
        benchmark::RegisterBenchmark("MySQL/SideBySideOwnSession", BM_MySQL_SideBySideOwnSession)
            ->Unit(benchmark::kMillisecond)->Iterations(Pairs)->Repetitions(1);
    } else {
        std::printf("MariaDB part skipped: KESTRO_TEST_MYSQL_* not set\n");
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* before = "as measured before (the means of the repetitions):";
    printPairRatio("SQLite/ResultSet / SQLite/Bare");
    reporter.printRatio("SQLite/ResultSet", "SQLite/Bare", before);
    reporter.printRatio("SQLite/ResultSet", "SQLite/BareStdString");
    if (withMySql) {
        printPairRatio("MySQL/ResultSet / MySQL/Bare");
        printPairRatio("MySQL/ResultSet / MySQL/Bare, the bare loop on a session of its own", "as measured before:");
        reporter.printRatio("MySQL/ResultSet", "MySQL/Bare", before);
        reporter.printRatio("MySQL/ResultSet", "MySQL/BareStdString");
        mysql_close(bareMysql);
    }
    benchmark::Shutdown();
    return 0;
}
