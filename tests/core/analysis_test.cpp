#include "analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model_builders.h"
#include "model_bytes.h"
#include "program_pool.h"
#include "recognition.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::kWhite;
using testing::MakeModel;
using testing::SetWeights;

// Two pixels, two classes: class 0 is dark on the left, class 1 on the right, and
// each neuron weighs its own side +1 and the other -1. Of the four shapes, s1 is
// dark on the left but expected in class 1, and s2 is white (both sums 0).
AnnModel TwoSides() {
    AnnModel model =
        MakeModel(2, 1, {{kBlack, kWhite}, {kWhite, kBlack}},
                  {{kBlack, kWhite}, {kBlack, kWhite}, {kWhite, kWhite}, {kWhite, kBlack}});
    SetWeights(model, 0, {1, -1});
    SetWeights(model, 1, {-1, 1});
    return model;
}

const float kHigh = float(Sigmoid(1.0f));  // a sum of +1: 0.7310586
const float kLow = float(Sigmoid(-1.0f));  // a sum of -1: 0.26894142

TEST(Analysis, VerdictsOfEveryEntryAndTheModelUntouched) {
    AnnModel model = TwoSides();
    model.Winner = 1;
    model.RunnerUp = 1;
    for (std::int32_t k = 0; k < 2; ++k) model.Output(k) = 0.125f;
    const auto before = testing::ModelBytes(model);
    const std::vector<EntryVerdict> entries = AnalyseEntries(model);
    EXPECT_EQ(testing::ModelBytes(model), before);

    ASSERT_EQ(entries.size(), 6u);
    const EntryVerdict& c0 = entries[0];
    EXPECT_EQ(c0.list, ListKind::Classes);
    EXPECT_EQ(c0.winner, 0);
    EXPECT_EQ(c0.runnerUp, 1);
    EXPECT_EQ(c0.winnerOutput, kHigh);
    EXPECT_EQ(c0.runnerUpOutput, kLow);
    EXPECT_EQ(c0.margin, double(kHigh) - double(kLow));
    EXPECT_TRUE(c0.right);

    const EntryVerdict& s1 = entries[3];
    EXPECT_EQ(s1.list, ListKind::Shapes);
    EXPECT_EQ(s1.index, 1);
    EXPECT_EQ(s1.expected, 1);
    EXPECT_EQ(s1.winner, 0);
    EXPECT_FALSE(s1.right);

    // Equal outputs of 0.5: the lowest index wins and nothing comes second, so the
    // runner-up is the winner, as Recognize leaves it.
    const EntryVerdict& s2 = entries[4];
    EXPECT_EQ(s2.winner, 0);
    EXPECT_EQ(s2.runnerUp, 0);
    EXPECT_EQ(s2.margin, 0.0);
    EXPECT_TRUE(s2.right);  // expected 2 mod 2 = 0

    // Every verdict is what Recognize itself would say from the same start.
    for (const EntryVerdict& entry : entries) {
        AnnModel recognized = model;
        EXPECT_EQ(Recognize(recognized, entry.list, entry.index, testing::ProgramPool()),
                  entry.winner);
        EXPECT_EQ(recognized.RunnerUp, entry.runnerUp);
    }
}

TEST(Analysis, RatesPerClassAndConfusion) {
    const std::vector<EntryVerdict> entries = AnalyseEntries(TwoSides());
    EXPECT_EQ(RateOf(entries, EntrySet::Classes).Rate(), 1.0);    // c0, c1
    EXPECT_EQ(RateOf(entries, EntrySet::Shapes).Rate(), 0.75);    // s1 wrong
    EXPECT_EQ(RateOf(entries, EntrySet::All).Rate(), 5.0 / 6.0);  // 5 of 6
    const std::vector<RecognitionRate> perClass = PerClassRates(entries, 2, EntrySet::All);
    EXPECT_EQ(perClass[0].entries, 3);  // c0, s0, s2
    EXPECT_EQ(perClass[0].right, 3);
    EXPECT_EQ(perClass[1].entries, 3);  // c1, s1, s3
    EXPECT_EQ(perClass[1].right, 2);
    EXPECT_EQ(PerClassRates(entries, 2, EntrySet::Classes)[1].right, 1);

    EXPECT_EQ(Confusion(entries, 2, EntrySet::All), (ConfusionMatrix{{3, 0}, {1, 2}}));
    EXPECT_EQ(Confusion(entries, 2, EntrySet::Classes), (ConfusionMatrix{{1, 0}, {0, 1}}));
    EXPECT_EQ(Confusion(entries, 2, EntrySet::Shapes), (ConfusionMatrix{{2, 0}, {1, 1}}));
    // The same division as the colours' and the cells' text: 1 of 3 is 1.0 / 3.0.
    EXPECT_EQ(RowShares({{3, 0}, {1, 2}, {0, 0}}),
              (std::vector<std::vector<double>>{{1.0, 0.0}, {1.0 / 3.0, 2.0 / 3.0}, {0.0, 0.0}}));
    EXPECT_EQ(EntriesInCell(entries, EntrySet::All, 1, 0), std::vector<std::size_t>{3});
    EXPECT_EQ(EntriesInCell(entries, EntrySet::All, 0, 0), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_TRUE(EntriesInCell(entries, EntrySet::Classes, 1, 0).empty());
}

TEST(Analysis, ClosestCallsComeFirstWrongOnesBeforeRightOnes) {
    std::vector<EntryVerdict> entries = AnalyseEntries(TwoSides());
    // s1 is wrong; s2's margin is 0; the others share one margin and keep list order.
    EXPECT_EQ(ClosestCallsFirst(entries), (std::vector<std::size_t>{3, 4, 0, 1, 2, 5}));
    entries[0].margin = std::nan("");
    EXPECT_EQ(ClosestCallsFirst(entries), (std::vector<std::size_t>{3, 4, 1, 2, 5, 0}));
}

// Every output exactly 0: no winner by comparison, and the runner-up stays where
// Recognize starts it, the model's RunnerUp (the winner when it names no class).
TEST(Analysis, AllZeroOutputsKeepTheModelsRunnerUp) {
    AnnModel model = MakeModel(1, 1, std::vector<testing::Pixels>(3, testing::Pixels{kBlack}));
    for (std::int32_t k = 0; k < 3; ++k) SetWeights(model, k, {-200});
    model.RunnerUp = 2;
    EXPECT_EQ(AnalyseEntry(model, ListKind::Classes, 1).runnerUp, 2);
    model.RunnerUp = 7;  // left from before a class removal
    const EntryVerdict entry = AnalyseEntry(model, ListKind::Classes, 1);
    EXPECT_EQ(entry.winner, 0);
    EXPECT_EQ(entry.runnerUp, 0);
    EXPECT_EQ(entry.margin, 0.0);
}

TEST(Analysis, NoClassNoVerdictAndEmptyRates) {
    AnnModel model = MakeModel(2, 1, {}, {{kBlack, kWhite}});
    EXPECT_TRUE(AnalyseEntries(model).empty());
    EXPECT_EQ(RateOf({}, EntrySet::All).Rate(), std::nullopt);
    EXPECT_TRUE(Confusion({}, 0, EntrySet::All).empty());
}

// Darkness 0.8 and 0.2; the winner weighs (0.5, -0.25), the runner-up (-0.5, 0.75).
TEST(Analysis, ContributionsAddUpToTheDifferenceOfTheSums) {
    AnnModel model = MakeModel(2, 1, {{51, 204}, {51, 204}});
    SetWeights(model, 0, {0.5f, -0.25f});
    SetWeights(model, 1, {-0.5f, 0.75f});
    const Contributions c = ContributionMap(model, model.Image(ListKind::Classes, 0), 0, 1);
    ASSERT_EQ(c.perPixel.size(), 2u);
    EXPECT_NEAR(c.perPixel[0], 0.8, 1e-15);    // 0.8 x (0.5 + 0.5)
    EXPECT_NEAR(c.perPixel[1], -0.2, 1e-15);   // 0.2 x (-0.25 - 0.75)
    EXPECT_NEAR(c.winnerSum, 0.35, 1e-15);     // 0.4 - 0.05
    EXPECT_NEAR(c.runnerUpSum, -0.25, 1e-15);  // -0.4 + 0.15
    EXPECT_NEAR(c.towardsWinner, 0.8, 1e-15);
    EXPECT_NEAR(c.towardsRunnerUp, -0.2, 1e-15);
    EXPECT_NEAR(c.largest, 0.8, 1e-15);
    EXPECT_NEAR(c.towardsWinner + c.towardsRunnerUp, c.winnerSum - c.runnerUpSum, 1e-15);
}

TEST(Analysis, LargestWeightMagnitudeIgnoresNaN) {
    AnnModel model = MakeModel(2, 1, {{0, 0}, {0, 0}});
    SetWeights(model, 0, {0.5f, std::nanf("")});
    SetWeights(model, 1, {-0.75f, 0.25f});
    model.Output(1) = 0.9f;  // an output is not a weight
    EXPECT_EQ(LargestWeightMagnitude(model), 0.75f);
}

struct StuckCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> classRight;  // (recognitions, right)
    std::int64_t classEntries;
    bool shapesRise;  // the shapes' right count rises at every reading
    bool shapesTakePart;
    bool stuck;
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class RunStuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(RunStuck, AfterManyPassesWithoutABetterRate) {
    const StuckCase& c = GetParam();
    std::vector<RunPoint> points;
    std::int64_t shapesRight = 0;
    for (const auto& [recognitions, right] : c.classRight) {
        RunPoint point;
        point.recognitions = recognitions;
        point.classes = {c.classEntries, right};
        point.shapes = {1000, c.shapesRise ? ++shapesRight : 0};
        points.push_back(point);
    }
    EXPECT_EQ(RunLooksStuck(points, c.shapesTakePart), c.stuck);
}

// 10 classes: 200 passes are 2,000 recognitions.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunStuck,
    ::testing::Values(
        StuckCase{"NoReading", {}, 10, false, false, false},
        StuckCase{"StillRising", {{100, 3}, {5000, 6}, {9000, 8}}, 10, false, false, false},
        StuckCase{"FlatSinceEarly", {{100, 7}, {5000, 7}, {10000, 6}}, 10, false, false, true},
        StuckCase{
            "FlatForTooShortAStretch", {{100, 3}, {1000, 7}, {2900, 7}}, 10, false, false, false},
        StuckCase{"FlatForLessThanHalfTheRun",
                  {{100, 3}, {6000, 7}, {10000, 7}},
                  10,
                  false,
                  false,
                  false},
        StuckCase{"ShapesRisingCount", {{100, 7}, {5000, 7}, {10000, 7}}, 10, true, true, false},
        StuckCase{"ShapesNotTakingPartDoNotCount",
                  {{100, 7}, {5000, 7}, {10000, 7}},
                  10,
                  true,
                  false,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace formes
