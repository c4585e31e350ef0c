// Opening a design of 20 pages of 250 objects in the designer until its first
// page is painted, against the engine loading the same file.

#include "platform/report/Report.h"
#include "platform/report_designer/DesignCanvas.h"
#include "platform/report_designer/ReportDesigner.h"

#include "../support/RealTimeRecorder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace kestro;
using namespace kestro::report;

namespace {

// 20 pages x 5 bands x 50 memos make 5,000 objects, 250 on each page.
constexpr int kPages = 20, kBands = 5, kPerBand = 50;

// n counts across every page, so each memo's name is unique, from Memo0 to Memo4999.
QByteArray designXml()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.0\" ScriptLanguage=\"PascalScript\">\n");
    int n = 0;
    for (int p = 1; p <= kPages; ++p) {
        xml += QStringLiteral("<TfrxReportPage Name=\"Page%1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
                              "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n").arg(p);
        for (int b = 0; b < kBands; ++b) {
            // Bands stand 200 apart and are 180 high, so a 20-unit gap lies between them.
            xml += QStringLiteral("<TfrxMasterData Name=\"Band%1_%2\" Left=\"0\" Top=\"%3\" Width=\"718\" Height=\"180\" DataSetName=\"Report\">\n")
                       .arg(p).arg(b).arg(b * 200);
            // Memos sit in 10 columns 71 apart and 5 rows 20 apart. For o=23 that gives Left 213,
            // Top 42, style 1 and field f2.
            for (int o = 0; o < kPerBand; ++o, ++n)
                xml += QStringLiteral("<TfrxMemoView Name=\"Memo%1\" Left=\"%2\" Top=\"%3\" Width=\"68\" Height=\"18\" "
                                      "Font.Style=\"%4\" Frame.Typ=\"15\" HAlign=\"haRight\" Text=\"[Report.&#34;f%5&#34;] %1\"/>\n")
                           .arg(n).arg((o % 10) * 71).arg((o / 10) * 20 + 2).arg(o % 2).arg(o % 7);
            xml += QStringLiteral("</TfrxMasterData>\n");
        }
        xml += QStringLiteral("</TfrxReportPage>\n");
    }
    return (xml + QStringLiteral("</TfrxReport>\n")).toUtf8();
}

struct Fixture {
    QTemporaryDir dir;
    // This is initialized after dir, in declaration order, so the directory exists when the path
    // is made.
    QString path = dir.filePath(QStringLiteral("design.fr3"));
    Fixture()
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(designXml());
    }
};

Fixture& fixture()
{
    // The file is written on the first call, before either timed loop starts. Both benchmarks then
    // open the same file.
    static Fixture f;
    return f;
}

void BM_DesignerOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A fresh report and window are made in every iteration, and their teardown falls inside
        // the timed loop too.
        TfrxReport report;
        design::DesignerWindow w(report, {});
        if (!w.openReport(f.path)) state.SkipWithError("open failed");
        w.show();
        // Grabbing the viewport paints the shown canvas into a pixmap. That painted first page is
        // where the designer's timing ends.
        const QPixmap painted = w.canvas()->viewport()->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}

void BM_EngineLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TfrxReport report;
        // The engine's side builds no widgets; it only loads the file into the model.
        if (!report.LoadFromFile(f.path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(&report.model());
    }
}

// Each as it always ran (one run of a second); the figure comes from pairs
// of a fifth of a second run side by side after them (registered in main).
BENCHMARK(BM_DesignerOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
constexpr int kPairs = 5;

} // namespace

int main(int argc, char** argv)
{
    // Without a set platform the offscreen one is used, so the benchmark runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The pairs are registered after the fixed runs above. Each pair runs with a 0.2-second
    // minimum time.
    kestro::bench::registerPairs("BM_DesignerOpen", BM_DesignerOpen, "BM_EngineLoad", BM_EngineLoad, kPairs,
                                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.2); });
    kestro::bench::RealTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    // Pair runs are picked by the suffix that the 0.2-second minimum time adds to their names. The
    // call with true gives the CPU-time figure.
    const double ratio = recorder.pairedRatio("BM_DesignerOpen", "BM_EngineLoad", kPairs, "/min_time:0.200");
    const double cpu = recorder.pairedRatio("BM_DesignerOpen", "BM_EngineLoad", kPairs, "/min_time:0.200", true);
    // the figure as it was measured before the pairs, for comparison
    const double once = recorder.ratio("BM_DesignerOpen/min_time:1.000", "BM_EngineLoad/min_time:1.000");
    const double onceCpu = recorder.cpuRatio("BM_DesignerOpen/min_time:1.000", "BM_EngineLoad/min_time:1.000");
    // The maximum resident size counts the whole process across all runs. On Linux it is in
    // kilobytes, hence the division by 1024 for MB.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Each figure is printed only when it is above zero.
    if (ratio > 0) std::printf("designer open / engine load: %.2f (target: at most 1.5)\n", ratio);
    if (cpu > 0) std::printf("designer open / engine load, CPU time: %.2f (target: at most 1.5)\n", cpu);
    if (once > 0) std::printf("one run of a second, as measured before: %.2f, CPU time %.2f\n", once, onceCpu);
    std::printf("peak memory: %.1f MB\n", u.ru_maxrss / 1024.0);
    benchmark::Shutdown();
    return 0;
}
