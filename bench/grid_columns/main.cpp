// A saved layout of 2,000 and then 20,000 columns laid into a grid on a
// shown form at start-up, widths included: linear laying takes ten times as
// long for ten times the columns.

#include "../support/RealTimeRecorder.h"
#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kestro;

namespace {

void writeLayout(int columns)
{
    // The key prefix frmMain.grid must match the object names given to the form and the grid.
    // Widths cycle from 40 to 89.
    QByteArray ini = "[Options]\nGridColumnLimit=100000\n[Grids]\nfrmMain.grid.ColCount=" + QByteArray::number(columns) + "\n";
    for (int i = 0; i < columns; ++i)
        ini += "frmMain.grid." + QByteArray::number(i) + "=" + QByteArray::number(40 + i % 50) + "\n";
    // Resolves inside SettingsDir, which main sets before any benchmark runs.
    QFile f(SettingsFile());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(ini);
}

void BM_LoadGridLayout(benchmark::State& state)
{
    const int columns = int(state.range(0));
    // Written before the timed loop, so writing the file is not measured.
    writeLayout(columns);
    for (auto _ : state) {
        TAForm form;
        form.setObjectName(QStringLiteral("frmMain"));
        form.resize(800, 600);
        auto* grid = new TdbStringGridEx(&form);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setGeometry(0, 0, 800, 600);
        form.show();
        // Loaded after show(), so the layout is applied to a form that is already visible.
        LoadGridSettings({grid});
        // The last width checks that the layout arrived in full. For 20,000 columns, 40 + 19999 %
        // 50 = 89.
        if (grid->layoutColumnCount() != columns || grid->columnWidth(columns - 1) != 40 + (columns - 1) % 50)
            state.SkipWithError("the layout did not arrive whole");
        // Forces the first paint, so it is included in the measured time.
        grid->viewport()->grab();
    }
    state.counters["columns"] = columns;
}

BENCHMARK(BM_LoadGridLayout)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    SettingsDir = tmp.path() + u'/';
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names carry the Arg and iteration count. A linear cost gives about 20000 / 2000 = 10.
    const double ratio = reporter.ratio("BM_LoadGridLayout/20000/iterations:1", "BM_LoadGridLayout/2000/iterations:1");
    if (ratio > 0) std::printf("20,000 columns / 2,000 columns: %.2f (linear: 10)\n", ratio);
    benchmark::Shutdown();
    return 0;
}
