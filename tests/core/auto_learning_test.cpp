/*
 * Checks when RunAutoLearning ends, how its counts of recognitions and learnings relate, and which
 * weights it leaves behind. Small built models exercise the stop rules and presentation orders,
 * while digit images from a shared folder give longer runs and are skipped when absent. Runs that
 * might not converge get a step limit through StopAfter, so they end with stopped set instead of
 * hanging. The last test also switches the recognition lanes, a setting held outside the model,
 * and must put the default back.
 */
#include "auto_learning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "bitmap_import.h"
#include "errors.h"
#include "evaluation.h"
#include "model_builders.h"
#include "program_pool.h"
#include "random_weights.h"
#include "recognition.h"
#include "recognition_lanes.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::kWhite;
using testing::Pixels;

using testing::ThreeBars;

// The limit is captured by value because the callback outlives this call. With 25, step 24 goes on
// and step 25 asks for the stop; the null second callback supplies no continuity.
AutoLearningCallbacks StopAfter(std::int64_t steps) {
    return {[steps](std::int64_t step) { return step >= steps; }, nullptr};
}

TEST(RunAutoLearning, NoClassRunsNothing) {
    AnnModel model = testing::MakeModel(2, 2, {}, {Pixels(4)});
    bool called = false;
    // The assignment is also the return value, so an unexpected call would both be recorded and
    // ask the run to stop.
    const AutoLearningResult result = RunAutoLearning(
        model, {}, {[&](std::int64_t) { return called = true; }, nullptr}, testing::ProgramPool());
    EXPECT_FALSE(called);
    EXPECT_EQ(result.recognitions, 0);
    EXPECT_EQ(result.learnings, 0);
}

TEST(RunAutoLearning, SingleClassPassesAtOnceUnderCorrect) {
    AnnModel model = testing::MakeModel(2, 1, {{kBlack, kWhite}});
    // With one class the winner can only be class 0, so the first recognition passes. No callback
    // is given, so the run has to end by itself.
    const AutoLearningResult result = RunAutoLearning(model, {}, {}, testing::ProgramPool());
    EXPECT_EQ(result.recognitions, 1);
    EXPECT_EQ(result.learnings, 0);
    EXPECT_FALSE(result.stopped);
}

// RunnerUp = Winner: the margin is 0 and never reaches a positive threshold.
TEST(RunAutoLearning, SingleClassUnderMarginLearnsUntilStopped) {
    AnnModel model = testing::MakeModel(2, 1, {{kBlack, kWhite}});
    AutoLearningOptions options;
    options.stopRule = StopRule::Margin;
    std::vector<std::int64_t> steps;
    int continuityReads = 0;
    const AutoLearningResult result = RunAutoLearning(model, options,
                                                      {[&](std::int64_t step) {
                                                           steps.push_back(step);
                                                           // Equality suffices because steps are numbered one
                                                           // by one from 1; a run that ignored the stop would
                                                           // go on and show up in the counts below.
                                                           return step == 25;
                                                       },
                                                       [&] {
                                                           ++continuityReads;
                                                           return Continuity{};
                                                       }},
                                                      testing::ProgramPool());
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.recognitions, 25);  // the step that saw the stop still ran
    EXPECT_EQ(result.learnings, 25);
    EXPECT_EQ(continuityReads, 25);  // read afresh for every learning step
    ASSERT_EQ(steps.size(), 25u);
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps.back(), 25);
}

// A right winner's output is at least the runner-up's, so its margin is never below 0 and a
// threshold of 0 asks nothing more than being right.
TEST(RunAutoLearning, ThresholdOfZeroPassesWhatCorrectPasses) {
    for (PresentationOrder order :
         {PresentationOrder::Sequential, PresentationOrder::RestartAfterFailure}) {
        AnnModel correct = ThreeBars(5);
        // Both models start from the same weights, so one differing decision along the way would
        // show in the counts or in the final weights.
        AnnModel margin = correct;
        AutoLearningOptions options;
        options.order = order;
        options.includeShapes = true;
        const AutoLearningResult a =
            RunAutoLearning(correct, options, StopAfter(100000), testing::ProgramPool());
        options.stopRule = StopRule::Margin;
        options.threshold = 0;
        const AutoLearningResult b =
            RunAutoLearning(margin, options, StopAfter(100000), testing::ProgramPool());
        EXPECT_EQ(a.recognitions, b.recognitions);
        EXPECT_EQ(a.learnings, b.learnings);
        EXPECT_EQ(correct.Weights, margin.Weights);
    }
}

struct ToyCase {
    const char* name;
    PresentationOrder order;
    StopRule rule;
    bool includeShapes;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const ToyCase& c, std::ostream* os) { *os << c.name; }

class LearnsSeparableBars : public ::testing::TestWithParam<ToyCase> {};

TEST_P(LearnsSeparableBars, UntilEveryEntryPasses) {
    const ToyCase& c = GetParam();
    // Several seeds, so that the result does not hang on one lucky set of starting weights.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        AnnModel model = ThreeBars(seed);
        AutoLearningOptions options;
        options.order = c.order;
        options.stopRule = c.rule;
        options.includeShapes = c.includeShapes;
        const AutoLearningResult result =
            RunAutoLearning(model, options, StopAfter(200000), testing::ProgramPool());
        // A stop here means the limit of 200000 steps was reached before every entry passed.
        ASSERT_FALSE(result.stopped) << "seed " << seed;
        // Three classes, plus three shapes when they take part.
        const std::int64_t target = c.includeShapes ? 6 : 3;
        // Each learning follows a recognition of its own, and the run ends only after a full row
        // of passes without learning. With shapes, 40 learnings thus need at least 46
        // recognitions.
        EXPECT_GE(result.recognitions, result.learnings + target);
        for (ListKind list : {ListKind::Classes, ListKind::Shapes}) {
            if (list == ListKind::Shapes && !c.includeShapes) continue;
            for (std::int32_t j = 0; j < 3; ++j) {
                // Recognize also leaves the outputs and RunnerUp in the model, which the margin
                // check below reads, so it has to come first.
                ASSERT_EQ(Recognize(model, list, j, testing::ProgramPool()), j) << "seed " << seed;
                if (c.rule == StopRule::Margin) {
                    // The margin is in hundredths of the output range: 0.53 against 0.47 gives
                    // about 6 and passes 5. Widening before the subtraction keeps float rounding
                    // out of the comparison.
                    EXPECT_GE(
                        (static_cast<long double>(model.Output(j)) - model.Output(model.RunnerUp)) *
                            100.0f,
                        5.0L);
                }
            }
        }
    }
}

// Four cases are enough for every pairing of two settings to occur: each order meets both rules,
// and each order and each rule runs with and without shapes.
INSTANTIATE_TEST_SUITE_P(
    Orders, LearnsSeparableBars,
    ::testing::Values(
        ToyCase{"SequentialCorrect", PresentationOrder::Sequential, StopRule::Correct, false},
        ToyCase{"SequentialMarginWithShapes", PresentationOrder::Sequential, StopRule::Margin,
                true},
        ToyCase{"RestartCorrectWithShapes", PresentationOrder::RestartAfterFailure,
                StopRule::Correct, true},
        ToyCase{"RestartMargin", PresentationOrder::RestartAfterFailure, StopRule::Margin, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Weights already right: the run is exactly one pass over the entries.
TEST(RunAutoLearning, TrainedNetworkEndsAfterOnePass) {
    for (PresentationOrder order :
         {PresentationOrder::Sequential, PresentationOrder::RestartAfterFailure}) {
        AnnModel model = ThreeBars(1);
        AutoLearningOptions options;
        options.includeShapes = true;
        RunAutoLearning(model, options, StopAfter(200000), testing::ProgramPool());
        // Set only after the training run, so both rounds train in the default order from seed 1
        // and only the second run differs.
        options.order = order;
        // Without a stop callback, the run must recognise that all 6 entries pass and end by
        // itself.
        const AutoLearningResult again =
            RunAutoLearning(model, options, {}, testing::ProgramPool());
        EXPECT_EQ(again.recognitions, 6);
        EXPECT_EQ(again.learnings, 0);
    }
}

TEST(RunAutoLearning, ErrorsPropagateWithTheStepsMadeKept) {
    AnnModel model = testing::MakeModel(2, 1, {{kBlack, kWhite}});
    AutoLearningOptions options;
    // With a single class the margin stays 0 and never passes, so learning goes on until the third
    // continuity read throws.
    options.stopRule = StopRule::Margin;
    int reads = 0;
    const AutoLearningCallbacks callbacks{
        nullptr, [&] {
            if (++reads == 3) throw ConversionError("« x » n'est pas un nombre valide");
            return Continuity{};
        }};
    const std::vector<float> before = model.Weights;
    EXPECT_THROW(RunAutoLearning(model, options, callbacks, testing::ProgramPool()),
                 ConversionError);
    EXPECT_NE(model.Weights, before);  // two learning steps were made
}

// The 8 x 8 digits: ten prototypes and groups of ten samples, learned until every
// entry passes in a row.
// The digits' prototypes and their first `shapes` shapes, with weights drawn from
// seed 1; false where the data set is absent.
bool ImportDigits(AnnModel& model, std::size_t shapeCount) {
    // FORMES_SHARED_DIR is a macro that must expand to a string naming the shared folder.
    const std::filesystem::path root =
        std::filesystem::path(FORMES_SHARED_DIR) / "datasets" / "digits8x8";
    // Both folders are checked before anything is imported, so returning false leaves the model as
    // it was.
    if (!std::filesystem::is_directory(root / "classes") ||
        !std::filesystem::is_directory(root / "shapes"))
        return false;
    // A fresh source with a fixed seed makes every call draw the same weights for the same files.
    RandomSource random;
    random.Seed(1);
    // A directory iterator gives no set order. Sorting fixes the entries' indexes and the order of
    // the random draws, and the tests rely on shape j belonging to class j % 10.
    auto sorted = [](const std::filesystem::path& dir) {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    for (const std::string& path : sorted(root / "classes"))
        EXPECT_EQ(ImportBitmap(
                      model, ListKind::Classes, path, [] { return 0.1f; }, random)
                      .outcome,
                  ImportOutcome::Imported);
    const std::vector<std::string> shapes = sorted(root / "shapes");
    // A folder with fewer images than asked for simply yields fewer shapes. A failed import is
    // recorded as a test failure, but the loop goes on.
    for (std::size_t i = 0; i < shapeCount && i < shapes.size(); ++i)
        EXPECT_EQ(ImportBitmap(
                      model, ListKind::Shapes, shapes[i], [] { return 0.1f; }, random)
                      .outcome,
                  ImportOutcome::Imported);
    return true;
}

TEST(RunAutoLearning, LearnsTheDigits) {
    AnnModel model;
    // Twenty groups: enough to be realistic, few enough for the rule to be met (over
    // all 174 groups the set is not separable and a run goes on until stopped).
    if (!ImportDigits(model, 200)) GTEST_SKIP() << "digits data set not found";
    // The expected class of each shape is worked out modulo 10 below, which holds only with
    // exactly ten classes.
    ASSERT_EQ(model.ClassCount, 10);

    AutoLearningOptions options;
    options.includeShapes = true;
    const AutoLearningResult result =
        RunAutoLearning(model, options, StopAfter(2000000), testing::ProgramPool());
    ASSERT_FALSE(result.stopped);
    EXPECT_GT(result.learnings, 0);
    // 210 is the final row of passes: 10 classes and 200 shapes.
    EXPECT_GE(result.recognitions, result.learnings + 210);
    ::testing::Test::RecordProperty("recognitions", std::to_string(result.recognitions));
    ::testing::Test::RecordProperty("learnings", std::to_string(result.learnings));

    // Samples come in groups of ten, one per class in class order, so shape 37 must be recognised
    // as class 7.
    for (std::int32_t j = 0; j < model.ShapeCount; ++j)
        ASSERT_EQ(Recognize(model, ListKind::Shapes, j, testing::ProgramPool()), j % 10) << j;
    const std::optional<EvaluationFigures> figures = Evaluate(model, true, testing::ProgramPool());
    // Must be fatal, since the lines below dereference the optional.
    ASSERT_TRUE(figures);
    EXPECT_GT(figures->runnerUpGapMin, 0.0f);  // nothing misrecognised, no tie
    // A missing mean counts as 0 and fails the comparison, rather than being read without a value.
    EXPECT_GT(figures->gapMean.value_or(0), 0.0f);
}

// Between learning steps the model keeps its weights arranged for the lanes; a
// callback that changes weights during the run (as the window's user may) makes
// it forget them. Either way the run takes the x87 path's steps, bit for bit.
TEST(RunAutoLearning, TheKeptArrangementChangesNoBit) {
    // Imported once and copied into each run, so all four runs start from identical weights.
    AnnModel start;
    if (!ImportDigits(start, 100)) GTEST_SKIP() << "digits data set not found";
    AutoLearningOptions options;
    options.includeShapes = true;
    struct Run {
        AnnModel model;
        AutoLearningResult result;
    };
    const auto run = [&](bool changing, LaneKind lanes) {
        SetRecognitionLanes(lanes);
        // The callback below refers to this r, and RunAutoLearning works on its model, so the
        // weights it changes are the ones being learned.
        Run r{start, {}};
        AutoLearningCallbacks callbacks = StopAfter(3000);
        // Replacing beforeStep discards StopAfter's limit, so the new callback has to repeat it.
        // With ten classes, step 194 changes neuron 4 (194 % 10) at weight 2 (194 % 64).
        if (changing)
            callbacks.beforeStep = [&r](std::int64_t step) {
                // Every 97 steps, as a user drawing into a neuron between two steps.
                if (step % 97 == 0)
                    r.model.NeuronBlock(std::int32_t(step % r.model.ClassCount))[step % 64] = 0.5f;
                return step >= 3000;
            };
        r.result = RunAutoLearning(r.model, options, callbacks, testing::ProgramPool());
        return r;
    };
    for (const bool changing : {false, true}) {
        const Run lanes = run(changing, DefaultLaneKind());
        // LaneKind::None gives the reference run against which the default lanes are compared.
        const Run x87 = run(changing, LaneKind::None);
        EXPECT_EQ(lanes.result.learnings, x87.result.learnings) << changing;
        EXPECT_EQ(lanes.result.recognitions, x87.result.recognitions) << changing;
        // Compares bytes rather than values, so even 0.0 against -0.0, which == would accept,
        // counts as a difference.
        EXPECT_EQ(0, std::memcmp(lanes.model.Weights.data(), x87.model.Weights.data(),
                                 x87.model.Weights.size() * sizeof(float)))
            << changing;
        EXPECT_EQ(lanes.model.Winner, x87.model.Winner) << changing;
        EXPECT_EQ(lanes.model.RunnerUp, x87.model.RunnerUp) << changing;
        // Guards against an empty success: runs that hardly learned would agree without having
        // tested the kept arrangement.
        EXPECT_GT(lanes.result.learnings, 10);
    }
    // The last run left the lanes at None, and the setting would otherwise carry over to later
    // tests in the same process.
    SetRecognitionLanes(DefaultLaneKind());
}

}  // namespace
}  // namespace formes
