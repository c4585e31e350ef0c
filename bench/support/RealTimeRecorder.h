#pragma once
// Keeps each run's mean real time per iteration by name, so a benchmark
// program can print ratios of its runs after the table.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kestro::bench {

struct RealTimeRecorder : benchmark::ConsoleReporter {
    std::map<std::string, double> means;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                means[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    // a / b; 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const
    {
        const auto x = means.find(a), y = means.find(b);
        return x == means.end() || y == means.end() || y->second <= 0 ? 0 : x->second / y->second;
    }
};

} // namespace kestro::bench
