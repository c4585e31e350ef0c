#pragma once
// Keeps each run's mean real and CPU time per iteration by name, so a
// benchmark program can print ratios of its runs after the table: CPU time
// beside the real time, as a busy machine stretches the real time of one run
// more than another's.

#include "Median.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kestro::bench {

struct RealTimeRecorder : benchmark::ConsoleReporter {
    std::map<std::string, double> means, cpuMeans;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                means[r.benchmark_name()] = r.GetAdjustedRealTime();
                cpuMeans[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
    }
    // a / b; 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const { return ratioOf(means, a, b); }
    double cpuRatio(const std::string& a, const std::string& b) const { return ratioOf(cpuMeans, a, b); }

    // The median of the ratios of runs made side by side, as registered by
    // registerPairs(): a load that comes and goes stretches both of a pair.
    // `shape` is what the run's name gained from its settings
    // ("/iterations:2", "/min_time:0.200").
    double pairedRatio(const std::string& a, const std::string& b, int pairs, const std::string& shape, bool cpu = false) const
    {
        std::vector<double> ratios;
        for (int k = 0; k < pairs; ++k) {
            const double r = ratioOf(cpu ? cpuMeans : means, pairName(a, k) + shape, pairName(b, k) + shape);
            if (r > 0) ratios.push_back(r);
        }
        return median(ratios);
    }
    static std::string pairName(const std::string& name, int k) { return name + "/pair:" + std::to_string(k); }
    // The median of one side's runs of the pairs (in the runs' unit); 0 when none ran.
    double pairedMedian(const std::string& a, int pairs, const std::string& shape) const
    {
        std::vector<double> times;
        for (int k = 0; k < pairs; ++k)
            if (const auto it = means.find(pairName(a, k) + shape); it != means.end())
                times.push_back(it->second);
        return median(times);
    }

private:
    static double ratioOf(const std::map<std::string, double>& m, const std::string& a, const std::string& b)
    {
        const auto x = m.find(a), y = m.find(b);
        return x == m.end() || y == m.end() || y->second <= 0 ? 0 : x->second / y->second;
    }
};

// One side of a comparison: its benchmark's name and body.
struct Side {
    std::string name;
    void (*run)(benchmark::State&);
};

// Runs the sides one after the other `rounds` times, each run named
// "<name>/pair:k" and shaped by `shape` (unit, iterations).
template <class Shape>
void registerRounds(std::initializer_list<Side> sides, int rounds, Shape shape)
{
    for (int k = 0; k < rounds; ++k)
        for (const Side& s : sides)
            shape(benchmark::RegisterBenchmark(RealTimeRecorder::pairName(s.name, k).c_str(), s.run));
}

// Runs a and b one after the other `pairs` times.
template <class Shape>
void registerPairs(const std::string& a, void (*fa)(benchmark::State&), const std::string& b,
                   void (*fb)(benchmark::State&), int pairs, Shape shape)
{
    registerRounds({{a, fa}, {b, fb}}, pairs, shape);
}

} // namespace kestro::bench
