// One band holding 5,000 and then 20,000 memos, some of them stretching,
// prepared once: linear preparation takes four times as long for four times
// the objects. So does a data band printed 5,000 and then 20,000 times with
// an expression, evaluated once a row.

#include "../support/RealTimeRecorder.h"
#include "platform/report/Report.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace kestro::report;

namespace {

QByteArray reportXml(int objects)
{
    QString memos;
    for (int i = 0; i < objects; ++i) {
        // every tenth memo grows and moves the ones below it; every
        // hundredth reaches the band's bottom
        const QString mode = i % 100 == 0  ? QStringLiteral("StretchMode=\"smMaxHeight\"")
                             : i % 10 == 0 ? QStringLiteral("StretchMode=\"smActualHeight\"")
                                           : QString();
        memos += QStringLiteral("<TfrxMemoView Name=\"M%1\" Left=\"%2\" Top=\"%3\" Width=\"70\" Height=\"18\" Text=\"%4\" %5/>")
                     .arg(i)
                     .arg((i % 10) * 71)
                     .arg((i / 10) * 18)
                     .arg(i % 10 == 0 ? QStringLiteral("two\nlines") : QString::number(i), mode);
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" "
                           "PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
                           "BottomMargin=\"10\"><TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"20\" Stretched=\"True\">")
            + memos + QStringLiteral("</TfrxReportTitle></TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

// Build the XML once, outside the timed loop, so each iteration pays only for loading and
// preparing. A fresh TfrxReport per iteration keeps one run's prepared pages out of the next.
void BM_PrepareOneBand(benchmark::State& state)
{
    const QByteArray xml = reportXml(int(state.range(0)));
    for (auto _ : state) {
        TfrxReport r;
        // Because of the short-circuit, PrepareReport is not called when LoadFromText fails.
        // Either failure marks the run as errored.
        if (!r.LoadFromText(xml) || !r.PrepareReport()) state.SkipWithError("report failed");
    }
    // Store the object count as a counter so each result line states how many memos it covered.
    state.counters["objects"] = double(state.range(0));
}

// With Iterations(1) the run names end in "/iterations:1", which is how main looks them up, e.g.
// "BM_PrepareOneBand/20000/iterations:1".
BENCHMARK(BM_PrepareOneBand)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Build one master data band with RowCount rows and one memo whose text holds an expression, so
// the expression is evaluated once for each printed row. For Arg(5000), %1 becomes 5000.
void BM_PrepareRows(benchmark::State& state)
{
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
                       "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"20\" RowCount=\"%1\">"
                       "<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18\" Text=\"row [Line# * 2]\"/>"
                       "</TfrxMasterData></TfrxReportPage></TfrxReport>")
            .arg(state.range(0))
            .toUtf8();
    for (auto _ : state) {
        TfrxReport r;
        if (!r.LoadFromText(xml) || !r.PrepareReport()) state.SkipWithError("report failed");
    }
    state.counters["rows"] = double(state.range(0));
}

BENCHMARK(BM_PrepareRows)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Pick the offscreen platform only when none is set, so the bench runs without a display. It
    // must be set before QGuiApplication is constructed, because the platform is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Divide the larger run's time by the smaller's. For example, 80 ms against 20 ms gives 4.00,
    // the linear figure. A ratio that is not positive is not printed.
    const double ratio = reporter.ratio("BM_PrepareOneBand/20000/iterations:1", "BM_PrepareOneBand/5000/iterations:1");
    if (ratio > 0) std::printf("20,000 objects / 5,000 objects: %.2f (linear: 4)\n", ratio);
    const double rows = reporter.ratio("BM_PrepareRows/20000/iterations:1", "BM_PrepareRows/5000/iterations:1");
    if (rows > 0) std::printf("20,000 rows / 5,000 rows: %.2f (linear: 4)\n", rows);
    // Call Shutdown only after both ratios have been read from the reporter.
    benchmark::Shutdown();
    return 0;
}
