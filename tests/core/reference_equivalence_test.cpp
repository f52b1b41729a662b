// The engine against the reference model: on random models of several sizes, the
// digits and the bundled samples, every recognition, learning step, evaluation and
// automatic run gives the same bits (weights, outputs, winner, runner-up, figures
// and counters) as the arithmetic written the plain way.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "auto_learning.h"
#include "evaluation.h"
#include "learning.h"
#include "model_sets.h"
#include "program_pool.h"
#include "recognition.h"
#include "reference_model.h"
#include "same_figures.h"
#include "test_names.h"

namespace formes {
namespace {

using testing::SameBits;
using testing::SameFigures;

// Two models' recognition state and weights, bit for bit.
::testing::AssertionResult SameState(const AnnModel& engine, const AnnModel& reference) {
    if (engine.Winner != reference.Winner)
        return ::testing::AssertionFailure()
               << "winner " << engine.Winner << " against " << reference.Winner;
    if (engine.RunnerUp != reference.RunnerUp)
        return ::testing::AssertionFailure()
               << "runner-up " << engine.RunnerUp << " against " << reference.RunnerUp;
    // The loop below indexes both vectors by the engine's size, so unequal lengths have to return
    // before it.
    if (engine.Weights.size() != reference.Weights.size())
        return ::testing::AssertionFailure() << "weight count differs";
    for (std::size_t i = 0; i < engine.Weights.size(); ++i) {
        // A plain == would take 0.0 and -0.0 as equal and two identical NaNs as different; neither
        // fits a comparison bit for bit.
        if (!SameBits(engine.Weights[i], reference.Weights[i]))
            return ::testing::AssertionFailure() << "float " << i << ": " << engine.Weights[i]
                                                 << " against " << reference.Weights[i];
    }
    return ::testing::AssertionSuccess();
}

// Cases fill this by position, so the order matters: {3, 5, 1} is three classes of images 5 wide
// and 1 high.
struct ModelSize {
    std::int32_t classes, width, height;
};

// The text becomes part of a gtest parameter name, so it keeps to letters, digits and underscores:
// {26, 160, 160} gives C26_160x160.
std::string SizeName(const ModelSize& s) {
    return "C" + std::to_string(s.classes) + "_" + std::to_string(s.width) + "x" +
           std::to_string(s.height);
}

// From 25,600 pixels per image down to a single one. The last size has one class only, which
// leaves no other class to come second.
constexpr ModelSize kSizes[] = {{26, 160, 160}, {10, 28, 28}, {10, 8, 8}, {3, 5, 1}, {1, 1, 1}};

// ---- Recognize ----

struct RecognizeCase {
    ModelSize size;
    float weightRange;  // r = 1 saturates many outputs at 0 or 1 (ties), r = 0 gives one half
    bool whiteShape;    // the first shape white: every sum 0
};

void PrintTo(const RecognizeCase& c, std::ostream* os) {
    *os << SizeName(c.size) << ", weights in [-" << c.weightRange << ", " << c.weightRange << "]"
        << (c.whiteShape ? ", white shape" : "");
}

class RecognizeAgainstReference : public ::testing::TestWithParam<RecognizeCase> {};

// Each model keeps its state from one entry to the next, so the comparison also covers what an
// earlier recognition left behind. The asserts end the test at the first entry that differs.
TEST_P(RecognizeAgainstReference, EveryEntryGivesTheSameBits) {
    const RecognizeCase& c = GetParam();
    AnnModel model = testing::RandomModel(c.size.classes, c.size.width, c.size.height, 8,
                                          c.weightRange, c.whiteShape ? 8 : 7);
    // The shape images lie one after another, so the first PixelCount() bytes are the first shape:
    // 784 bytes at 28 x 28.
    if (c.whiteShape)
        std::fill(model.ShapeImages.begin(), model.ShapeImages.begin() + model.PixelCount(), 255);
    // Copied after the whitening, so that both sides start from the same pixels as well as the
    // same weights.
    AnnModel reference = model;
    for (const ListKind list : {ListKind::Classes, ListKind::Shapes}) {
        for (std::int32_t i = 0; i < model.Count(list); ++i) {
            // The returned value is compared apart from the state, since a model left in the right
            // state says nothing about what the call returned.
            ASSERT_EQ(Recognize(model, list, i, testing::ProgramPool()),
                      reference::Recognize(reference, list, i))
                << "entry " << i;
            ASSERT_TRUE(SameState(model, reference)) << "entry " << i;
        }
    }
}

// Three weight ranges and one white shape for each of the five sizes: 20 cases.
std::vector<RecognizeCase> RecognizeCases() {
    std::vector<RecognizeCase> cases;
    for (const ModelSize& size : kSizes) {
        for (const float r : {0.1f, 1.0f, 0.0f}) cases.push_back({size, r, false});
        cases.push_back({size, 0.1f, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Models, RecognizeAgainstReference, ::testing::ValuesIn(RecognizeCases()), [](const auto& info) {
        const RecognizeCase& c = info.param;
        // The white case leaves its range out of the name. That stays unique because each size has
        // one such case; a second one with another range would repeat the name, which gtest does
        // not accept.
        return SizeName(c.size) +
               (c.whiteShape ? "_WhiteShape" : "_Range" + testing::NameFromNumber(c.weightRange));
    });

// ---- LearnStep ----

struct LearnCase {
    ModelSize size;
    Continuity continuity;
};

// Without continuity the limit is left out, so two disabled cases of one size would get the same
// name. The limit goes through NameFromNumber because a test name can hold neither a point nor a
// minus sign, and the cases include 0.5 and -0.1.
std::string ContinuityName(const Continuity& continuity) {
    return continuity.enabled ? "Continuity" + testing::NameFromNumber(continuity.limit)
                              : "NoContinuity";
}

void PrintTo(const LearnCase& c, std::ostream* os) {
    *os << SizeName(c.size) << ", " << ContinuityName(c.continuity);
}

class LearnStepAgainstReference : public ::testing::TestWithParam<LearnCase> {};

// Steps on the shapes, towards classes that are sometimes the winner and sometimes not.
TEST_P(LearnStepAgainstReference, StepsGiveTheSameBits) {
    const LearnCase& c = GetParam();
    AnnModel model = testing::RandomModel(c.size.classes, c.size.width, c.size.height, 8, 0.1f, 8);
    AnnModel reference = model;
    // Only the 160 x 160 size takes the short run; the others, at most 28 wide, take 60 steps.
    const int steps = c.size.width >= 100 ? 12 : 60;
    for (int i = 0; i < steps; ++i) {
        // The index wraps round, so a shape comes back after the weights have moved since its last
        // turn. The remainder needs a model with at least one shape.
        const std::int32_t index = i % model.ShapeCount;
        // Both models recognise the shape before they learn from it; the expected class chosen
        // below also depends on the winner this leaves.
        Recognize(model, ListKind::Shapes, index, testing::ProgramPool());
        reference::Recognize(reference, ListKind::Shapes, index);
        // Steps 0, 3, 6 and so on aim at the current winner. The others walk through the classes:
        // with 10 classes, i = 4 gives 28 % 10 = 8. With one class the result is 0 each time. Both
        // sides get the same expected class, even if their winners differ.
        const std::int32_t expected = i % 3 == 0 ? model.Winner : (i * 7) % model.ClassCount;
        LearnStep(model, ListKind::Shapes, index, expected, c.continuity, testing::ProgramPool());
        reference::LearnStep(reference, ListKind::Shapes, index, expected, c.continuity);
        // Checked after each step because the next one starts from these weights: a single
        // differing bit would spread, and the step that caused it could no longer be told.
        ASSERT_TRUE(SameState(model, reference)) << "after step " << i + 1;
    }
}

std::vector<LearnCase> LearnCases() {
    std::vector<LearnCase> cases;
    for (const ModelSize& size : kSizes) {
        // Continuity off, then on with a limit above zero, at zero and below zero, for each size:
        // 20 cases.
        for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f},
                                            Continuity{true, 0.0f}, Continuity{true, -0.1f}})
            cases.push_back({size, continuity});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, LearnStepAgainstReference, ::testing::ValuesIn(LearnCases()),
                         [](const auto& info) {
                             return SizeName(info.param.size) + "_" +
                                    ContinuityName(info.param.continuity);
                         });

// ---- Evaluate ----

enum class EvaluatedModel { DigitsRecognised, DigitsUntrained, SingleClass };

struct EvaluateCase {
    // Serves both as the printed value and as the test's name, so it must be unique among the
    // cases and free of spaces and punctuation.
    const char* name;
    EvaluatedModel model;
    bool includeShapes;
};

void PrintTo(const EvaluateCase& c, std::ostream* os) { *os << c.name; }

// The digits builders need a string to be passed in; nothing here reads it afterwards.
AnnModel ModelToEvaluate(EvaluatedModel which) {
    std::string source;
    switch (which) {
        case EvaluatedModel::DigitsRecognised:
            return testing::DigitsModel(source);
        case EvaluatedModel::DigitsUntrained:
            return testing::RawDigitsModel(source);
        case EvaluatedModel::SingleClass:
            break;
    }
    // Reached by SingleClass through the break. Standing after the switch, it gives the function a
    // return value on every path.
    return testing::RandomModel(1, 8, 8, 3, 0.1f, 9);
}

class EvaluateAgainstReference : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(EvaluateAgainstReference, FiguresAndStateAreTheSameBits) {
    const EvaluateCase& c = GetParam();
    AnnModel model = ModelToEvaluate(c.model);
    AnnModel reference = model;
    // C++ does not fix which of the two arguments is worked out first. Either order will do, as
    // each call has its own copy of the model.
    EXPECT_TRUE(SameFigures(Evaluate(model, c.includeShapes, testing::ProgramPool()),
                            reference::Evaluate(reference, c.includeShapes)));
    // Evaluate is handed the model itself, so the state it leaves there has to match as well as
    // the figures.
    EXPECT_TRUE(SameState(model, reference));
}

INSTANTIATE_TEST_SUITE_P(
    Models, EvaluateAgainstReference,
    ::testing::Values(
        EvaluateCase{"DigitsRecognisedWithShapes", EvaluatedModel::DigitsRecognised, true},
        EvaluateCase{"DigitsRecognisedClassesOnly", EvaluatedModel::DigitsRecognised, false},
        EvaluateCase{"DigitsUntrainedWithShapes", EvaluatedModel::DigitsUntrained, true},
        EvaluateCase{"SingleClass", EvaluatedModel::SingleClass, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- RunAutoLearning ----

struct AutoCase {
    // Any other value is passed to SamplesModel and appears in the test name.
    std::uint32_t samplesSeed;  // 0: the untrained digits
    PresentationOrder order;
    StopRule rule;
    Continuity continuity;
};

// Seed 0 gives the bare name Digits whatever the other fields hold, so the list can contain one
// such case only. A full name reads SamplesSeed2_Restart_Margin5_NoContinuity. The 5 is fixed text
// and must follow the threshold set in the test body.
std::string AutoName(const AutoCase& c) {
    if (c.samplesSeed == 0) return "Digits";
    return "SamplesSeed" + std::to_string(c.samplesSeed) +
           (c.order == PresentationOrder::Sequential ? "_Sequential" : "_Restart") +
           (c.rule == StopRule::Correct ? "_Correct" : "_Margin5") + "_" +
           ContinuityName(c.continuity);
}

void PrintTo(const AutoCase& c, std::ostream* os) { *os << AutoName(c); }

class RunAutoLearningAgainstReference : public ::testing::TestWithParam<AutoCase> {};

// At most 20,000 steps from the same weights.
TEST_P(RunAutoLearningAgainstReference, CountersAndWeightsAreTheSameBits) {
    const AutoCase& c = GetParam();
    std::string source;
    AnnModel model =
        c.samplesSeed == 0 ? testing::RawDigitsModel(source) : testing::SamplesModel(c.samplesSeed);
    AnnModel reference = model;
    // The 5.0f is the threshold that AutoName writes as Margin5.
    const AutoLearningOptions options{true, c.order, c.rule, 5.0f};
    AutoLearningCallbacks callbacks;
    // Returning true asks the run to stop. One callbacks object serves both runs in turn, so its
    // functions keep no count of their own: anything left over from the first run would change the
    // second.
    callbacks.beforeStep = [](std::int64_t step) { return step >= 20000; };
    const Continuity continuity = c.continuity;
    callbacks.continuity = [continuity] { return continuity; };
    const AutoLearningResult a = RunAutoLearning(model, options, callbacks, testing::ProgramPool());
    const AutoLearningResult b = reference::RunAutoLearning(reference, options, callbacks);
    EXPECT_EQ(a.learnings, b.learnings);
    EXPECT_EQ(a.recognitions, b.recognitions);
    EXPECT_EQ(a.stopped, b.stopped);
    EXPECT_TRUE(SameState(model, reference));
}

// Three seeds, two orders, two rules and two continuities make 24 cases; the digits add one more.
std::vector<AutoCase> AutoCases() {
    std::vector<AutoCase> cases;
    for (const std::uint32_t seed : {1u, 2u, 3u})
        for (const auto order :
             {PresentationOrder::Sequential, PresentationOrder::RestartAfterFailure})
            for (const auto rule : {StopRule::Correct, StopRule::Margin})
                for (const Continuity continuity : {Continuity{}, Continuity{true, 0.3f}})
                    cases.push_back({seed, order, rule, continuity});
    cases.push_back({0, PresentationOrder::Sequential, StopRule::Correct, Continuity{}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, RunAutoLearningAgainstReference, ::testing::ValuesIn(AutoCases()),
                         [](const auto& info) { return AutoName(info.param); });

}  // namespace
}  // namespace formes
