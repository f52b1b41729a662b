/*
 * Checks how rounds of shapes are split into a training side and a held-out side, and how RunFolds
 * trains a network per fold and tests it on the rounds held out. The split tests compare
 * HeldOutRounds and HoldOutProblem with small tables and with exact integer arithmetic. The main
 * test rebuilds each fold by hand on one thread and demands the same counts and weights from pools
 * of several sizes. The remaining tests feed made-up fold results to the summaries and cancel a
 * run from inside one of its folds.
 */
#include "folds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "evaluation.h"
#include "model_builders.h"
#include "random_weights.h"
#include "same_bits.h"

namespace formes {
namespace {

using testing::MakeModel;
using testing::Pixels;

// Three noisy 5 x 4 classes and 11 rounds of shapes near them.
AnnModel NoisyRounds(std::int32_t rounds) {
    // The fixed seed makes each call with the same number of rounds return the same images.
    std::mt19937 noise(11);
    std::vector<Pixels> classes(3, Pixels(20)), shapes(std::size_t(3 * rounds), Pixels(20));
    for (auto& image : classes)
        for (auto& p : image) p = std::uint8_t(noise() % 256);
    // Shape s is drawn from class s % 3, so three consecutive shapes make one round. The noise
    // runs from -60 to 60; the conversion to int comes before the subtraction, which would
    // otherwise wrap in unsigned arithmetic, and the clamp keeps a sum such as 250 + 40 from
    // wrapping in the byte.
    for (std::size_t s = 0; s < shapes.size(); ++s)
        for (std::size_t j = 0; j < 20; ++j)
            shapes[s][j] =
                std::uint8_t(std::clamp<int>(classes[s % 3][j] + int(noise() % 121) - 60, 0, 255));
    return MakeModel(5, 4, classes, shapes);
}

FoldRunOptions Options() {
    FoldRunOptions options;
    options.run.stopRule = StopRule::Margin;
    options.run.threshold = 20;
    options.maxSteps = 3000;
    // The starting weights depend on the seed alone, so a fold built by hand with the same seed
    // starts from the same network.
    options.prepare = [](AnnModel& model, std::uint32_t seed) {
        RandomSource random;
        random.Seed(seed);
        InitializeWeights(model, random, 0.2f);
    };
    options.continuity = [] { return Continuity{true, 0.5f}; };
    // The comparison of trained weights further down needs them in each fold's result.
    options.keepWeights = true;
    return options;
}

TEST(HoldOut, RoundsGoToFoldsByTheirNumberOrTheLastShareIsHeldOut) {
    HoldOut folds;
    // Round r belongs to fold r % 3, so fold 1 of 7 rounds holds out rounds 1 and 4.
    folds.folds = 3;
    EXPECT_EQ(HeldOutRounds(7, folds, 1),
              (std::vector<bool>{false, true, false, false, true, false, false}));
    HoldOut share;
    share.testShare = 0.25;  // ceil(2.5) = 3 of 10
    EXPECT_EQ(HeldOutRounds(10, share, 0), (std::vector<bool>{false, false, false, false, false,
                                                              false, false, true, true, true}));

    struct Case {
        std::int32_t rounds;
        std::int32_t folds;
        std::optional<double> share;
        bool fine;
    };
    // Both sides need at least one round. Five folds cannot each get one of 4 rounds, and a single
    // fold would leave nothing to train on. A share of 0.6 of 2 rounds is ceil(1.2) = 2, and 0.95
    // of 10 is ceil(9.5) = 10: each takes all the rounds.
    for (const Case& c : {Case{5, 5, {}, true}, Case{4, 5, {}, false}, Case{9, 1, {}, false},
                          Case{2, 2, {}, true}, Case{2, 0, 0.5, true}, Case{2, 0, 0.6, false},
                          Case{1, 0, 0.5, false}, Case{10, 0, 0.01, true}, Case{10, 0, 0.0, false},
                          Case{10, 0, 1.0, false}, Case{10, 0, 0.95, false}}) {
        HoldOut holdOut;
        holdOut.folds = c.folds;
        holdOut.testShare = c.share;
        // HoldOutProblem returns a value only when it refuses the split, hence the negation.
        EXPECT_EQ(!HoldOutProblem(c.rounds, holdOut).has_value(), c.fine)
            << c.rounds << " rounds, " << c.folds << " folds, share " << c.share.value_or(-1);
    }
}

std::int64_t HeldCount(std::int32_t rounds, double share) {
    HoldOut holdOut;
    holdOut.testShare = share;
    const std::vector<bool> held = HeldOutRounds(rounds, holdOut, 0);
    return std::count(held.begin(), held.end(), true);
}

// A share's held-out count is the fewest rounds that reach it, even where the double
// product overshoots a whole number (0.28 x 25 is 7.000000000000001).
TEST(HoldOut, AShareHoldsOutTheFewestRoundsThatReachIt) {
    struct Case {
        std::int32_t rounds;
        double share;
        std::int64_t held;
    };
    // In the first three cases a plain ceil of the double product would hold out 8 rounds instead
    // of 7.
    for (const Case& c : {Case{25, 0.28, 7}, Case{100, 0.07, 7}, Case{50, 0.14, 7},
                          Case{10, 0.25, 3}, Case{10, 0.3, 3}, Case{3, 1.0 / 3.0, 1},
                          Case{7, 0.5, 4}, Case{1000, 0.001, 1}, Case{10, 0.01, 1}})
        EXPECT_EQ(HeldCount(c.rounds, c.share), c.held) << c.share << " of " << c.rounds;

    // A whole percent, as the window gives it, holds out ceil(percent x rounds / 100).
    for (std::int32_t percent = 1; percent <= 99; ++percent)
        for (std::int32_t rounds = 2; rounds <= 199; ++rounds) {
            // Ceiling in integers, free of floating-point error: 28 % of 25 rounds is (700 + 99) /
            // 100 = 7.
            const std::int64_t exact = (std::int64_t(percent) * rounds + 99) / 100;
            HoldOut holdOut;
            holdOut.testShare = percent / 100.0;
            // Only the upper bound can fail in these ranges: 99 % of 50 rounds is 50, which leaves
            // none for training.
            const bool fine = exact >= 1 && exact < rounds;
            ASSERT_EQ(!HoldOutProblem(rounds, holdOut).has_value(), fine)
                << percent << " % of " << rounds;
            if (fine) {
                ASSERT_EQ(HeldCount(rounds, percent / 100.0), exact)
                    << percent << " % of " << rounds;
            }
        }

    // At least one round on each side, or the usage error.
    HoldOut tooMuch;
    tooMuch.testShare = 0.97;
    EXPECT_TRUE(HoldOutProblem(25, tooMuch).has_value());  // 25 of 25
    tooMuch.testShare = 0.96;
    EXPECT_FALSE(HoldOutProblem(25, tooMuch).has_value());  // exactly 24 of 25
}

// Fold i's network is the automatic run, shapes included, on the list of the other
// folds' rounds built here by hand, from the same start; every pool gives its bits.
TEST(Folds, EachFoldIsTheAutomaticRunOnItsArrangementOnEveryThreadCount) {
    const AnnModel model = NoisyRounds(11);
    HoldOut holdOut;
    holdOut.folds = 4;
    const FoldRunOptions options = Options();

    std::vector<FoldResult> expected;
    for (std::int32_t fold = 0; fold < 4; ++fold) {
        AnnModel train = model;
        // The copies keep the classes and all other settings; only the shapes are dealt out again
        // below.
        train.ShapeImages.clear();
        AnnModel test = model;
        test.ShapeImages.clear();
        for (std::int32_t s = 0; s < model.ShapeCount; ++s) {
            const std::uint8_t* image = model.Image(ListKind::Shapes, s);
            // s / 3 is the round, so a round moves as a whole: shapes 3 to 5 are round 1 and go to
            // the test side of fold 1. Splitting a round would shift the later shapes and break
            // the rule that shape s belongs to class s % 3.
            ImageStore& store = (s / 3) % 4 == fold ? test.ShapeImages : train.ShapeImages;
            store.insert(store.end(), image, image + 20);
        }
        // The count is a separate field and has to follow the store, at 20 bytes per image.
        train.ShapeCount = std::int32_t(train.ShapeImages.size() / 20);
        test.ShapeCount = std::int32_t(test.ShapeImages.size() / 20);
        options.prepare(train, 77);
        AutoLearningOptions run = options.run;
        run.includeShapes = true;
        AutoLearningCallbacks callbacks;
        // Stands for the maxSteps of 3000 that RunFolds receives in its options; the two limits
        // must stay equal.
        callbacks.beforeStep = [](std::int64_t step) { return step >= 3000; };
        callbacks.continuity = options.continuity;
        FoldResult foldResult;
        WorkerPool serial(1);
        foldResult.run = RunAutoLearning(train, run, callbacks, serial);
        // Run for what it leaves in the model: the winner and runner-up of its last recognition,
        // which are copied to the test model below.
        Evaluate(train, true, serial);
        foldResult.trainShapes = train.ShapeCount;
        foldResult.testShapes = test.ShapeCount;
        foldResult.weights = train.Weights;
        test.Weights = train.Weights;
        test.Winner = train.Winner;
        test.RunnerUp = train.RunnerUp;
        for (std::int32_t s = 0; s < test.ShapeCount; ++s)
            foldResult.test.right += AnalyseEntry(test, ListKind::Shapes, s).right;
        expected.push_back(foldResult);
    }

    // Four folds on fewer threads than folds and on more, so that the folds share the pool in
    // different ways.
    for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        const CrossValidation result = RunFolds(model, options, 77, holdOut, pool);
        ASSERT_EQ(result.folds.size(), 4u);
        EXPECT_FALSE(result.cancelled);
        for (std::size_t i = 0; i < 4; ++i) {
            const FoldResult& fold = result.folds[i];
            EXPECT_EQ(fold.fold, std::int32_t(i));
            EXPECT_EQ(fold.trainShapes, expected[i].trainShapes);
            EXPECT_EQ(fold.testShapes, expected[i].testShapes);
            EXPECT_EQ(fold.run.learnings, expected[i].run.learnings);
            EXPECT_EQ(fold.run.recognitions, expected[i].run.recognitions);
            EXPECT_EQ(fold.run.stopped, expected[i].run.stopped);
            EXPECT_TRUE(testing::SameBits(fold.weights, expected[i].weights)) << "fold " << i;
            EXPECT_EQ(fold.test.right, expected[i].test.right);
            EXPECT_EQ(fold.test.entries, fold.testShapes);
            // Keeps the comparisons meaningful: two runs that learned nothing would agree as well.
            EXPECT_GT(expected[i].run.learnings, 0);
        }
        // Fold 2 alone is the same fold.
        const CrossValidation alone = RunFolds(model, options, 77, holdOut, pool, 2);
        // Asking for one fold gives a list of one, so fold 2 sits at index 0.
        ASSERT_EQ(alone.folds.size(), 1u);
        EXPECT_TRUE(testing::SameBits(alone.folds[0].weights, expected[2].weights));
    }
    // Rounds 0, 4, 8 / 1, 5, 9 / 2, 6, 10 / 3, 7 held out.
    EXPECT_EQ(expected[0].testShapes, 9);
    // Two held-out rounds of 3 shapes leave 33 - 6 = 27 for training.
    EXPECT_EQ(expected[3].testShapes, 6);
    EXPECT_EQ(expected[3].trainShapes, 27);
}

TEST(Folds, TheSummaryIsThePopulationSpreadOfTheFoldsRates) {
    std::vector<FoldResult> folds(4);
    const std::int64_t right[] = {8, 6, 10, 8};
    for (std::size_t i = 0; i < 4; ++i) {
        // Ten entries per fold, so the rates are 0.8, 0.6, 1.0 and 0.8, and the baselines 0, 0.1,
        // 0.2 and 0.3.
        folds[i].test = {10, right[i]};
        folds[i].baseline = {10, std::int64_t(i)};
    }
    const FoldsSummary summary = SummariseFolds(folds);
    EXPECT_EQ(summary.folds, 4);
    EXPECT_DOUBLE_EQ(summary.mean, 0.8);
    // The squared deviations are divided by the 4 folds, not by 3 as a sample estimate would be.
    EXPECT_NEAR(summary.sd, std::sqrt(0.02), 1e-15);  // (0 + 0.04 + 0.04 + 0) / 4
    EXPECT_DOUBLE_EQ(summary.min, 0.6);
    EXPECT_DOUBLE_EQ(summary.max, 1.0);
    EXPECT_DOUBLE_EQ(summary.baselineMean, 0.15);
}

TEST(Folds, TheTestConfusionIsSummedCellByCellOverTheFolds) {
    std::vector<FoldResult> folds(2);
    folds[0].testConfusion = {{2, 1}, {0, 3}};
    folds[1].testConfusion = {{1, 0}, {4, 2}};
    EXPECT_EQ(SummedTestConfusion(folds, 2), (ConfusionMatrix{{3, 1}, {4, 5}}));
    // The matrix takes its size from the class count, so an empty list of folds still gives a full
    // 2 x 2 of zeros.
    EXPECT_EQ(SummedTestConfusion({}, 2), (ConfusionMatrix{{0, 0}, {0, 0}}));
}

TEST(Folds, ACancelDropsTheFoldsUnderWayAndStartsNoOther) {
    const AnnModel model = NoisyRounds(6);
    FoldRunOptions options = Options();
    options.maxSteps.reset();
    options.run.threshold = 200;  // no entry ever passes: only a cancel ends a fold
    // The options keep a pointer to this flag, so it has to outlive the run; it is atomic because
    // folds on different threads may set and read it.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    // Raises the flag from within a fold, which makes sure that at least one is under way when the
    // cancel comes. With the step limit removed, nothing else would end the run.
    options.continuity = [&cancel] {
        cancel.store(true);
        return Continuity{};
    };
    HoldOut holdOut;
    holdOut.folds = 3;
    WorkerPool pool(2);
    const CrossValidation result = RunFolds(model, options, 1, holdOut, pool);
    EXPECT_TRUE(result.cancelled);
    // A fold that was interrupted is left out altogether, not reported with partial figures.
    EXPECT_TRUE(result.folds.empty());
}

}  // namespace
}  // namespace formes
