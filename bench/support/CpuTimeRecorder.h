#pragma once
// Keeps each run's CPU time per iteration by name, so a benchmark program
// can print ratios of its runs after the table: CPU time, so the ratios do
// not depend on what else the machine runs.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kestro::bench {

struct CpuTimeRecorder : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0) {
                // a run that times itself (UseManualTime) keeps the time it gave
                const bool manual = r.benchmark_name().find("/manual_time") != std::string::npos;
                seconds[r.benchmark_name()] = (manual ? r.real_accumulated_time : r.cpu_accumulated_time) / double(r.iterations);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace kestro::bench
