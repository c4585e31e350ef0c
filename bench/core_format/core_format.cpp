// Number and date conversions against Qt's own conversions of the same
// values (which know no pictures, sections or runtime rules): grids and
// reports run these for every cell. Prints the ratio of each pair's CPU time.

#include "platform/core/Format.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace kestro;

namespace {

constexpr int kValues = 1000;

std::vector<double> numbers()
{
    std::vector<double> v;
    double x = 0.37;
    for (int i = 0; i < kValues; ++i) {
        x = x * 7.13 + 0.91;
        if (x > 1e7)
            x /= 9973.0;
        v.push_back(i % 2 ? x : -x);
    }
    return v;
}

std::vector<double> dates()
{
    std::vector<double> v;
    for (int i = 0; i < kValues; ++i)
        v.push_back(36526.0 + i * 3.7 + (i % 97) / 97.0);
    return v;
}

const FormatSettings& fs()
{
    static const FormatSettings s = FormatSettings::invariant();
    return s;
}

template <typename F>
void run(benchmark::State& state, const std::vector<double>& values, F f)
{
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(f(v));
    state.SetItemsProcessed(state.iterations() * values.size());
}

// Both sides of the pair convert the same 1,000 values; Qt's side writes 15 significant digits in
// its general format.
void BM_FloatToStr(benchmark::State& s) { run(s, numbers(), [](double v) { return FloatToStr(v, fs()); }); }
void BM_FloatToStr_Qt(benchmark::State& s) { run(s, numbers(), [](double v) { return QString::number(v, 'g', 15); }); }

void BM_FormatFloat(benchmark::State& s)
{
    // The picture groups thousands and keeps two decimals; Qt's counterpart writes two fixed
    // decimals in the C locale.
    const QString picture = QStringLiteral("#,##0.00");
    run(s, numbers(), [&](double v) { return FormatFloat(picture, v, fs()); });
}
void BM_FormatFloat_Qt(benchmark::State& s)
{
    const QLocale c = QLocale::c();
    run(s, numbers(), [&](double v) { return c.toString(v, 'f', 2); });
}

void BM_FormatDateTime(benchmark::State& s)
{
    // Both format strings give the same layout, each in its own picture language. Here mm is the
    // month and nn the minutes; in Qt's string MM is the month and mm the minutes.
    const QString format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    run(s, dates(), [&](double v) { return FormatDateTime(format, v, fs()); });
}
void BM_FormatDateTime_Qt(benchmark::State& s)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Qt's side also pays for turning the serial value into a QDateTime on every call.
    run(s, dates(), [&](double v) { return DateTimeToQDateTime(v).toString(format); });
}

void BM_StrToFloat(benchmark::State& s)
{
    // The texts are made before the timed loop, from FloatToStr's own output. Both parsers
    // therefore read the same strings, and only the parsing is timed.
    std::vector<QString> texts;
    for (double v : numbers())
        texts.push_back(FloatToStr(v, fs()));
    for (auto _ : s)
        for (const QString& t : texts)
            benchmark::DoNotOptimize(StrToFloat(t, fs()));
    s.SetItemsProcessed(s.iterations() * texts.size());
}
void BM_StrToFloat_Qt(benchmark::State& s)
{
    std::vector<QString> texts;
    for (double v : numbers())
        texts.push_back(FloatToStr(v, fs()));
    for (auto _ : s)
        for (const QString& t : texts)
            benchmark::DoNotOptimize(t.toDouble());
    s.SetItemsProcessed(s.iterations() * texts.size());
}

// Prints as the console reporter does and also keeps each run's CPU time by name, so the pairs can
// be compared once all runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Runs that failed and aggregate rows (means and medians of repetitions) are left out, so
        // each name holds one plain run.
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                time_[r.run_name.str()] = r.GetAdjustedCPUTime(); // less moved by other programs than real time
    }
    void printRatios() const
    {
        // Each name is paired with the same name plus "_Qt". A "_Qt" entry finds no "_Qt_Qt"
        // partner, so each pair prints once, in the map's alphabetical order. A Qt time of zero is
        // skipped to avoid dividing by it.
        for (const auto& [name, t] : time_) {
            const auto qt = time_.find(name + "_Qt");
            if (qt != time_.end() && qt->second > 0)
                std::printf("ratio %s / %s_Qt = %.2f\n", name.c_str(), name.c_str(), t / qt->second);
        }
    }

private:
    std::map<std::string, double> time_;
};

} // namespace

BENCHMARK(BM_FloatToStr);
BENCHMARK(BM_FloatToStr_Qt);
BENCHMARK(BM_FormatFloat);
BENCHMARK(BM_FormatFloat_Qt);
BENCHMARK(BM_FormatDateTime);
BENCHMARK(BM_FormatDateTime_Qt);
BENCHMARK(BM_StrToFloat);
BENCHMARK(BM_StrToFloat_Qt);

int main(int argc, char** argv)
{
    // The core application exists before any benchmark touches Qt's conversions.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    return 0;
}
