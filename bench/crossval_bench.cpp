// Five folds of 10 classes + 60,000 shapes of 28 x 28 (the size of the MNIST
// training set), read from a synthetic IDX pair written here: side by side on a pool
// of five threads, beside the same five folds one after the other on one thread.
// The core tests check that both give the same bits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "folds.h"
#include "idx_writer.h"
#include "labelled_set.h"
#include "random_weights.h"
#include "test_files.h"
#include "times_reporter.h"

namespace formes::bench {
namespace {

constexpr int kSide = 28;
constexpr int kImages = 60010;  // 60,000 shapes after one class image per label

// Ten ink templates that share most of their pixels, and noisy copies of them, the
// labels in a random order: the runs learn for a while and miss some shapes.
const AnnModel& Model() {
    static const AnnModel model = [] {
        std::mt19937 noise(17);
        std::vector<int> base(kSide * kSide);
        for (auto& p : base) p = noise() % 3 == 0 ? 220 : 10;
        std::vector<std::vector<int>> templates(10, base);
        for (auto& t : templates)
            for (auto& p : t)
                if (noise() % 40 == 0) p = 230 - p;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> labels;
        pixels.reserve(std::size_t(kImages) * kSide * kSide);
        for (int i = 0; i < kImages; ++i) {
            const int label = int(noise() % 10);
            labels.push_back(std::uint8_t(label));
            for (const int p : templates[std::size_t(label)])
                pixels.push_back(std::uint8_t(std::clamp(p + int(noise() % 301) - 150, 0, 255)));
        }
        testing::TempFolder folder;
        testing::WriteBytes(folder.File("images.gz"), testing::Gzipped(testing::IdxImageBytes(
                                                          kImages, kSide, kSide, pixels)));
        testing::WriteBytes(folder.File("labels"), testing::IdxLabelBytes(labels));
        const LabelledSet set =
            ReadIdxPair(folder.File("images.gz"), folder.File("labels"), PrototypeChoice::First);
        AnnModel m;
        RandomSource random;
        random.Seed(1);
        ImportLabelledSet(m, set, PlanArrangement(set, std::nullopt), 0.1f, random);
        return m;
    }();
    return model;
}

void Folds(benchmark::State& state) {
    const AnnModel& model = Model();
    FoldRunOptions options;
    options.run.stopRule = StopRule::Margin;
    options.run.threshold = 20;
    options.maxSteps = 150000;
    options.prepare = [](AnnModel& copy, std::uint32_t seed) {
        RandomSource random;
        random.Seed(seed);
        InitializeWeights(copy, random, 0.1f);
    };
    HoldOut holdOut;
    holdOut.folds = 5;
    WorkerPool pool(int(state.range(0)));
    double mean = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        const CrossValidation result = RunFolds(model, options, 3, holdOut, pool);
        mean = result.summary.mean;
        steps = 0;
        for (const FoldResult& fold : result.folds) steps += fold.run.recognitions;
        benchmark::DoNotOptimize(mean);
    }
    state.counters["steps"] = double(steps);
    state.counters["shapes"] = double(model.ShapeCount);
    state.counters["mean_rate"] = mean;
}

BENCHMARK(Folds)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const std::map<std::string, double>& times) {
    const auto one = times.find("Folds/1/iterations:1");
    const auto five = times.find("Folds/5/iterations:1");
    if (one == times.end() || five == times.end() || five->second <= 0) return;
    const double speedUp = one->second / five->second;
    std::printf(
        "\nfive folds side by side on 5 threads: %.2f x the five one after the other "
        "on one thread (%.2f of the 5 threads in use)\n",
        speedUp, speedUp / 5);
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    return formes::bench::RunAndPrint(argc, argv, formes::bench::PrintRatio);
}
