#include "run_replay.h"

#include <gtest/gtest.h>

#include <ostream>

#include "model_builders.h"
#include "program_pool.h"

namespace formes {
namespace {

using testing::ThreeBars;

RunPoint Reading(const AnnModel& model, std::int64_t recognitions, std::int64_t learnings) {
    const std::vector<EntryVerdict> entries = AnalyseEntries(model);
    return {recognitions, learnings, RateOf(entries, EntrySet::Classes),
            RateOf(entries, EntrySet::Shapes)};
}

bool Same(const RunPoint& a, const RunPoint& b) {
    return a.recognitions == b.recognitions && a.learnings == b.learnings &&
           a.classes.entries == b.classes.entries && a.classes.right == b.classes.right &&
           a.shapes.entries == b.shapes.entries && a.shapes.right == b.shapes.right;
}

std::string Text(const std::vector<RunPoint>& points) {
    std::string text;
    for (const RunPoint& p : points)
        text += "(" + std::to_string(p.recognitions) + " " + std::to_string(p.learnings) + " " +
                std::to_string(p.classes.right) + "/" + std::to_string(p.classes.entries) + " " +
                std::to_string(p.shapes.right) + "/" + std::to_string(p.shapes.entries) + ") ";
    return text;
}

// A continuity that changes from one learning step to the next, as a field edited
// during the run would.
Continuity ContinuityOfStep(std::int64_t learning) {
    return {learning % 3 == 0, 0.2f + 0.1f * float(learning % 4)};
}

// A run as the window makes it, read after every one of its learning steps (what
// the replay must give back), and the record it leaves.
struct ObservedRun {
    AnnModel start;
    AnnModel end;
    RunRecord record;
    std::vector<RunPoint> points;
};

ObservedRun Observe(AnnModel model, const AutoLearningOptions& options, std::int64_t stopAt) {
    ObservedRun run{model, {}, {}, {Reading(model, 0, 0)}};
    run.record.options = options;
    std::int64_t learnings = 0;
    std::int64_t read = 0;
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [&](std::int64_t step) {
        if (learnings > read) run.points.push_back(Reading(model, step - 1, read = learnings));
        return step >= stopAt;
    };
    callbacks.continuity = [&] {
        const Continuity continuity = ContinuityOfStep(++learnings);
        run.record.continuities.push_back(continuity);
        return continuity;
    };
    const AutoLearningResult result =
        RunAutoLearning(model, options, callbacks, testing::ProgramPool());
    run.record.recognitions = result.recognitions;
    run.record.learnings = result.learnings;
    const RunPoint last = Reading(model, result.recognitions, result.learnings);
    if (run.points.back().recognitions == last.recognitions)
        run.points.back() = last;
    else
        run.points.push_back(last);
    run.end = model;
    return run;
}

struct ReplayCase {
    const char* name;
    PresentationOrder order;
    StopRule rule;
    bool includeShapes;
    std::int64_t stopAt;  // the step a stop was handled at; large: the rule ends the run
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class ReplayedRun : public ::testing::TestWithParam<ReplayCase> {};

// The replay gives the points of a run read after every learning step, bit for bit
// the same weights, for either order and rule, a stopped run and a step's own
// continuity; on a pool of one thread as on the program's.
TEST_P(ReplayedRun, GivesThePointsOfEveryLearningStep) {
    const ReplayCase& c = GetParam();
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AutoLearningOptions options;
        options.order = c.order;
        options.stopRule = c.rule;
        options.includeShapes = c.includeShapes;
        const ObservedRun run = Observe(ThreeBars(seed), options, c.stopAt);
        ASSERT_GT(run.record.learnings, 0);
        ASSERT_TRUE(WorthReplaying(run.start, run.record));
        WorkerPool alone(1);
        for (WorkerPool* pool : {&alone, &testing::ProgramPool()}) {
            const std::optional<std::vector<RunPoint>> replayed =
                ReplayRunPoints(run.start, run.record, run.end, *pool);
            ASSERT_TRUE(replayed.has_value());
            ASSERT_EQ(replayed->size(), run.points.size()) << Text(*replayed);
            // The start, then each learning step (the last one's is the end's).
            EXPECT_GE(replayed->size(), std::size_t(run.record.learnings) + 1);
            for (std::size_t i = 0; i < run.points.size(); ++i)
                EXPECT_TRUE(Same((*replayed)[i], run.points[i]))
                    << "point " << i << ": " << Text(*replayed) << "\nexpected "
                    << Text(run.points);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReplayedRun,
    ::testing::Values(ReplayCase{"SequentialCorrect", PresentationOrder::Sequential,
                                 StopRule::Correct, false, 1 << 20},
                      ReplayCase{"SequentialMarginWithShapes", PresentationOrder::Sequential,
                                 StopRule::Margin, true, 1 << 20},
                      ReplayCase{"RestartCorrectWithShapes", PresentationOrder::RestartAfterFailure,
                                 StopRule::Correct, true, 1 << 20},
                      ReplayCase{"RestartMargin", PresentationOrder::RestartAfterFailure,
                                 StopRule::Margin, false, 1 << 20},
                      ReplayCase{"StoppedAtTheFourthStep", PresentationOrder::Sequential,
                                 StopRule::Margin, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A replay that cannot be the run's gives nothing rather than other points.
TEST(ReplayRunPoints, NothingWhenTheWeightsOrTheRecordAreNotTheRunsOwn) {
    AutoLearningOptions options;
    options.includeShapes = true;
    options.stopRule = StopRule::Margin;
    const ObservedRun run = Observe(ThreeBars(2), options, 1 << 20);
    ASSERT_GT(run.record.learnings, 1);
    WorkerPool alone(1);

    // A manual learning step beside the run: the weights it ended with are others.
    AnnModel changed = run.end;
    changed.NeuronBlock(1)[4] += 0.25f;
    EXPECT_FALSE(ReplayRunPoints(run.start, run.record, changed, alone));

    // The weights it started from were not these.
    EXPECT_FALSE(ReplayRunPoints(ThreeBars(7), run.record, run.end, alone));

    // A continuity missing, or the counts not the run's.
    RunRecord shorter = run.record;
    shorter.continuities.pop_back();
    EXPECT_FALSE(ReplayRunPoints(run.start, shorter, run.end, alone));
    RunRecord longer = run.record;
    longer.recognitions += 1;
    EXPECT_FALSE(ReplayRunPoints(run.start, longer, run.end, alone));

    // The Outputs beside the weights are whatever the latest recognition left: they
    // do not count.
    AnnModel evaluated = run.end;
    evaluated.NeuronBlock(0)[evaluated.PixelCount()] = 0.125f;
    EXPECT_TRUE(ReplayRunPoints(run.start, run.record, evaluated, alone));
}

TEST(WorthReplaying, ShortRunsOnly) {
    const AnnModel model = ThreeBars(1);
    RunRecord run;
    run.recognitions = 100;
    run.learnings = 40;
    run.continuities.resize(40);
    EXPECT_TRUE(WorthReplaying(model, run));
    // More learning steps than points worth reading one by one.
    run.learnings = kMostReplayedLearnings + 1;
    run.continuities.resize(std::size_t(run.learnings));
    run.recognitions = run.learnings;
    EXPECT_FALSE(WorthReplaying(model, run));
    // Few steps on a large model: 26 classes and 2,000 shapes of 160 x 160.
    AnnModel large;
    large.ShapeWidth = large.ShapeHeight = 160;
    large.ClassCount = 26;
    large.ShapeCount = 2000;
    run.learnings = 200;
    run.continuities.resize(200);
    run.recognitions = 5000;
    EXPECT_FALSE(WorthReplaying(large, run));
    // A record without a continuity for each learning step cannot be replayed.
    run = RunRecord{};
    run.recognitions = 10;
    run.learnings = 2;
    EXPECT_FALSE(WorthReplaying(model, run));
}

}  // namespace
}  // namespace formes
