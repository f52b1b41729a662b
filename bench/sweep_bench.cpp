// A sweep of 200 small automatic runs on the 8 x 8 digits (10 classes, 1,740 shapes):
// 4 points x 50 seeds, side by side on every thread of the machine through the
// sweep's ordered runner, beside the same 200 runs one after the other on one
// thread. The command line's tests check that both give the same bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "auto_learning.h"
#include "bitmap_import.h"
#include "evaluation.h"
#include "random_weights.h"
#include "sweep_order.h"
#include "times_reporter.h"

namespace formes::bench {
namespace {

const std::string kDigits = std::string(FORMES_SHARED_DIR) + "/datasets/digits8x8";
constexpr std::int64_t kRuns = 200;
constexpr std::int64_t kSeeds = 50;

// The digits' classes and their first 40 groups of shapes: a few hundred steps a run.
const AnnModel* Digits() {
    static const AnnModel* model = []() -> AnnModel* {
        namespace fs = std::filesystem;
        if (!fs::is_directory(kDigits + "/classes")) return nullptr;
        auto* m = new AnnModel;
        const std::function<float()> kInterval = [] { return 0.1f; };
        RandomSource random;
        random.Seed(1);
        std::vector<std::string> classes, shapes;
        for (const auto& e : fs::directory_iterator(kDigits + "/classes"))
            classes.push_back(e.path());
        for (const auto& e : fs::directory_iterator(kDigits + "/shapes"))
            shapes.push_back(e.path());
        std::sort(classes.begin(), classes.end());
        std::sort(shapes.begin(), shapes.end());
        shapes.resize(400);
        for (const std::string& path : classes)
            ImportBitmap(*m, ListKind::Classes, path, kInterval, random);
        for (const std::string& path : shapes)
            ImportBitmap(*m, ListKind::Shapes, path, kInterval, random);
        return m;
    }();
    return model;
}

// Run `task` of the sweep: point task / kSeeds (the stop rule and margin), seed
// task % kSeeds.
std::int64_t OneRun(const AnnModel& model, std::int64_t task, WorkerPool& steps) {
    AnnModel copy = model;
    RandomSource random;
    random.Seed(std::uint32_t(task % kSeeds));
    InitializeWeights(copy, random, 0.1f);
    AutoLearningOptions options;
    options.includeShapes = true;
    const std::int64_t point = task / kSeeds;
    options.stopRule = point < 2 ? StopRule::Correct : StopRule::Margin;
    options.threshold = point % 2 ? 10 : 5;
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [](std::int64_t step) { return step >= 3000; };
    callbacks.continuity = [] { return Continuity{}; };
    const AutoLearningResult result = RunAutoLearning(copy, options, callbacks, steps);
    Evaluate(copy, true, steps);
    return result.recognitions;
}

void Sweep(benchmark::State& state) {
    const AnnModel* model = Digits();
    if (!model) {
        state.SkipWithError("the digits are not in ../shared/datasets");
        return;
    }
    const bool sideBySide = state.range(0) == 1;
    WorkerPool pool(sideBySide ? HardwareThreads() : 1);
    std::int64_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        if (sideBySide) {
            RunTasksInOrder(
                kRuns, pool,
                [&](std::int64_t task, WorkerPool& own) {
                    return std::to_string(OneRun(*model, task, own));
                },
                [&](std::int64_t, std::string&& line) { steps += std::stoll(line); });
        } else {
            for (std::int64_t task = 0; task < kRuns; ++task) steps += OneRun(*model, task, pool);
        }
        benchmark::DoNotOptimize(steps);
    }
    state.counters["threads"] = pool.Threads();
    state.counters["recognitions"] = double(steps);
}

BENCHMARK(Sweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void PrintRatio(const std::map<std::string, double>& times) {
    const auto alone = times.find("Sweep/0/iterations:3");
    const auto side = times.find("Sweep/1/iterations:3");
    if (alone == times.end() || side == times.end() || side->second <= 0) return;
    const double speedUp = alone->second / side->second;
    const int threads = HardwareThreads();
    std::printf(
        "\n200 runs side by side on %d threads: %.2f x the same runs one after the other "
        "(%.2f of the threads in use; target 0.7)\n",
        threads, speedUp, speedUp / threads);
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    return formes::bench::RunAndPrint(argc, argv, formes::bench::PrintRatio);
}
