// The work shared among threads and the pixels left out give the bits of the
// serial, dense computation: the evaluation's figures, the recognition it leaves
// in the model and the fault it throws for every thread count; one large
// recognition shared among threads; white pixels left out of the sums.

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "auto_learning.h"
#include "errors.h"
#include "evaluation.h"
#include "learning.h"
#include "model_builders.h"
#include "model_bytes.h"
#include "model_sets.h"
#include "network_file.h"
#include "program_pool.h"
#include "recognition.h"
#include "reference_model.h"
#include "same_figures.h"
#include "test_files.h"
#include "worker_pool.h"

namespace formes {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSignalling = std::numeric_limits<float>::signaling_NaN();

using testing::SameBits;

// The thread counts every shared computation is checked with: 1, 2, 3 and the
// hardware's when it has more, each once (a name registered twice aborts the test
// program on a machine of three cores or fewer).
std::vector<int> ThreadCounts() {
    std::vector<int> counts{1, 2, 3};
    if (HardwareThreads() > 3) counts.push_back(HardwareThreads());
    return counts;
}

// "Name_2Threads", or "Name_HardwareThreads" for the hardware's count above 3, so
// that a name reads the same on machines of different sizes.
const auto CaseAndThreadsName = [](const auto& info) {
    const int threads = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + "_" +
           (threads > 3 ? std::string("HardwareThreads") : std::to_string(threads) + "Threads");
};

// The weights through a network file, as a user would load them (NaN and infinite
// weights come only that way).
void ThroughFile(AnnModel& model) {
    const testing::TempFolder folder;
    const std::string path = folder.File("weights.ann");
    ASSERT_TRUE(SaveNetwork(model, path).saved);
    const std::vector<float> written = model.Weights;
    std::fill(model.Weights.begin(), model.Weights.end(), 0.0f);
    ASSERT_EQ(LoadNetwork(model, path).outcome, LoadOutcome::Loaded);
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_TRUE(SameBits(model.Weights[i], written[i])) << i;
}

// What an operation left: the model's every byte, its result and its fault.
struct Outcome {
    std::vector<std::uint8_t> model;
    std::optional<EvaluationFigures> figures;
    std::string fault;  // empty: none
};

::testing::AssertionResult SameOutcome(const Outcome& a, const Outcome& b) {
    if (a.fault != b.fault)
        return ::testing::AssertionFailure()
               << "fault \"" << a.fault << "\" against \"" << b.fault << "\"";
    if (a.model != b.model) return ::testing::AssertionFailure() << "model state differs";
    return testing::SameFigures(a.figures, b.figures);
}

Outcome Evaluated(AnnModel model, bool includeShapes, WorkerPool& pool) {
    Outcome outcome;
    try {
        outcome.figures = Evaluate(model, includeShapes, pool);
    } catch (const FloatError& error) {
        outcome.fault = error.what();
    }
    outcome.model = testing::ModelBytes(model);
    return outcome;
}

// ---- Evaluation ----

// Models of 32 x 32 whose outcome is set entry by entry. Entry i is class i below
// the class count, shape i - classes above. Neuron k sees pixel k (weight 4, black
// in the images of class k); the other weights are small, so every entry is
// recognised as expected unless a case says otherwise. The special pixels lie in
// the second block of 512, white in the ordinary images.
constexpr std::int32_t kSide = 32;
constexpr std::int32_t kOverflowPixels[] = {700, 701};  // FLT_MAX for neuron 2
constexpr std::int32_t kInfinityPixel = 900;            // -inf for neuron 2, black but once
constexpr std::int32_t kZeroPixel = 1000;               // -300 for every neuron
constexpr std::int32_t kNaNPixel = 1020;                // NaN for neuron 1, always white

struct EvaluationCase {
    const char* name;
    std::int32_t classes, shapes;
    bool includeShapes;
    std::vector<std::int32_t> misrecognised = {};  // shown the next class's image
    std::vector<std::int32_t> blank = {};          // all white: every output 0.5, a tie
    std::vector<std::int32_t> zeroOutputs = {};    // every output exactly 0: RunnerUp stays
    std::int32_t overflowAt = -1;                  // neuron 2's sum overflows there
    // Neuron 2 meets -inf at a pixel black in every entry but this one, where
    // 0 x -inf is invalid; -2: white in every entry, so every entry faults.
    std::int32_t invalidAt = -1;
    bool nanWeights = false;  // neuron 1 outputs NaN everywhere
};

void PrintTo(const EvaluationCase& c, std::ostream* os) { *os << c.name; }

AnnModel DesignedModel(const EvaluationCase& c) {
    const std::int32_t pixels = kSide * kSide;
    std::mt19937 random(std::uint32_t(c.classes * 100 + c.shapes));
    const std::int32_t entries = c.classes + c.shapes;
    std::vector<testing::Pixels> images(std::size_t(entries), testing::Pixels(pixels, 255));
    auto contains = [](const std::vector<std::int32_t>& list, std::int32_t i) {
        return std::find(list.begin(), list.end(), i) != list.end();
    };
    for (std::int32_t i = 0; i < entries; ++i) {
        testing::Pixels& image = images[std::size_t(i)];
        if (contains(c.blank, i)) continue;
        const std::int32_t expected = (i < c.classes ? i : i - c.classes) % c.classes;
        const std::int32_t shown =
            contains(c.misrecognised, i) ? (expected + 1) % c.classes : expected;
        image[std::size_t(shown)] = 0;
        // Grey noise where the weights are small, some of it in the second block.
        for (std::int32_t p = 12; p < 650; ++p)
            if (random() % 3 == 0) image[std::size_t(p)] = std::uint8_t(random());
        if (contains(c.zeroOutputs, i)) image[kZeroPixel] = 0;
        if (i == c.overflowAt)
            for (std::int32_t p : kOverflowPixels) image[std::size_t(p)] = 0;
        if (c.invalidAt >= 0 && i != c.invalidAt) image[kInfinityPixel] = 0;
    }
    std::vector<testing::Pixels> classes(images.begin(), images.begin() + c.classes);
    std::vector<testing::Pixels> shapes(images.begin() + c.classes, images.end());
    AnnModel model = testing::MakeModel(kSide, kSide, classes, shapes);
    std::uniform_real_distribution<float> small(-0.004f, 0.004f);
    for (std::int32_t k = 0; k < c.classes; ++k) {
        float* w = model.NeuronBlock(k);
        for (std::int32_t p = 0; p < pixels; ++p) w[p] = small(random);
        w[k] = 4;
        w[kZeroPixel] = -300;
    }
    if (c.overflowAt >= 0)
        for (std::int32_t p : kOverflowPixels) model.NeuronBlock(2)[p] = FLT_MAX;
    if (c.invalidAt != -1) model.NeuronBlock(2)[kInfinityPixel] = -kInf;
    if (c.nanWeights) model.NeuronBlock(1)[kNaNPixel] = kNaN;
    // Outputs and a runner-up left by an earlier recognition.
    for (std::int32_t k = 0; k < c.classes; ++k) model.Output(k) = 0.125f;
    model.Winner = 0;
    model.RunnerUp = c.classes - 1;
    return model;
}

const EvaluationCase kEvaluationCases[] = {
    {"AllRecognised", 6, 30, true},
    {"ClassesOnly", 6, 30, false},
    {"NoShapes", 6, 0, true},
    {"OneClass", 1, 9, true},
    {"MisrecognisedFirstClass", 6, 30, true, {0}},
    {"MisrecognisedMiddleClass", 6, 30, true, {3}},
    {"MisrecognisedLastClass", 6, 30, false, {5}},
    {"MisrecognisedFirstShape", 6, 30, true, {6}},
    {"MisrecognisedMiddleShape", 6, 30, true, {20, 31}},
    {"MisrecognisedLastShape", 6, 30, true, {35}},
    {"MisrecognisedClassAndShape", 6, 30, true, {2, 25}},
    {"TiesOnBlankEntries", 6, 30, true, {}, {0, 12, 18, 35}},
    {"AllOutputsZeroKeepRunnerUp", 6, 30, true, {}, {}, {0, 6, 7, 30}},
    {"OverflowInMiddleShape", 6, 30, true, {}, {}, {}, 20},
    {"OverflowInFirstClass", 6, 30, true, {}, {}, {}, 0},
    {"OverflowAfterMisrecognition", 6, 30, true, {8}, {}, {}, 20},
    {"OverflowInClassAfterMisrecognition", 6, 30, true, {1}, {}, {}, 4},
    {"InvalidInEveryEntry", 6, 30, true, {}, {}, {}, -1, -2},
    // Class 2 loses to -inf before the faulty shape is reached.
    {"InfinityFromFileMisrecognises", 6, 30, true, {}, {}, {}, -1, 35},
    {"NaNWeightsFromFile", 6, 30, true, {}, {}, {}, -1, -1, true},
    {"NaNAndInfinityFromFile", 6, 30, true, {12}, {}, {}, -1, 17, true},
};

class SharedEvaluation : public ::testing::TestWithParam<std::tuple<EvaluationCase, int>> {};

TEST_P(SharedEvaluation, GivesTheSerialPassesBitsStateAndFault) {
    const auto& [c, threads] = GetParam();
    AnnModel model = DesignedModel(c);
    if (c.nanWeights || c.invalidAt != -1) ThroughFile(model);
    WorkerPool serial(1);
    WorkerPool pool(threads, Sharing::Always);
    const Outcome expected = Evaluated(model, c.includeShapes, serial);
    // Twice on the same pool: nothing of one evaluation stays in the threads.
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(SameOutcome(Evaluated(model, c.includeShapes, pool), expected))
            << "round " << round;
    const bool faults = c.overflowAt >= 0 || c.invalidAt != -1;
    if (!faults) {
        AnnModel plain = model;
        Outcome reference{{}, reference::Evaluate(plain, c.includeShapes), ""};
        reference.model = testing::ModelBytes(plain);
        EXPECT_TRUE(SameOutcome(expected, reference)) << "against the reference";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedEvaluation,
                         ::testing::Combine(::testing::ValuesIn(kEvaluationCases),
                                            ::testing::ValuesIn(ThreadCounts())),
                         CaseAndThreadsName);

const EvaluationCase& NamedCase(const std::string& name) {
    for (const EvaluationCase& c : kEvaluationCases)
        if (c.name == name) return c;
    throw std::logic_error("no case " + name);
}

// The cases meant to fault do fault; a fault beyond a misrecognition is never reached.
TEST(SharedEvaluation, FaultsAreThoseOfTheFirstFaultyEntryReached) {
    WorkerPool pool(3, Sharing::Always);
    const std::string overflow = "dépassement de capacité en virgule flottante";
    const std::string invalid = "opération en virgule flottante invalide";
    const std::pair<const char*, std::string> expected[] = {
        {"OverflowInMiddleShape", overflow},
        {"OverflowInFirstClass", overflow},
        {"InvalidInEveryEntry", invalid},
        // Shape 2 is misrecognised: the shape pass never gets to shape 14.
        {"OverflowAfterMisrecognition", ""},
        // Class 1 is misrecognised: the class pass never gets to class 4.
        {"OverflowInClassAfterMisrecognition", ""},
    };
    for (const auto& [name, fault] : expected)
        EXPECT_EQ(Evaluated(DesignedModel(NamedCase(name)), true, pool).fault, fault) << name;
}

// ---- One large recognition shared among threads, white pixels left out ----

// Images mostly white with black and grey strokes, as shapes are.
AnnModel StrokeModel(std::int32_t classes, std::int32_t width, std::int32_t height,
                     std::uint32_t seed) {
    AnnModel model = testing::RandomModel(classes, width, height, 3, 0.3f, seed);
    std::mt19937 random(seed);
    for (ImageStore* store : {&model.ClassImages, &model.ShapeImages})
        for (std::uint8_t& g : *store) {
            const std::uint32_t r = random() % 10;
            g = r < 6 ? 255 : r < 8 ? 0 : std::uint8_t(random());
        }
    return model;
}

struct RecognitionCase {
    const char* name;
    std::int32_t classes, width, height;
    // Weights set after the random ones: neuron, pixel, value.
    std::vector<std::tuple<std::int32_t, std::int32_t, float>> weights;
    std::int32_t blackPixel = -1;           // made black in every image
    std::int32_t whitePixel = -1;           // made white in every image
    bool firstClassBlackPixelOnly = false;  // class 0's image white but for its first pixel
};

void PrintTo(const RecognitionCase& c, std::ostream* os) { *os << c.name; }

const RecognitionCase kRecognitionCases[] = {
    {"Digits", 10, 8, 8, {}},
    {"OnePixel", 3, 1, 1, {}},
    {"AcrossBlocks", 4, 1000, 1, {}},
    {"Large", 26, 160, 160, {}},
    {"LargeFewClasses", 12, 160, 160, {}},
    {"LargeNaNOnWhite", 26, 160, 160, {{5, 300, kNaN}, {6, 25599, kNaN}}, -1, 300},
    {"LargeInfinityOnBlack", 26, 160, 160, {{20, 7000, kInf}}, 7000},
    {"LargeInfinityOnWhiteFaults", 26, 160, 160, {{13, 7000, kInf}}, -1, 7000},
    {"LargeInfinityOnWhiteLastNeuron", 26, 160, 160, {{25, 9, -kInf}}, -1, 9},
    {"LargeOverflowFirstNeuron", 26, 160, 160, {{0, 100, FLT_MAX}, {0, 101, FLT_MAX}}, 100},
    {"DigitsInfinityOnWhite", 10, 8, 8, {{4, 63, kInf}}, -1, 63},
    // -0 and denormal weights: sums of -0 and of the smallest magnitudes.
    {"SignedZerosAndDenormals",
     3,
     40,
     40,
     {{0, 0, -1e-45f}, {0, 1, -0.0f}, {1, 0, 1e-45f}, {2, 0, -0.0f}},
     0,
     -1,
     true},
};

class SharedRecognition : public ::testing::TestWithParam<std::tuple<RecognitionCase, int>> {};

TEST_P(SharedRecognition, GivesTheDenseSerialBits) {
    const auto& [c, threads] = GetParam();
    AnnModel model = StrokeModel(c.classes, c.width, c.height, 31);
    for (const auto& [k, p, w] : c.weights) model.NeuronBlock(k)[p] = w;
    for (ImageStore* store : {&model.ClassImages, &model.ShapeImages})
        for (std::size_t i = 0; i < store->size(); i += std::size_t(model.PixelCount())) {
            if (c.blackPixel >= 0) (*store)[i + std::size_t(c.blackPixel)] = 0;
            if (c.whitePixel >= 0) (*store)[i + std::size_t(c.whitePixel)] = 255;
        }
    if (c.firstClassBlackPixelOnly)
        std::fill(model.ClassImages.begin() + 1, model.ClassImages.begin() + model.PixelCount(),
                  255);
    WorkerPool pool(threads, Sharing::Always);
    for (const ListKind list : {ListKind::Classes, ListKind::Shapes}) {
        for (std::int32_t i = 0; i < std::min(model.Count(list), 3); ++i) {
            AnnModel shared = model;
            AnnModel plain = model;
            shared.RunnerUp = plain.RunnerUp = 77;
            std::string fault;
            try {
                Recognize(shared, list, i, pool);
            } catch (const FloatError& error) {
                fault = error.what();
            }
            // The plain loop raises the fault flags where the engine throws.
            std::feclearexcept(FE_ALL_EXCEPT);
            reference::Recognize(plain, list, i);
            const bool plainFaulted = std::fetestexcept(FE_OVERFLOW | FE_INVALID) != 0;
            ASSERT_EQ(!fault.empty(), plainFaulted) << "entry " << i << " " << fault;
            if (fault.empty()) {
                ASSERT_EQ(testing::ModelBytes(shared), testing::ModelBytes(plain)) << "entry " << i;
            } else {
                // Against the serial engine: the same partial outputs and fault.
                AnnModel serial = model;
                serial.RunnerUp = 77;
                WorkerPool one(1);
                EXPECT_THROW(Recognize(serial, list, i, one), FloatError);
                ASSERT_EQ(testing::ModelBytes(shared), testing::ModelBytes(serial))
                    << "entry " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedRecognition,
                         ::testing::Combine(::testing::ValuesIn(kRecognitionCases),
                                            ::testing::ValuesIn(ThreadCounts())),
                         CaseAndThreadsName);

// ---- Learning steps shared among threads ----

struct LearningCase {
    const char* name;
    std::int32_t classes, width, height;
    Continuity continuity;
    // Weights set after the random ones (then saved and loaded): neuron, pixel, value.
    std::vector<std::tuple<std::int32_t, std::int32_t, float>> weights = {};
    // A weight of every neuron set after the first recognition, which it would
    // fault: pixel, value.
    std::optional<std::pair<std::int32_t, float>> faulty = std::nullopt;
};

void PrintTo(const LearningCase& c, std::ostream* os) { *os << c.name; }

constexpr Continuity kNoContinuity{false, 0.5f};

const LearningCase kLearningCases[] = {
    {"Large", 3, 160, 160, kNoContinuity},
    {"LargeContinuity", 3, 160, 160, Continuity{true, 0.5f}},
    {"LargeContinuityZero", 3, 160, 160, Continuity{true, 0.0f}},
    {"LargeNegativeLimit", 3, 160, 160, Continuity{true, -0.1f}},
    {"OneClassLarge", 1, 160, 160, Continuity{true, 0.3f}},
    {"NarrowAndTall", 2, 3, 4000, Continuity{true, 0.2f}},
    // Columns shared in fours: the last share ends on a part of four.
    {"WidthNotAMultipleOfFour", 2, 159, 90, Continuity{true, 0.3f}},
    {"OneLongRow", 2, 9000, 1, Continuity{true, 0.2f}},
    {"OneLongRowFree", 2, 9000, 1, kNoContinuity},
    {"NaNWeightsFromFile", 3, 160, 160, Continuity{true, 0.5f}, {{0, 5000, kNaN}, {1, 7, kNaN}}},
    // A signalling NaN faults where it is first read, in the middle of the image.
    {"InvalidInTheMiddle", 3, 160, 160, kNoContinuity, {}, std::pair{80 * 160 + 77, kSignalling}},
    {"InvalidInTheMiddleContinuity",
     3,
     160,
     160,
     Continuity{true, 0.5f},
     {},
     std::pair{80 * 160 + 77, kSignalling}},
    // The first row is held against the second as it was: inf - inf with an infinite limit.
    {"InvalidInTheFirstRow", 3, 160, 160, Continuity{true, kInf}, {}, std::pair{160 + 3, kInf}},
};

class SharedLearning : public ::testing::TestWithParam<std::tuple<LearningCase, int>> {};

TEST_P(SharedLearning, GivesThePlainStepsBitsAndFault) {
    const auto& [c, threads] = GetParam();
    AnnModel start = StrokeModel(c.classes, c.width, c.height, 41);
    for (const auto& [k, p, w] : c.weights) start.NeuronBlock(k)[p] = w;
    if (!c.weights.empty()) ThroughFile(start);
    WorkerPool pool(threads, Sharing::Always);
    WorkerPool serial(1);
    const bool faults = c.faulty.has_value();
    AnnModel shared = start;
    AnnModel plain = start;
    for (std::int32_t round = 0; round < 4; ++round) {
        // Recognised entries and misrecognised ones, from both lists.
        const ListKind list = round % 2 ? ListKind::Shapes : ListKind::Classes;
        const std::int32_t index = round % std::min(start.Count(list), 3);
        WorkerPool one(1);
        Recognize(shared, list, index, one);
        reference::Recognize(plain, list, index);
        const std::int32_t expected = round % 3 == 0 ? shared.Winner : (index + 1) % c.classes;
        if (c.faulty)
            for (std::int32_t k = 0; k < c.classes; ++k)
                for (AnnModel* model : {&shared, &plain})
                    model->NeuronBlock(k)[c.faulty->first] = c.faulty->second;
        std::string fault;
        try {
            LearnStep(shared, list, index, expected, c.continuity, pool);
        } catch (const FloatError& error) {
            fault = error.what();
        }
        if (faults) {
            // The serial step from the same weights: the same fault, the same changes.
            AnnModel again = plain;
            std::string serialFault;
            try {
                LearnStep(again, list, index, expected, c.continuity, serial);
            } catch (const FloatError& error) {
                serialFault = error.what();
            }
            ASSERT_NE(fault, "") << "round " << round;
            ASSERT_EQ(fault, serialFault) << "round " << round;
            ASSERT_EQ(testing::ModelBytes(shared), testing::ModelBytes(again)) << "round " << round;
            if (!fault.empty()) return;
            plain = again;
            continue;
        }
        ASSERT_EQ(fault, "") << "round " << round;
        reference::LearnStep(plain, list, index, expected, c.continuity);
        ASSERT_EQ(testing::ModelBytes(shared), testing::ModelBytes(plain)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedLearning,
                         ::testing::Combine(::testing::ValuesIn(kLearningCases),
                                            ::testing::ValuesIn(ThreadCounts())),
                         CaseAndThreadsName);

// ---- Automatic learning on a program's pool ----

// A run on large images, where each step's recognition and learning are shared or
// not as the pool's choosers find faster (both ways come up over a run):
// the steps, the weights and every other byte of the model are the plain run's.
// With an infinite weight on a white pixel, every thread count stops at the same
// step, in the middle of the run, with the same fault and the same state.
TEST(SharedAutoLearning, GivesThePlainRunsStepsAndState) {
    // Large enough for both the recognitions (26 x 5,800 multiply-adds) and the
    // learning steps to be shared.
    constexpr std::int32_t kRunSide = 120;
    constexpr std::size_t kRunPixels = kRunSide * kRunSide;
    for (const bool infinite : {false, true}) {
        AnnModel start = StrokeModel(26, kRunSide, kRunSide, 53);
        for (float& w : start.Weights) w *= 3;  // far from learned: most steps learn
        if (infinite) {
            // Neuron 25 outputs 0 everywhere, so no step before class 25's changes
            // its weights; pixel 11 is white in class 5 only, where 0 x -inf faults.
            for (ImageStore* store : {&start.ClassImages, &start.ShapeImages})
                for (std::size_t i = 11; i < store->size(); i += kRunPixels) (*store)[i] = 0;
            start.ClassImages[5 * kRunPixels + 11] = 255;
            std::fill_n(start.NeuronBlock(25), kRunPixels, -1.0f);
            start.NeuronBlock(25)[11] = -kInf;
            ThroughFile(start);
        }
        AutoLearningOptions options;
        options.includeShapes = true;
        constexpr std::int64_t kSteps = 32;
        const AutoLearningCallbacks callbacks{[](std::int64_t step) { return step >= kSteps; },
                                              [] {
                                                  return Continuity{true, 0.4f};
                                              }};
        AnnModel plain = start;
        std::string plainFault;
        AutoLearningResult expected;
        try {
            WorkerPool one(1);
            expected = RunAutoLearning(plain, options, callbacks, one);
        } catch (const FloatError& error) {
            plainFault = error.what();
        }
        if (!infinite) {
            AnnModel literal = start;
            const AutoLearningResult reference =
                reference::RunAutoLearning(literal, options, callbacks);
            EXPECT_EQ(reference.recognitions, expected.recognitions);
            EXPECT_EQ(reference.learnings, expected.learnings);
            ASSERT_EQ(testing::ModelBytes(literal), testing::ModelBytes(plain));
        } else {
            ASSERT_NE(plainFault, "");
            ASSERT_NE(testing::ModelBytes(plain), testing::ModelBytes(start))
                << "the fault comes before any step learns";
        }
        for (const int threads : ThreadCounts()) {
            WorkerPool pool(threads);
            // Twice: the second run meets the choices the first one's times made.
            for (int round = 0; round < 2; ++round) {
                AnnModel shared = start;
                std::string fault;
                AutoLearningResult result;
                try {
                    result = RunAutoLearning(shared, options, callbacks, pool);
                } catch (const FloatError& error) {
                    fault = error.what();
                }
                EXPECT_EQ(fault, plainFault) << threads << " threads";
                EXPECT_EQ(result.recognitions, expected.recognitions) << threads << " threads";
                EXPECT_EQ(result.learnings, expected.learnings) << threads << " threads";
                ASSERT_EQ(testing::ModelBytes(shared), testing::ModelBytes(plain))
                    << threads << " threads, infinite weight " << infinite;
            }
        }
    }
}

// The hold is decided in double: weights and limits of every magnitude, from the
// denormals up, give the bits of the hold in extended precision.
TEST(SharedLearning, HoldGivesTheExtendedBitsAtEveryMagnitude) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> exponent(-149, 2);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    const auto draw = [&] {
        const float magnitude = std::ldexp(mantissa(random), exponent(random));
        return random() % 2 ? magnitude : -magnitude;
    };
    for (std::int32_t round = 0; round < 300; ++round) {
        AnnModel model = StrokeModel(2, 8, 8, std::uint32_t(round));
        for (float& w : model.Weights) w = draw();
        const Continuity continuity{true, round % 4 == 0 ? 0.0f : draw()};
        AnnModel plain = model;
        Recognize(model, ListKind::Shapes, 0, testing::ProgramPool());
        reference::Recognize(plain, ListKind::Shapes, 0);
        LearnStep(model, ListKind::Shapes, 0, round % 2, continuity, testing::ProgramPool());
        reference::LearnStep(plain, ListKind::Shapes, 0, round % 2, continuity);
        ASSERT_EQ(testing::ModelBytes(model), testing::ModelBytes(plain))
            << "round " << round << ", limit " << continuity.limit;
    }
}

}  // namespace
}  // namespace formes
