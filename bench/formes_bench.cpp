// Speed of the engine's loops beside the reference model's plain loops, on the same
// models (the core tests check that both give the same bits). Each engine figure is
// reported as a ratio against its reference baseline measured in the same run.
//
//   formes_bench [Google Benchmark options]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "auto_learning.h"
#include "evaluation.h"
#include "learning.h"
#include "model_sets.h"
#include "recognition.h"
#include "reference_model.h"

namespace formes::bench {
namespace {

using testing::DigitsModel;
using testing::RandomModel;
using testing::SamplesModel;

struct Engine {
    static std::int32_t Recognize(AnnModel& m, ListKind l, std::int32_t i) {
        return formes::Recognize(m, l, i);
    }
    static void LearnStep(AnnModel& m, ListKind l, std::int32_t i, std::int32_t e, Continuity c) {
        formes::LearnStep(m, l, i, e, c);
    }
    static std::optional<EvaluationFigures> Evaluate(AnnModel& m, bool s) {
        return formes::Evaluate(m, s);
    }
    static AutoLearningResult Run(AnnModel& m, const AutoLearningOptions& o,
                                  const AutoLearningCallbacks& c) {
        return formes::RunAutoLearning(m, o, c);
    }
};

struct Reference {
    static std::int32_t Recognize(AnnModel& m, ListKind l, std::int32_t i) {
        return reference::Recognize(m, l, i);
    }
    static void LearnStep(AnnModel& m, ListKind l, std::int32_t i, std::int32_t e, Continuity c) {
        reference::LearnStep(m, l, i, e, c);
    }
    static std::optional<EvaluationFigures> Evaluate(AnnModel& m, bool s) {
        return reference::Evaluate(m, s);
    }
    static AutoLearningResult Run(AnnModel& m, const AutoLearningOptions& o,
                                  const AutoLearningCallbacks& c) {
        return reference::RunAutoLearning(m, o, c);
    }
};

constexpr std::int32_t kShapesPerModel = 8;

template <typename Impl>
void RecognizeShapes(benchmark::State& state, AnnModel model) {
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Impl::Recognize(model, ListKind::Shapes, i));
        i = (i + 1) % kShapesPerModel;
    }
    state.SetItemsProcessed(state.iterations());
}

// Steps after one recognition: the winner, runner-up and outputs stay, the weights
// move (both ways of computing see the same weights if they give the same bits).
template <typename Impl>
void LearnSteps(benchmark::State& state, AnnModel model, Continuity continuity) {
    Impl::Recognize(model, ListKind::Shapes, 0);
    const std::int32_t expected = (model.Winner + 1) % model.ClassCount;
    for (auto _ : state) {
        Impl::LearnStep(model, ListKind::Shapes, 0, expected, continuity);
        benchmark::ClobberMemory();
    }
}

template <typename Impl>
void EvaluateAll(benchmark::State& state, AnnModel model) {
    for (auto _ : state) benchmark::DoNotOptimize(Impl::Evaluate(model, true));
    state.SetItemsProcessed(state.iterations() * (model.ClassCount + model.ShapeCount));
}

// One whole run from the same weights each time.
template <typename Impl>
void AutoRun(benchmark::State& state, const AnnModel& start) {
    AutoLearningOptions options;
    options.includeShapes = true;
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [](std::int64_t) { return false; };
    callbacks.continuity = [] { return Continuity{}; };
    std::int64_t steps = 0;
    for (auto _ : state) {
        AnnModel model = start;
        steps += Impl::Run(model, options, callbacks).recognitions;
    }
    state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
}

template <typename Function>
void RegisterPair(const std::string& name, Function function) {
    benchmark::RegisterBenchmark((name + "/engine").c_str(),
                                 [function](benchmark::State& s) { function(s, Engine{}); });
    benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                 [function](benchmark::State& s) { function(s, Reference{}); });
}

void RegisterAll() {
    struct Size {
        std::int32_t classes, width, height;
    };
    for (const Size s : {Size{26, 160, 160}, Size{10, 28, 28}, Size{10, 8, 8}}) {
        const AnnModel model = RandomModel(s.classes, s.width, s.height, kShapesPerModel, 0.1f, 21);
        RegisterPair("Recognize/" + std::to_string(s.classes) + "x" + std::to_string(s.width) +
                         "x" + std::to_string(s.height),
                     [model](benchmark::State& state, auto impl) {
                         RecognizeShapes<decltype(impl)>(state, model);
                     });
    }
    const AnnModel large = RandomModel(26, 160, 160, 1, 0.1f, 22);
    for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f}}) {
        RegisterPair(std::string("LearnStep/160x160") + (continuity.enabled ? "/continuity" : ""),
                     [large, continuity](benchmark::State& state, auto impl) {
                         LearnSteps<decltype(impl)>(state, large, continuity);
                     });
    }
    std::string source;
    const AnnModel digits = DigitsModel(source);
    std::printf("Evaluate runs on %s\n", source.c_str());
    RegisterPair("Evaluate/10+1740x8x8", [digits](benchmark::State& state, auto impl) {
        EvaluateAll<decltype(impl)>(state, digits);
    });
    const AnnModel samples = SamplesModel(1);
    RegisterPair("AutoLearning/samples", [samples](benchmark::State& state, auto impl) {
        AutoRun<decltype(impl)>(state, samples);
    });
}

// The console report, plus each engine figure's ratio to its reference baseline.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, as the library's own reporter does.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatios() const {
        std::printf(
            "\nSpeed of the engine against the reference model (reference time / engine time):\n");
        for (const auto& [name, engineTime] : times_) {
            const std::string suffix = "/engine";
            if (name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string base = name.substr(0, name.size() - suffix.size());
            const auto reference = times_.find(base + "/reference");
            if (reference == times_.end() || engineTime <= 0) continue;
            std::printf("  %-32s %6.2f x\n", base.c_str(), reference->second / engineTime);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    formes::bench::RegisterAll();
    formes::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
