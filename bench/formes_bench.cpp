// Speed of the engine's loops beside the reference model's plain loops, on the same
// models (the core tests check that both give the same bits). Each engine figure is
// reported as a ratio against its reference baseline measured in the same run.
//
//   formes_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "auto_learning.h"
#include "evaluation.h"
#include "grey.h"
#include "learning.h"
#include "model_sets.h"
#include "recognition.h"
#include "recognition_lanes.h"
#include "reference_model.h"
#include "times_reporter.h"
#include "worker_pool.h"

#ifdef FORMES_BENCH_FANN
#include <floatfann.h>
#endif

namespace formes::bench {
namespace {

using testing::DigitsModel;
using testing::RandomModel;
using testing::SamplesModel;

// The engine on a program's pool of every hardware thread (Threads 0), or of one;
// with its sums in lanes where the processor has them, or in extended precision
// alone (the x87 path).
template <int Threads, bool Lanes = true>
struct EngineOn {
    static WorkerPool& Pool() {
        static WorkerPool pool(Threads > 0 ? Threads : HardwareThreads());
        return pool;
    }
    static void Prepare() {
        Pool();
        SetRecognitionLanes(Lanes ? DefaultLaneKind() : LaneKind::None);
    }
    static std::int32_t Recognize(AnnModel& m, ListKind l, std::int32_t i) {
        return formes::Recognize(m, l, i, Pool());
    }
    static void LearnStep(AnnModel& m, ListKind l, std::int32_t i, std::int32_t e, Continuity c) {
        formes::LearnStep(m, l, i, e, c, Pool());
    }
    static std::optional<EvaluationFigures> Evaluate(AnnModel& m, bool s) {
        return formes::Evaluate(m, s, Pool());
    }
    static AutoLearningResult Run(AnnModel& m, const AutoLearningOptions& o,
                                  const AutoLearningCallbacks& c) {
        return formes::RunAutoLearning(m, o, c, Pool());
    }
};

using Engine = EngineOn<0>;
using Serial = EngineOn<1>;
using SerialX87 = EngineOn<1, false>;

struct Reference {
    static void Prepare() {}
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

// RecognizeShapes wraps its index at this value, so a model passed to it needs at least this many
// shapes.
constexpr std::int32_t kShapesPerModel = 8;

template <typename Impl>
void RecognizeShapes(benchmark::State& state, AnnModel model) {
    Impl::Prepare();
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Impl::Recognize(model, ListKind::Shapes, i));
        i = (i + 1) % kShapesPerModel;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ns/MAC"] = benchmark::Counter(
        double(state.iterations()) * model.ClassCount * model.PixelCount() * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Steps after one recognition: the winner, runner-up and outputs stay, the weights
// move (both ways of computing see the same weights if they give the same bits).
template <typename Impl>
void LearnSteps(benchmark::State& state, AnnModel model, Continuity continuity) {
    Impl::Prepare();
    Impl::Recognize(model, ListKind::Shapes, 0);
    const std::int32_t expected = (model.Winner + 1) % model.ClassCount;
    for (auto _ : state) {
        Impl::LearnStep(model, ListKind::Shapes, 0, expected, continuity);
        benchmark::ClobberMemory();
    }
}

// The same steps shared among the threads of a pool of `threads`, whatever a
// program's pool would choose.
void SharedLearnSteps(benchmark::State& state, AnnModel model, Continuity continuity, int threads) {
    WorkerPool pool(threads, Sharing::Always);
    formes::Recognize(model, ListKind::Shapes, 0, pool);
    const std::int32_t expected = (model.Winner + 1) % model.ClassCount;
    for (auto _ : state) {
        formes::LearnStep(model, ListKind::Shapes, 0, expected, continuity, pool);
        benchmark::ClobberMemory();
    }
}

template <typename Impl>
void EvaluateAll(benchmark::State& state, AnnModel model) {
    Impl::Prepare();
    for (auto _ : state) benchmark::DoNotOptimize(Impl::Evaluate(model, true));
    state.SetItemsProcessed(state.iterations() * (model.ClassCount + model.ShapeCount));
}

// One whole run from the same weights each time, cut after `maxSteps` steps.
template <typename Impl>
void AutoRun(benchmark::State& state, const AnnModel& start, std::int64_t maxSteps) {
    Impl::Prepare();
    AutoLearningOptions options;
    options.includeShapes = true;
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [maxSteps](std::int64_t step) { return step >= maxSteps; };
    callbacks.continuity = [] { return Continuity{}; };
    std::int64_t steps = 0;
    for (auto _ : state) {
        AnnModel model = start;
        steps += Impl::Run(model, options, callbacks).recognitions;
    }
    state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}

#ifdef FORMES_BENCH_FANN
// The float peer: FANN's forward pass (fann_run) over the same shapes, a network of
// one layer of ClassCount sigmoid neurons on the pixels' darkness (FANN adds a
// bias). Its float sums are not the extended ones: a comparison of speed only.
void FannRun(benchmark::State& state, const AnnModel& model) {
    fann* network =
        fann_create_standard(2, unsigned(model.PixelCount()), unsigned(model.ClassCount));
    fann_set_activation_function_output(network, FANN_SIGMOID);
    fann_randomize_weights(network, -0.1f, 0.1f);
    std::vector<std::vector<fann_type>> inputs(kShapesPerModel);
    for (std::int32_t i = 0; i < kShapesPerModel; ++i) {
        const std::uint8_t* image = model.Image(ListKind::Shapes, i);
        for (std::int32_t p = 0; p < model.PixelCount(); ++p)
            inputs[std::size_t(i)].push_back(fann_type(255 - image[p]) / 255);
    }
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fann_run(network, inputs[std::size_t(i)].data()));
        i = (i + 1) % kShapesPerModel;
    }
    fann_destroy(network);
}
#endif

// The x87 bound of the sums: ten chains of ((darkness x weight) x 1/255 + sum),
// each rounded to float through memory, over weights in the first-level cache.
// Three x87 operations per multiply-add on a unit that starts one per cycle.
void X87Bound(benchmark::State& state) {
    constexpr int kChains = 10;
    constexpr int kPixels = 512;
    static float weights[kChains][kPixels];
    static std::uint8_t image[kPixels];
    for (int p = 0; p < kPixels; ++p) {
        image[p] = std::uint8_t(p * 7);
        for (int i = 0; i < kChains; ++i) weights[i][p] = float((p * 13 + i) % 100) * 1e-3f;
    }
    for (auto _ : state) {
        float s[kChains] = {};
        for (int p = 0; p < kPixels; ++p) {
            const long double darkness = static_cast<long double>(255 - image[p]);
#pragma GCC unroll 10
            for (int i = 0; i < kChains; ++i)
                s[i] = static_cast<float>(darkness * weights[i][p] * (1.0L / 255) + s[i]);
        }
        benchmark::DoNotOptimize(s);
    }
    state.counters["ns/MAC"] =
        benchmark::Counter(double(state.iterations()) * kChains * kPixels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Grey conversion of a 160 x 160 colour picture with `colours` distinct colours:
// ToGrey against the formula for every pixel.
RgbImage ColourPicture(std::uint32_t colours) {
    RgbImage image;
    image.width = image.height = 160;
    std::uint32_t state = 99;
    for (int i = 0; i < 160 * 160; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t colour = ((state >> 8) % colours) * 2654435761u;
        for (int shift : {16, 8, 0}) image.rgb.push_back(std::uint8_t(colour >> shift));
    }
    return image;
}

void GreyByCache(benchmark::State& state, const RgbImage& image) {
    for (auto _ : state) benchmark::DoNotOptimize(ToGrey(image));
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

void GreyByFormula(benchmark::State& state, const RgbImage& image) {
    for (auto _ : state) {
        std::vector<std::uint8_t> grey(image.rgb.size() / 3);
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = GreyLevel(image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]);
        benchmark::DoNotOptimize(grey);
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

// A model whose every entry is recognised: class images of strokes (60 % white),
// shapes that are their class's image with a few pixels changed, and weights that
// follow each class's darkness.
AnnModel RecognisedModel(std::int32_t classes, std::int32_t side, std::int32_t shapes) {
    AnnModel model = RandomModel(classes, side, side, shapes, 0.1f, 5);
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    const std::size_t pixels = std::size_t(model.PixelCount());
    for (std::uint8_t& g : model.ClassImages) {
        const std::uint32_t r = (next() >> 8) % 10;
        g = r < 6 ? 255 : r < 9 ? 0 : std::uint8_t(next() >> 24);
    }
    for (std::int32_t j = 0; j < shapes; ++j) {
        const std::uint8_t* prototype = model.Image(ListKind::Classes, j % classes);
        std::uint8_t* shape = model.ShapeImages.data() + std::size_t(j) * pixels;
        std::copy_n(prototype, pixels, shape);
        for (int n = 0; n < 20; ++n) shape[(next() >> 8) % pixels] = std::uint8_t(next() >> 24);
    }
    for (std::int32_t k = 0; k < classes; ++k) {
        const std::uint8_t* image = model.Image(ListKind::Classes, k);
        for (std::size_t p = 0; p < pixels; ++p)
            model.NeuronBlock(k)[p] = (float(255 - image[p]) / 255 - 0.4f) * 0.002f;
    }
    return model;
}

// Images of strokes: 30 % black, the rest white.
AnnModel StrokeModel(std::int32_t classes, std::int32_t side) {
    AnnModel model = RandomModel(classes, side, side, kShapesPerModel, 0.1f, 23);
    std::uint32_t state = 777;
    for (ImageStore* store : {&model.ClassImages, &model.ShapeImages})
        for (std::uint8_t& g : *store) {
            state = state * 1664525u + 1013904223u;
            g = (state >> 8) % 10 < 3 ? 0 : 255;
        }
    return model;
}

template <typename Function>
void RegisterPair(const std::string& name, Function function, bool withSerial = false) {
    benchmark::RegisterBenchmark((name + "/engine").c_str(), [function](benchmark::State& s) {
        function(s, Engine{});
    })->UseRealTime();
    if (withSerial) {
        benchmark::RegisterBenchmark((name + "/serial").c_str(), [function](benchmark::State& s) {
            function(s, Serial{});
        })->UseRealTime();
        benchmark::RegisterBenchmark((name + "/x87").c_str(), [function](benchmark::State& s) {
            function(s, SerialX87{});
        })->UseRealTime();
    }
    benchmark::RegisterBenchmark((name + "/reference").c_str(), [function](benchmark::State& s) {
        function(s, Reference{});
    })->UseRealTime();
}

std::string SizeName(std::int32_t classes, std::int32_t width, std::int32_t height) {
    return std::to_string(classes) + "x" + std::to_string(width) + "x" + std::to_string(height);
}

void RegisterAll() {
    benchmark::RegisterBenchmark("X87Bound/MultiplyAdd", X87Bound);
    for (const std::uint32_t colours : {16u, 256u, 16777216u}) {
        const RgbImage picture = ColourPicture(colours);
        const std::string name = "ToGrey/160x160/" + std::to_string(colours) + "colours";
        benchmark::RegisterBenchmark((name + "/engine").c_str(),
                                     [picture](benchmark::State& s) { GreyByCache(s, picture); });
        benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                     [picture](benchmark::State& s) { GreyByFormula(s, picture); });
    }
    struct Size {
        std::int32_t classes, width, height;
    };
    for (const Size s : {Size{26, 160, 160}, Size{10, 28, 28}, Size{10, 8, 8}}) {
        const AnnModel model = RandomModel(s.classes, s.width, s.height, kShapesPerModel, 0.1f, 21);
        RegisterPair(
            "Recognize/" + SizeName(s.classes, s.width, s.height),
            [model](benchmark::State& state, auto impl) {
                RecognizeShapes<decltype(impl)>(state, model);
            },
            true);
#ifdef FORMES_BENCH_FANN
        benchmark::RegisterBenchmark(
            ("Recognize/" + SizeName(s.classes, s.width, s.height) + "/fann").c_str(),
            [model](benchmark::State& state) { FannRun(state, model); })
            ->UseRealTime();
#endif
    }
    for (const std::int32_t side : {160, 28}) {
        const AnnModel strokes = StrokeModel(26, side);
        RegisterPair(
            "Recognize/" + SizeName(26, side, side) + "/30%black",
            [strokes](benchmark::State& state, auto impl) {
                RecognizeShapes<decltype(impl)>(state, strokes);
            },
            true);
    }
    // Where sharing one recognition among the threads starts to pay: the same
    // work on one thread and on all, from 100,000 to 2,600,000 multiply-adds.
    for (const Size s : {Size{8, 112, 112}, Size{12, 112, 112}, Size{12, 160, 160},
                         Size{26, 112, 112}, Size{26, 160, 160}, Size{100, 160, 160}}) {
        const AnnModel model = RandomModel(s.classes, s.width, s.height, 2, 0.1f, 24);
        for (const bool one : {true, false})
            benchmark::RegisterBenchmark(
                ("RecognizeShared/" + SizeName(s.classes, s.width, s.height) +
                 (one ? "/serial" : "/engine"))
                    .c_str(),
                [model, one](benchmark::State& state) {
                    if (one)
                        RecognizeShapes<Serial>(state, model);
                    else
                        RecognizeShapes<Engine>(state, model);
                })
                ->UseRealTime();
    }
    std::string source;
    const AnnModel digits = DigitsModel(source);
    std::printf("digits: %s\n", source.c_str());
    RegisterPair("Recognize/digits", [digits](benchmark::State& state, auto impl) {
        RecognizeShapes<decltype(impl)>(state, digits);
    });
    for (const Size s : {Size{26, 160, 160}, Size{10, 8, 8}}) {
        const AnnModel model = RandomModel(s.classes, s.width, s.height, 1, 0.1f, 22);
        for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f}}) {
            RegisterPair(
                "LearnStep/" + SizeName(1, s.width, s.height) +
                    (continuity.enabled ? "/continuity" : ""),
                [model, continuity](benchmark::State& state, auto impl) {
                    LearnSteps<decltype(impl)>(state, model, continuity);
                },
                true);
        }
    }
    // What sharing one large step among the threads gives, beside one thread.
    const AnnModel sharedModel = RandomModel(2, 160, 160, 1, 0.1f, 22);
    for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f}})
        for (const int threads : {2, 4, 8, 15}) {
            const std::string name = "LearnStepShared/" + SizeName(1, 160, 160) +
                                     (continuity.enabled ? "/continuity/" : "/") +
                                     std::to_string(threads) + "threads";
            for (const int n : {threads, 1})
                benchmark::RegisterBenchmark((name + (n == 1 ? "/serial" : "/engine")).c_str(),
                                             [sharedModel, continuity, n](benchmark::State& state) {
                                                 SharedLearnSteps(state, sharedModel, continuity,
                                                                  n);
                                             })
                    ->UseRealTime();
            benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                         [sharedModel, continuity](benchmark::State& state) {
                                             LearnSteps<Reference>(state, sharedModel, continuity);
                                         })
                ->UseRealTime();
        }
    // Black and white images: black on white pixels make the sums of exact products
    // (3t, t / 2, t) that can fall on a tie between two floats.
    for (const std::int32_t side : {160, 8}) {
        const AnnModel strokes = StrokeModel(10, side);
        for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f}}) {
            RegisterPair(
                "LearnStep/" + SizeName(1, side, side) + "/30%black" +
                    (continuity.enabled ? "/continuity" : ""),
                [strokes, continuity](benchmark::State& state, auto impl) {
                    LearnSteps<decltype(impl)>(state, strokes, continuity);
                },
                true);
        }
    }
    RegisterPair(
        "Evaluate/10+1740x8x8",
        [digits](benchmark::State& state, auto impl) {
            EvaluateAll<decltype(impl)>(state, digits);
        },
        true);
    const AnnModel large = RecognisedModel(26, 160, 2000);
    RegisterPair(
        "Evaluate/26+2000x160x160",
        [large](benchmark::State& state, auto impl) { EvaluateAll<decltype(impl)>(state, large); },
        true);
    // The same without white pixels (every 255 made 254): every sum over every pixel.
    AnnModel grey = large;
    for (ImageStore* store : {&grey.ClassImages, &grey.ShapeImages})
        for (std::uint8_t& g : *store) g = g == 255 ? 254 : g;
    RegisterPair(
        "Evaluate/26+2000x160x160/nowhite",
        [grey](benchmark::State& state, auto impl) { EvaluateAll<decltype(impl)>(state, grey); },
        true);
    RegisterPair(
        "AutoLearning/digits/20000steps",
        [digits](benchmark::State& state, auto impl) {
            AutoRun<decltype(impl)>(state, digits, 20'000);
        },
        true);
    const AnnModel samples = SamplesModel(1);
    RegisterPair("AutoLearning/samples", [samples](benchmark::State& state, auto impl) {
        AutoRun<decltype(impl)>(state, samples, 1'000'000);
    });
    AnnModel autoLarge = RecognisedModel(26, 160, 260);
    for (float& w : autoLarge.Weights) w *= -1;  // far from learned: every step learns at first
    RegisterPair(
        "AutoLearning/26+260x160x160/300steps",
        [autoLarge](benchmark::State& state, auto impl) {
            AutoRun<decltype(impl)>(state, autoLarge, 300);
        },
        true);
}

// Each engine figure's ratio to its reference baseline, and to one thread.
void PrintRatios(const std::map<std::string, double>& times) {
    std::printf(
        "\nSpeed of the engine against the reference model (reference time / engine time):\n");
    for (const auto& [name, engineTime] : times) {
        const std::string suffix = "/engine";
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string base = name.substr(0, name.size() - suffix.size());
        const auto reference = times.find(base + "/reference");
        const auto serial = times.find(base + "/serial");
        if (engineTime <= 0 || (reference == times.end() && serial == times.end())) continue;
        if (reference == times.end()) {
            // Where sharing pays: the engine beside itself on one thread only.
            std::printf("  %-40s %7.2f x one thread\n", base.c_str(), serial->second / engineTime);
            continue;
        }
        std::printf("  %-40s %7.2f x the reference", base.c_str(), reference->second / engineTime);
        if (serial != times.end())
            std::printf(", %6.2f x one thread (%.2f x the reference)", serial->second / engineTime,
                        reference->second / serial->second);
        const auto x87 = times.find(base + "/x87");
        if (serial != times.end() && x87 != times.end())
            std::printf(", one thread %.2f x the x87 path", x87->second / serial->second);
        const auto fann = times.find(base + "/fann");
        if (serial != times.end() && fann != times.end())
            std::printf(", %.2f x fann_run", fann->second / serial->second);
        std::printf("\n");
    }
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    std::printf("engine threads: %d (one-thread figures: \"serial\")\n", formes::HardwareThreads());
    formes::bench::RegisterAll();
    formes::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    formes::bench::PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
