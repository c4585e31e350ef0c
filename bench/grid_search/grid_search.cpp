// The demo's search button as a user meets it, against the fill of the same
// grid: the demo project started offscreen over 100,000 generated orders
// (besides its own),
//  - the road: Search clicked on the main form (the button hands its
//    settings to the grid, the grid runs its search and raises its change,
//    where the demo's script counts the unpaid orders), then the window's
//    pending paint;
//  - the fill: the same grid filled by its dbExecute, as its automatic fill
//    or a script's refresh does it (its change and the script's procedure
//    included), then the window's pending paint;
//  - for reference, a grid of the same settings with no procedure of the
//    script on its change, as the grid bench fills one.
// The figures are median ratios of the runs side by side (the three sides
// in turn), each run three searches or fills; each side's median time a
// search is printed beside it, with the memory one search or fill adds at
// its peak over an emptied grid, and the demo script's procedure alone
// (BM_Script).
//   grid_search [--orders=N] [benchmark options]

#include "../support/DemoProject.h"
#include "../support/ProcessMemory.h"
#include "../support/RealTimeRecorder.h"

#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "platform/grid/GridModel.h"
#include "shell/TfrmMainKestro.h"

#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>
#include <malloc.h>


using namespace kestro;

namespace {

int g_records = 0;
constexpr int kPairs = 9;
constexpr int kRepeats = 3; // searches in one timed run
bench::DemoProject* g_demo = nullptr;

TdbStringGridEx* ordersGrid() { return g_demo->main()->findChild<TdbStringGridEx*>(QStringLiteral("gridOrders")); }
TdbStringGridEx* g_plain = nullptr; // the reference fill's grid

// A grid over the demo's, with its settings and none of its procedures.
TdbStringGridEx* plainGrid()
{
    TdbStringGridEx* o = ordersGrid();
    auto* g = new TdbStringGridEx(o->parentWidget());
    g->setGeometry(o->geometry());
    for (const char* p : {"dbGeneralTable", "dbListFields", "dbListFieldsNames", "dbListAlignment",
                          "dbListAlignmentHeader", "dbListControls", "dbSortField", "dbSortAsc", "KeepUserSort"})
        g->setProperty(p, o->property(p));
    g->hide();
    return g;
}

// The grid the side fills, shown over the other.
void showOnly(TdbStringGridEx* g)
{
    g_plain->setVisible(g == g_plain);
    g->raise();
}

template <class Step>
void timed(benchmark::State& state, TdbStringGridEx* g, Step&& step)
{
    showOnly(g);
    QApplication::processEvents();
    step(); // untimed: every timed run follows one of its own side
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        for (int k = 0; k < kRepeats; ++k) {
            step();
            QApplication::processEvents(); // the paint the window has pending
        }
        state.PauseTiming();
        if (g->grid()->RowCount() != g_records)
            state.SkipWithError("the grid did not get every order");
        state.ResumeTiming();
    }
}

void BM_Fill(benchmark::State& state)
{
    TdbStringGridEx* grid = ordersGrid(); // found once, as the search finds its button
    timed(state, grid, [grid] { grid->dbExecute(-1); });
}

void BM_PlainFill(benchmark::State& state)
{
    timed(state, g_plain, [] { g_plain->dbExecute(-1); });
}

void BM_Search(benchmark::State& state)
{
    auto* button = g_demo->main()->findChild<QPushButton*>(QStringLiteral("btnSearch"));
    timed(state, ordersGrid(), [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// The memory one step adds at its peak, from the grid emptied and the heap
// trimmed, up to its paint.
template <class Step>
double peakOf(TdbStringGridEx* g, Step&& step)
{
    showOnly(g);
    g->dbClear();
    QApplication::processEvents();
    bench::RunPeak peak;
    peak.start();
    step();
    QApplication::processEvents();
    return peak.megabytes();
}

// The demo script's procedure on the grid's change alone, for reference.
void BM_Script(benchmark::State& state)
{
    for (auto _ : state)
        scriptHost()->CallFunction(QStringLiteral("OrdersChanged"), {Variant::null()});
}

} // namespace

int main(int argc, char** argv)
{
    bench::DemoProject demo(argc, argv, 100000);
    if (!demo.ok())
        return 1;
    g_demo = &demo;
    g_plain = plainGrid();
    g_records = bench::DemoProject::rows(QStringLiteral("orders"));
    benchmark::Initialize(&argc, argv);
    bench::registerRounds({{"BM_Fill", BM_Fill}, {"BM_Search", BM_Search}, {"BM_PlainFill", BM_PlainFill}}, kPairs,
                          [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); });
    benchmark::RegisterBenchmark("BM_Script", BM_Script)->Unit(benchmark::kMillisecond)->Iterations(5);
    bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.pairedRatio("BM_Search", "BM_Fill", kPairs, "/iterations:1");
    const double cpu = reporter.pairedRatio("BM_Search", "BM_Fill", kPairs, "/iterations:1", true);
    const double plain = reporter.pairedRatio("BM_Search", "BM_PlainFill", kPairs, "/iterations:1");
    auto* button = g_demo->main()->findChild<QPushButton*>(QStringLiteral("btnSearch"));
    const double searchPeak = peakOf(ordersGrid(), [button] { QTest::mouseClick(button, Qt::LeftButton); });
    const double fillPeak = peakOf(ordersGrid(), [] { ordersGrid()->dbExecute(-1); });
    const double perStep = 1.0 / kRepeats;
    std::printf("orders: %d\nmeasured: search %.0f ms, peak %.1f MB; fill %.0f ms, peak %.1f MB; "
                "fill with no procedure %.0f ms\n",
                g_records, reporter.pairedMedian("BM_Search", kPairs, "/iterations:1") * perStep, searchPeak,
                reporter.pairedMedian("BM_Fill", kPairs, "/iterations:1") * perStep, fillPeak,
                reporter.pairedMedian("BM_PlainFill", kPairs, "/iterations:1") * perStep);
    if (ratio > 0)
        std::printf("grid search / grid fill: %.2f (median of %d pairs; target at most 1.1)\n", ratio, kPairs);
    if (cpu > 0)
        std::printf("grid search / grid fill, CPU time: %.2f\n", cpu);
    if (plain > 0)
        std::printf("grid search / fill with no procedure: %.2f (for reference)\n", plain);
    if (fillPeak > 0)
        std::printf("grid search peak / fill peak: %.2f (target under 2)\n", searchPeak / fillPeak);
    benchmark::Shutdown();
    return 0;
}
