/*
 * Checks repeated learning runs, one per seed, on a small noisy model, both collected into a
 * result and streamed one at a time. The expected runs come from a plain loop that copies the
 * model, prepares the copy from its seed, learns, evaluates and keeps the weights. Options and
 * Redraw give the common set-up, and each test then changes the fields or callbacks it is about.
 * What must hold for several threads is that results, errors and order depend on the seeds and not
 * on which thread finishes first.
 */
#include "repeated_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>

#include "errors.h"
#include "model_builders.h"
#include "program_pool.h"
#include "random_weights.h"

namespace formes {
namespace {

using testing::MakeModel;
using testing::Pixels;

// Four noisy 6 x 5 classes and eight shapes near them: runs of a few hundred steps
// whose length depends on the starting weights.
AnnModel NoisyModel() {
    // The generator has a fixed seed, so each call builds the same model. The cancel test relies
    // on this when it compares its model with a newly built one.
    std::mt19937 noise(5);
    // 30 is 6 x 5, the size given to MakeModel below; the three numbers have to change together.
    std::vector<Pixels> classes(4, Pixels(30)), shapes(8, Pixels(30));
    for (std::size_t k = 0; k < classes.size(); ++k)
        for (auto& p : classes[k]) p = std::uint8_t(noise() % 256);
    // Shapes 0 and 4 come from class 0, shapes 1 and 5 from class 1, and so on. The noise runs
    // from -30 to 30, and the clamp keeps the sum within a byte: 250 + 20 becomes 255 where a bare
    // conversion would wrap to 14.
    for (std::size_t s = 0; s < shapes.size(); ++s)
        for (std::size_t j = 0; j < 30; ++j)
            shapes[s][j] =
                std::uint8_t(std::clamp<int>(classes[s % 4][j] + int(noise() % 61) - 30, 0, 255));
    return MakeModel(6, 5, classes, shapes);
}

// Nine runs take seeds 40 to 48. Other tests count on these numbers: the failing seeds 43 and 46
// lie inside the range, and the odd count makes the median a single run.
RepeatedRunsOptions Options() {
    RepeatedRunsOptions options;
    options.firstSeed = 40;
    options.runs = 9;
    options.run.includeShapes = true;
    options.run.stopRule = StopRule::Margin;
    options.run.threshold = 10;
    options.maxSteps = 5000;
    options.includeShapesInEvaluation = true;
    options.keepWeights = true;
    return options;
}

RepeatedRunsCallbacks Redraw() {
    RepeatedRunsCallbacks callbacks;
    // The random source is created anew in each call and nothing is captured, so the weights
    // depend on the seed alone, and several threads can call this at once.
    callbacks.prepare = [](AnnModel& model, std::uint32_t seed) {
        RandomSource random;
        random.Seed(seed);
        InitializeWeights(model, random, 0.3f);
    };
    callbacks.continuity = [] { return Continuity{true, 0.4f}; };
    return callbacks;
}

TEST(RepeatedRuns, EveryThreadCountGivesTheRunsOfAPlainLoop) {
    const AnnModel model = NoisyModel();
    const RepeatedRunsOptions options = Options();
    const RepeatedRunsCallbacks callbacks = Redraw();

    // The plain loop: one copy per seed, prepared, run, evaluated.
    std::vector<RepeatedRun> expected;
    for (std::int32_t i = 0; i < options.runs; ++i) {
        AnnModel copy = model;
        RepeatedRun run;
        run.seed = options.firstSeed + std::uint32_t(i);
        callbacks.prepare(copy, run.seed);
        AutoLearningCallbacks steps;
        // Reads the optional without a check, which is valid because Options sets maxSteps to
        // 5000.
        steps.beforeStep = [&](std::int64_t step) { return step >= *options.maxSteps; };
        steps.continuity = callbacks.continuity;
        run.result = RunAutoLearning(copy, options.run, steps, testing::ProgramPool());
        run.evaluation = Evaluate(copy, true, testing::ProgramPool());
        // Taken after the evaluation, so that it holds what the whole sequence of prepare, run and
        // evaluate leaves.
        run.weights = copy.Weights;
        expected.push_back(run);
    }
    // Runs of equal length would tend to finish in the order they began, and the thread counts
    // below would then test little. At least four different lengths are required.
    std::set<std::int64_t> lengths;
    for (const RepeatedRun& run : expected) lengths.insert(run.result.recognitions);
    ASSERT_GT(lengths.size(), 3u) << "the seeds should give runs of different lengths";

    // 16 threads are more than the nine runs, so some of them find no run to take.
    for (const int threads : {1, 2, 3, 16}) {
        WorkerPool pool(threads);
        const RepeatedRunsResult result = RunRepeated(model, Options(), callbacks, pool);
        // An assert, because the loop below indexes result.runs by the expected size.
        ASSERT_EQ(result.runs.size(), expected.size()) << threads << " threads";
        EXPECT_FALSE(result.cancelled);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const RepeatedRun& got = result.runs[i];
            EXPECT_EQ(got.seed, expected[i].seed);
            EXPECT_EQ(got.result.recognitions, expected[i].result.recognitions);
            EXPECT_EQ(got.result.learnings, expected[i].result.learnings);
            EXPECT_EQ(got.result.stopped, expected[i].result.stopped);
            // Both evaluations are optional and are dereferenced just below, so an empty one has
            // to end the test here.
            ASSERT_TRUE(got.evaluation && expected[i].evaluation);
            EXPECT_EQ(got.evaluation->winningMean, expected[i].evaluation->winningMean);
            EXPECT_EQ(got.evaluation->runnerUpGapMin, expected[i].evaluation->runnerUpGapMin);
            EXPECT_EQ(0, std::memcmp(got.weights.data(), expected[i].weights.data(),
                                     4 * got.weights.size()))
                << "seed " << got.seed << ", " << threads << " threads";
        }
    }
}

TEST(RepeatedRuns, SummaryCountsTheRunsThatMetTheRuleAndTheMedian) {
    const AnnModel model = NoisyModel();
    RepeatedRunsOptions options = Options();
    options.keepWeights = false;
    WorkerPool pool(4);
    const RepeatedRunsResult full = RunRepeated(model, options, Redraw(), pool);
    std::vector<std::int64_t> recognitions;
    std::int32_t met = 0;
    for (const RepeatedRun& run : full.runs) {
        recognitions.push_back(run.result.recognitions);
        // A run whose stopped flag is false ended by its own rule, so it is the one counted.
        met += run.result.stopped ? 0 : 1;
        EXPECT_TRUE(run.weights.empty());
    }
    EXPECT_EQ(full.metRule, met);
    std::sort(recognitions.begin(), recognitions.end());
    EXPECT_EQ(full.medianRecognitions, double(recognitions[4]));  // 9 runs: the fifth

    // Under a cap of 7 steps no run meets its rule; an even count takes the mean of
    // the middle two, here both 7.
    options.maxSteps = 7;
    // Seeds 40 to 43.
    options.runs = 4;
    const RepeatedRunsResult capped = RunRepeated(model, options, Redraw(), pool);
    EXPECT_EQ(capped.metRule, 0);
    EXPECT_EQ(capped.medianRecognitions, 7.0);

    // An even count of runs of different lengths: the mean of the middle two.
    options.maxSteps.reset();
    // With the cap lifted the lengths differ again, so the two middle values need not be equal as
    // they were at 7.
    const RepeatedRunsResult four = RunRepeated(model, options, Redraw(), pool);
    ASSERT_EQ(four.runs.size(), 4u);
    std::vector<std::int64_t> lengths;
    for (const RepeatedRun& run : four.runs) lengths.push_back(run.result.recognitions);
    std::sort(lengths.begin(), lengths.end());
    // The sum is divided as a double: lengths of 10 and 13 in the middle give 11.5, where
    // whole-number division would give 11.
    EXPECT_EQ(four.medianRecognitions, double(lengths[1] + lengths[2]) / 2);
}

TEST(RepeatedRuns, TheErrorOfTheLowestSeedIsRethrown) {
    const AnnModel model = NoisyModel();
    RepeatedRunsCallbacks callbacks = Redraw();
    callbacks.prepare = [](AnnModel& copy, std::uint32_t seed) {
        // Both seeds lie within 40 to 48. With four threads seed 46 may fail before seed 43 does,
        // yet the error that comes out has to be that of 43.
        if (seed == 43 || seed == 46) throw ConversionError("seed " + std::to_string(seed));
        RandomSource random;
        random.Seed(seed);
        InitializeWeights(copy, random, 0.3f);
    };
    for (const int threads : {1, 4}) {
        try {
            WorkerPool pool(threads);
            RunRepeated(model, Options(), callbacks, pool);
            FAIL() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), "seed 43");
        }
        // Given one by one, the runs below the failing seed come out, and no other.
        std::vector<std::uint32_t> given;
        WorkerPool pool(threads);
        EXPECT_THROW(StreamRepeated(model, Options(), callbacks, pool,
                                    [&](RepeatedRun&& run) { given.push_back(run.seed); }),
                     ConversionError);
        // Other threads may have finished seeds 44 or 45 by then; those runs must be held back,
        // since seed 43 before them gave no result.
        EXPECT_EQ(given, (std::vector<std::uint32_t>{40, 41, 42})) << threads << " threads";
    }
}

// Each run is given on in seed order as soon as the runs before it are done; while a
// slow first run goes on, the other thread starts no more than its share of runs
// ahead of it, so that what is held stays bounded however many runs there are.
TEST(RepeatedRuns, RunsAreGivenInOrderAndAFewAheadAtMost) {
    const AnnModel model = NoisyModel();
    RepeatedRunsOptions options = Options();
    options.keepWeights = false;
    options.maxSteps = 20;
    // Three times what two threads may have started at once, so plenty of runs remain when the
    // limit stops the second thread.
    options.runs = 3 * 2 * kRunsAheadPerThread;
    RepeatedRunsCallbacks callbacks = Redraw();
    // Atomic because prepare is called from both threads of the pool.
    std::atomic<std::uint32_t> highest{0};
    std::uint32_t highestDuringTheFirst = 0;
    callbacks.prepare = [&](AnnModel& copy, std::uint32_t seed) {
        std::uint32_t seen = highest.load();
        // Keeps the highest seed seen. A failed exchange reloads seen, so the loop tries again or
        // gives up: with seed 43 over 41, another thread storing 44 first makes seen 44, and 44
        // stays.
        while (seen < seed && !highest.compare_exchange_weak(seen, seed)) {
        }
        if (seed == options.firstSeed) {
            // Until the other thread has stopped starting runs (or five seconds).
            std::uint32_t last = 0;
            // Waits at least ten rounds of 10 ms, so that the other thread has time to begin, then
            // ends once a round passes with no higher seed.
            for (int wait = 0; wait < 500 && (wait < 10 || highest.load() != last); ++wait) {
                last = highest.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            highestDuringTheFirst = highest.load();
        }
        // Takes the function from a new Redraw(), because callbacks.prepare is now this very
        // lambda and calling it would recurse.
        Redraw().prepare(copy, seed);
    };
    std::vector<std::uint32_t> given;
    WorkerPool pool(2);
    const RepeatedRunsSummary summary = StreamRepeated(
        model, options, callbacks, pool, [&](RepeatedRun&& run) { given.push_back(run.seed); });
    // The first run counts as one of those started. If kRunsAheadPerThread were 4, two threads
    // could start eight runs, seeds 40 to 47, and the difference would be 7.
    EXPECT_EQ(highestDuringTheFirst - options.firstSeed,
              std::uint32_t(2 * kRunsAheadPerThread - 1));
    ASSERT_EQ(given.size(), std::size_t(options.runs));
    for (std::size_t i = 0; i < given.size(); ++i) ASSERT_EQ(given[i], options.firstSeed + i);
    EXPECT_EQ(summary.runs, options.runs);
    EXPECT_FALSE(summary.cancelled);
}

TEST(RepeatedRuns, ACancelKeepsOnlyTheFinishedRuns) {
    const AnnModel model = NoisyModel();
    std::atomic<bool> cancel{false};
    RepeatedRunsCallbacks callbacks = Redraw();
    callbacks.cancel = &cancel;
    std::vector<std::int32_t> progress;
    callbacks.progress = [&](std::int32_t finished) {
        progress.push_back(finished);
        // Set from within the progress call for the second run, before a third has begun.
        if (finished == 2) cancel = true;
    };
    // One thread makes the count exact: no other run can be under way when the flag is set. With
    // more threads the number finished would depend on timing.
    WorkerPool one(1);
    const RepeatedRunsResult result = RunRepeated(model, Options(), callbacks, one);
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[1].seed, 41u);
    EXPECT_EQ(progress, (std::vector<std::int32_t>{1, 2}));
    // The caller's model is never touched.
    EXPECT_EQ(model.Weights, NoisyModel().Weights);
}

}  // namespace
}  // namespace formes
