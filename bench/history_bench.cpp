// What the history of the weights costs on the largest network (26 classes of
// 160 x 160 pixels), beside the cost of one step of an automatic run on the same
// network: an automatic run records once, before it starts.
//
//   formes_history_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "history.h"
#include "learning.h"
#include "model_sets.h"
#include "recognition.h"
#include "times_reporter.h"
#include "worker_pool.h"

namespace formes::bench {
namespace {

AnnModel LargeModel() { return testing::RandomModel(26, 160, 160, 1, 0.1f, 22); }

ShownState Shown(const AnnModel& model) {
    ShownState shown;
    for (std::int32_t k = 0; k < model.ClassCount; ++k)
        shown.classNames.push_back("classe " + std::to_string(k));
    shown.figures = {"87.5", "40.2", "12.3", "1.5"};
    return shown;
}

// Baseline: one recognition and one learning step, the most a step of a run costs.
void RunStep(benchmark::State& state) {
    AnnModel model = LargeModel();
    WorkerPool pool(HardwareThreads());
    const std::int32_t expected = 3;
    for (auto _ : state) {
        Recognize(model, ListKind::Shapes, 0, pool);
        LearnStep(model, ListKind::Shapes, 0, expected, Continuity{}, pool);
    }
}

// One record, with the history full under its default cap, so that each record
// also drops the oldest point.
void Record(benchmark::State& state) {
    const AnnModel model = LargeModel();
    const ShownState shown = Shown(model);
    History history;
    while (history.droppedCount() == 0) history.record(model, shown, "apprendre", {});
    for (auto _ : state) history.record(model, shown, "apprendre", {});
}

// An undo and a redo, each putting the current point aside and restoring another.
void UndoRedo(benchmark::State& state) {
    AnnModel model = LargeModel();
    ShownState shown = Shown(model);
    History history;
    for (int i = 0; i < 4; ++i) history.record(model, shown, "apprendre", {});
    for (auto _ : state) {
        history.undo(model, shown);
        history.redo(model, shown);
    }
}

// Each figure in steps of an automatic run on the same network.
void PrintRatios(const std::map<std::string, double>& times) {
    const auto step = times.find("RunStep/26x160x160");
    if (step == times.end() || step->second <= 0) return;
    std::printf("\nCost in steps of an automatic run on the same network (time / step time):\n");
    for (const auto& [name, time] : times)
        if (name != step->first) std::printf("  %-28s %6.2f\n", name.c_str(), time / step->second);
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    using namespace formes::bench;
    benchmark::RegisterBenchmark("RunStep/26x160x160", RunStep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Record/26x160x160", Record)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("UndoRedo/26x160x160", UndoRedo)->Unit(benchmark::kMicrosecond);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
