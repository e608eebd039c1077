#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

#include "Ratio.h"

std::vector<BenchRatio>& BenchRatios()
{
    static std::vector<BenchRatio> ratios;
    return ratios;
}

bool AddBenchRatio(const std::string& subject, const std::string& peer)
{
    BenchRatios().push_back({subject, peer});
    return true;
}

namespace {

// The console report, plus the time per iteration of every run by name, in
// seconds whatever unit each benchmark reports in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %-40s %8s\n", "subject", "peer", "ratio");
    for (const BenchRatio& ratio : BenchRatios()) {
        auto subject = reporter.times.find(ratio.subject);
        auto peer = reporter.times.find(ratio.peer);
        if (subject == reporter.times.end() || peer == reporter.times.end() || peer->second <= 0)
            continue;
        std::printf("%-40s %-40s %8.2f\n", ratio.subject.c_str(), ratio.peer.c_str(),
                    subject->second / peer->second);
    }
    benchmark::Shutdown();
    return 0;
}
