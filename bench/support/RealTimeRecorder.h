#pragma once
// Keeps each run's mean real and CPU time per iteration by name, so a
// benchmark program can print ratios of its runs after the table: CPU time
// beside the real time, as a busy machine stretches the real time of one run
// more than another's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kestro::bench {

struct RealTimeRecorder : benchmark::ConsoleReporter {
    std::map<std::string, double> means, cpuMeans;
    // Every repetition's mean, for the medians of a repeated run.
    std::map<std::string, std::vector<double>> repeats, cpuRepeats;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                means[r.benchmark_name()] = r.GetAdjustedRealTime();
                cpuMeans[r.benchmark_name()] = r.GetAdjustedCPUTime();
                repeats[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
                cpuRepeats[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
            }
    }
    // a / b; 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const { return ratioOf(means, a, b); }
    double cpuRatio(const std::string& a, const std::string& b) const { return ratioOf(cpuMeans, a, b); }
    // The same of the repetitions' medians: one slow repetition, when the
    // machine is busy for a moment, does not move it.
    double medianRatio(const std::string& a, const std::string& b) const { return ratioOf(medians(repeats), a, b); }
    double medianCpuRatio(const std::string& a, const std::string& b) const { return ratioOf(medians(cpuRepeats), a, b); }

private:
    static std::map<std::string, double> medians(const std::map<std::string, std::vector<double>>& all)
    {
        std::map<std::string, double> out;
        for (auto [name, v] : all) {
            std::sort(v.begin(), v.end());
            out[name] = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        }
        return out;
    }
    static double ratioOf(const std::map<std::string, double>& m, const std::string& a, const std::string& b)
    {
        const auto x = m.find(a), y = m.find(b);
        return x == m.end() || y == m.end() || y->second <= 0 ? 0 : x->second / y->second;
    }
};

} // namespace kestro::bench
