#pragma once
// Google Benchmark's console report that also keeps each benchmark's time (the real
// time of one iteration, in the benchmark's unit) by name, so that a program can
// print its figures as ratios against a baseline timed in the same run (with
// repetitions, the ratios of the medians). A trailing "/real_time" is left out of
// the names. Colours only on a terminal, as the library's own reporter does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace formes::bench {

class TimesReporter : public benchmark::ConsoleReporter {
  public:
    TimesReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions, the median of the repetitions.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            std::string name = median ? run.run_name.str() : run.benchmark_name();
            const std::string realTime = "/real_time";
            if (name.size() > realTime.size() &&
                name.compare(name.size() - realTime.size(), realTime.size(), realTime) == 0)
                name.resize(name.size() - realTime.size());
            times_[name] = run.GetAdjustedRealTime();
        }
    }

    const std::map<std::string, double>& times() const { return times_; }

  private:
    std::map<std::string, double> times_;
};

// The main of a benchmark program that prints its figures: runs the benchmarks asked
// for, then hands their times to print. Returns what main returns.
inline int RunAndPrint(int argc, char** argv,
                       const std::function<void(const std::map<std::string, double>&)>& print) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter.times());
    benchmark::Shutdown();
    return 0;
}

}  // namespace formes::bench
