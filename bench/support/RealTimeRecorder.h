#pragma once
// Keeps each run's mean real and CPU time per iteration by name, so a
// benchmark program can print ratios of its runs after the table: CPU time
// beside the real time, as a busy machine stretches the real time of one run
// more than another's.

#include <benchmark/benchmark.h>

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

private:
    static double ratioOf(const std::map<std::string, double>& m, const std::string& a, const std::string& b)
    {
        const auto x = m.find(a), y = m.find(b);
        return x == m.end() || y == m.end() || y->second <= 0 ? 0 : x->second / y->second;
    }
};

} // namespace kestro::bench
