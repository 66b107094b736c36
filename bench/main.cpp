// The benchmark program: runs every registered timing (Google Benchmark's
// usual flags apply, e.g. --benchmark_filter) and then prints, for each pair
// of ours and LAPACK, both CPU times and the ratio ours / LAPACK (CPU time,
// as it is less disturbed by other work on the machine than wall time).
// With --benchmark_repetitions the medians are paired.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/pairs.h"

namespace {

// The console report, and the CPU time of every benchmark in seconds.
class PairingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                medians.insert(name);
                times[name] = seconds;
            } else if (medians.count(name) == 0) {
                times[name] = seconds;
            }
        }
    }

    std::map<std::string, double> times;

private:
    std::set<std::string> medians;
};

void printSummary(const std::vector<BenchPair>& pairs, const std::map<std::string, double>& times)
{
    std::printf("\n%-72s %12s %12s %8s\n", "ours / LAPACK", "ours [us]", "LAPACK [us]", "ratio");
    for (const BenchPair& p : pairs) {
        const auto ours = times.find(p.ours);
        const auto lapack = times.find(p.lapack);
        if (ours == times.end() || lapack == times.end()) continue;
        std::printf("%-72s %12.1f %12.1f %8.3f\n", p.label.c_str(), ours->second * 1e6, lapack->second * 1e6,
                    ours->second / lapack->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<BenchPair> pairs;
    registerEigenBenchmarks(pairs);
    registerSearchBenchmarks(pairs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(pairs, reporter.times);
    return 0;
}
