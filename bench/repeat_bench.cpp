// Repeated automatic runs on 1, 2, 4 and 8 threads, each count's time reported as
// the speed-up over one thread in the same run. The core tests check that every
// thread count gives the same bits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "random_weights.h"
#include "repeated_runs.h"
#include "times_reporter.h"

namespace formes::bench {
namespace {

// 10 noisy 64 x 64 classes and 40 shapes near them.
AnnModel NoisyModel() {
    std::mt19937 noise(11);
    AnnModel model;
    model.ShapeWidth = 64;
    model.ShapeHeight = 64;
    model.ClassCount = 10;
    model.ShapeCount = 40;
    std::vector<std::uint8_t> classes(10 * 4096);
    for (auto& p : classes) p = std::uint8_t(noise() % 256);
    model.ClassImages = classes;
    for (int s = 0; s < 40; ++s)
        for (int j = 0; j < 4096; ++j)
            model.ShapeImages.push_back(std::uint8_t(std::clamp<int>(
                classes[std::size_t((s % 10) * 4096 + j)] + int(noise() % 81) - 40, 0, 255)));
    model.Weights.assign(std::size_t(10) * model.BlockSize(), 0.0f);
    return model;
}

void Repeated(benchmark::State& state) {
    const AnnModel model = NoisyModel();
    RepeatedRunsOptions options;
    options.runs = 16;
    options.run.includeShapes = true;
    options.run.stopRule = StopRule::Margin;
    options.run.threshold = 60;
    options.maxSteps = 20000;
    options.includeShapesInEvaluation = true;
    RepeatedRunsCallbacks callbacks;
    callbacks.prepare = [](AnnModel& copy, std::uint32_t seed) {
        RandomSource random;
        random.Seed(seed);
        InitializeWeights(copy, random, 0.1f);
    };
    WorkerPool pool(int(state.range(0)));
    std::int64_t steps = 0;
    for (auto _ : state) {
        const RepeatedRunsResult result = RunRepeated(model, options, callbacks, pool);
        steps = 0;
        for (const RepeatedRun& run : result.runs) steps += run.result.recognitions;
        benchmark::DoNotOptimize(steps);
    }
    state.counters["steps"] = double(steps);
}

BENCHMARK(Repeated)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each thread count's speed-up over one thread.
void PrintSpeedUps(const std::map<std::string, double>& times) {
    const auto one = times.find("Repeated/1");
    if (one == times.end()) return;
    std::printf("\nSpeed-up over one thread (16 runs):\n");
    for (const auto& [name, time] : times)
        if (time > 0) std::printf("  %-28s %6.2f x\n", name.c_str(), one->second / time);
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    return formes::bench::RunAndPrint(argc, argv, formes::bench::PrintSpeedUps);
}
