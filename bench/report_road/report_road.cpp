// The demo's "Orders to PDF" button as a user meets it, against the report
// engine on the same rows: the demo project started offscreen over 100,000
// generated orders (besides its own),
//  - the road: the button clicked, its script's save dialog answered with a
//    file, the report loaded, the script's query read through a script data
//    set and the report's data set, prepared and written to PDF, up to the
//    script's closing box (a box that asks whether to stop the long
//    script is answered No at once, as its default);
//  - the core, as the report bench runs it: the same report file over the
//    same query's result set, prepared and written to PDF.
// The figure is the median ratio of pairs run side by side, the same as the
// ratio of their costs per record; each side's cost per record and peak
// memory added over the run are printed beside it. The core's cost per
// record over the first 20,000 rows is printed too, to show it holds as the
// rows grow.
//   report_road [--orders=N] [benchmark options]

#include "../support/DemoProject.h"
#include "../support/ProcessMemory.h"
#include "../support/RealTimeRecorder.h"

#include "database/Globals.h"
#include "platform/report/Report.h"
#include "shell/TfrmMainKestro.h"

#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace kestro;

namespace {

int g_records = 0; // the orders the report lists, the demo's own included
constexpr int kPairs = 5; // a load that comes and goes swings a single pair by a third
constexpr int kSmall = 20000;
bench::DemoProject* g_demo = nullptr;

// The script's query, as the demo's script writes it.
const QString kQuery = QStringLiteral(
    "SELECT orders.record_count AS no, customers.name AS customer, products.title AS product, "
    "printf('%.2f', orders.amount) AS amount, CASE orders.paid WHEN 1 THEN 'yes' ELSE 'no' END AS paid "
    "FROM orders LEFT OUTER JOIN customers ON orders.id_customers = customers.id "
    "LEFT OUTER JOIN products ON orders.id_products = products.id ORDER BY orders.record_count");

double g_corePeak = 0, g_roadPeak = 0;
int g_corePages = 0, g_roadPages = 0;

int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count("/Type /Page\n") + 0);
}

// The report engine over `limit` rows of the query (all when 0); the pages prepared.
int core(const QString& file, int limit)
{
    report::TfrxDBDataset ds;
    ds.setUserName(QStringLiteral("Orders"));
    ds.setResultSet(currentConnection()->query(limit ? kQuery + QStringLiteral(" LIMIT %1").arg(limit) : kQuery));
    report::TfrxReport r;
    if (!r.LoadFromFile(g_demo->dir + QStringLiteral("Report/Orders.fr3")))
        return 0;
    r.clearDataSets();
    r.addDataSet(&ds);
    if (!r.PrepareReport() || !r.exportPdf(file))
        return 0;
    return int(r.preparedPages().size());
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_Core(benchmark::State& state)
{
    const QString file = g_demo->dir + QStringLiteral("core.pdf");
    for (auto _ : state) {
        bench::RunPeak peak;
        peak.start();
        const auto t0 = Clock::now();
        g_corePages = core(file, 0);
        state.SetIterationTime(since(t0));
        g_corePeak = std::max(g_corePeak, peak.megabytes());
        if (!g_corePages)
            state.SkipWithError("the report engine failed");
    }
}

void BM_CoreSmall(benchmark::State& state)
{
    const QString file = g_demo->dir + QStringLiteral("small.pdf");
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!core(file, kSmall))
            state.SkipWithError("the report engine failed");
        state.SetIterationTime(since(t0));
    }
}

// Timed from the click to the script's closing box.
void BM_Road(benchmark::State& state)
{
    const QString file = g_demo->dir + QStringLiteral("Orders.pdf");
    auto* button = g_demo->main()->findChild<QPushButton*>(QStringLiteral("btnOrdersPdf"));
    for (auto _ : state) {
        QFile::remove(file);
        g_demo->user.files.enqueue(file);
        bench::RunPeak peak;
        peak.start();
        double seconds = 0;
        const auto t0 = Clock::now();
        g_demo->user.onBox = [&](const QString&, const QString& text) {
            if (!text.startsWith(QStringLiteral("The orders are in ")))
                return;
            seconds = since(t0);
            g_roadPeak = std::max(g_roadPeak, peak.megabytes());
        };
        QTest::mouseClick(button, Qt::LeftButton);
        g_demo->user.onBox = {};
        state.SetIterationTime(seconds);
        if (seconds <= 0 || !QFileInfo(file).size())
            state.SkipWithError("the button wrote no file");
    }
    g_roadPages = pdfPages(file);
}

} // namespace

int main(int argc, char** argv)
{
    bench::DemoProject demo(argc, argv, 100000);
    if (!demo.ok())
        return 1;
    g_demo = &demo;
    g_records = bench::DemoProject::rows(QStringLiteral("orders"));
    benchmark::Initialize(&argc, argv);
    const auto shape = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    };
    shape(benchmark::RegisterBenchmark("BM_CoreSmall", BM_CoreSmall));
    bench::registerPairs("BM_Core", BM_Core, "BM_Road", BM_Road, kPairs, shape);
    bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.pairedRatio("BM_Road", "BM_Core", kPairs, "/iterations:1/manual_time");
    auto perRecord = [&](const std::string& name, int records) { // ms -> us
        return records ? reporter.pairedMedian(name, kPairs, "/iterations:1/manual_time") * 1000 / records : 0.0;
    };
    std::printf("records: %d, pages: road %d, core %d\n", g_records, g_roadPages, g_corePages);
    std::printf("measured: road %.1f us a record, peak %.0f MB; core %.1f us a record, peak %.0f MB\n",
                perRecord("BM_Road", g_records), g_roadPeak, perRecord("BM_Core", g_records), g_corePeak);
    if (const auto small = reporter.means.find("BM_CoreSmall/iterations:1/manual_time"); small != reporter.means.end())
        std::printf("core over the first %d records: %.1f us a record\n", kSmall, small->second * 1000 / kSmall);
    if (ratio > 0)
        std::printf("report road / report engine per record: %.2f (median of %d pairs; target at most 1.1)\n", ratio,
                    kPairs);
    if (g_corePeak > 0)
        std::printf("report road peak / core peak: %.2f (target under 2)\n", g_roadPeak / g_corePeak);
    benchmark::Shutdown();
    return 0;
}
