#include "learning.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "errors.h"
#include "evaluation.h"
#include "model_builders.h"
#include "program_pool.h"
#include "random_weights.h"
#include "recognition.h"
#include "reference_model.h"
#include "test_names.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::kWhite;
using testing::MakeModel;
using testing::PixelWeights;
using testing::SetWeights;

constexpr Continuity kOff{};
constexpr float kInf = std::numeric_limits<float>::infinity();

float StepSize(long double z) { return float(1 / (1 + std::exp(-z)) * 0.2L - 0.1L); }

// Shape [black, white, white] against the reference [white, white, black]: the
// three pixel cases of the rule side by side.
struct StepCase {
    const char* name;
    std::int32_t winner, runnerUp, expected;
    float winnerOutput, runnerUpOutput;
    float t;  // the step size the outputs give
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name << ": winner " << c.winner << " (" << c.winnerOutput << "), runner-up "
        << c.runnerUp << " (" << c.runnerUpOutput << "), expected " << c.expected << ", t " << c.t;
}

class LearnStepPixels : public ::testing::TestWithParam<StepCase> {};

TEST_P(LearnStepPixels, MoveBothNeuronsByDarknessAndContrast) {
    const StepCase& c = GetParam();
    AnnModel model = MakeModel(3, 1, {{kWhite, kWhite, kBlack}, {kWhite, kWhite, kBlack}},
                               {{kBlack, kWhite, kWhite}});
    model.Winner = c.winner;
    model.RunnerUp = c.runnerUp;
    model.Output(c.winner) = c.winnerOutput;
    model.Output(c.expected == c.winner ? c.runnerUp : c.expected) = c.runnerUpOutput;
    const std::int32_t strong = c.expected == c.winner ? c.winner : c.expected;
    const std::int32_t weak = c.expected == c.winner ? c.runnerUp : c.winner;
    LearnStep(model, ListKind::Shapes, 0, c.expected, kOff, testing::ProgramPool());
    const float t = c.t;
    // Black on white: t/3 + 3t and -(t + t/2); white on white: nothing; white on black: -3t and
    // +t/2.
    const std::vector<float> strongWeights = PixelWeights(model, strong);
    const std::vector<float> weakWeights = PixelWeights(model, weak);
    EXPECT_FLOAT_EQ(strongWeights[0], t / 3 + 3 * t);
    EXPECT_FLOAT_EQ(weakWeights[0], -(t + t / 2));
    EXPECT_EQ(strongWeights[1], 0.0f);
    EXPECT_EQ(weakWeights[1], 0.0f);
    EXPECT_FLOAT_EQ(strongWeights[2], -3 * t);
    EXPECT_FLOAT_EQ(weakWeights[2], t / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, LearnStepPixels,
    ::testing::Values(
        // Recognised, winner and runner-up equal: z = (1 - 0.01) * 25 = 24.75, t = 0.1f.
        StepCase{"RecognisedWithNoMargin", 0, 1, 0, 0.6f, 0.6f, 0.1f},
        // Misrecognised, expected equal to the winner: z = 0.01 * 25 = 0.25, t = 0.01243...
        StepCase{"MisrecognisedWithEqualOutputs", 1, 0, 0, 0.6f, 0.6f, StepSize(0.25L)},
        // Recognised with a margin of 1: z = -0.25, t is negative and pulls back.
        StepCase{"RecognisedWithFullMargin", 1, 0, 1, 1.0f, 0.0f, StepSize(-0.25L)},
        // A wrong winner far ahead: z = 0.91 * 25 = 22.75, t close to 0.1.
        StepCase{"MisrecognisedFarBehind", 0, 1, 1, 0.95f, 0.05f, StepSize(22.75L)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LearnStep, StepSizesAtTheEdges) {
    EXPECT_EQ(StepSize(24.75L), 0.1f);
    EXPECT_NEAR(StepSize(0.25L), 0.0124, 1e-4);
    EXPECT_NEAR(StepSize(-0.25L), -0.0124, 1e-4);
}

// The exact roundings of one pixel: each of the four updates is rounded to float.
TEST(LearnStep, RoundsEveryWeightUpdateToFloat) {
    AnnModel model = MakeModel(1, 1, {{200}, {30}}, {{90}});
    SetWeights(model, 0, {0.3f});
    SetWeights(model, 1, {-0.7f});
    model.Winner = 0;
    model.RunnerUp = 1;
    model.Output(0) = 0.8f;
    model.Output(1) = 0.3f;
    LearnStep(model, ListKind::Shapes, 0, 0, kOff, testing::ProgramPool());

    const long double z = (1.0f - ((static_cast<long double>(0.8f) - 0.3f) + 0.01)) * 25.0f;
    const float t = float(Sigmoid(float(z)) * 0.2L - 0.1);
    const long double d = (255 - 90) * (1.0L / 255);
    const long double c = (30 - 90) * (1.0L / 255);  // the reference is class 1's image
    const float strong = float(float(0.3f + d * t * (1.0L / 3)) + c * t * 3.0f);
    const float weak = float(float(-0.7f - d * t) - c * t * 0.5f);
    EXPECT_EQ(model.NeuronBlock(0)[0], strong);
    EXPECT_EQ(model.NeuronBlock(1)[0], weak);
}

TEST(LearnStep, LeavesOutputsWinnerAndRunnerUp) {
    AnnModel model = MakeModel(2, 2, {{0, 50, 100, 150}, {255, 200, 0, 10}});
    RandomSource random;
    random.Seed(4);
    InitializeWeights(model, random, 1);
    Recognize(model, ListKind::Classes, 1, testing::ProgramPool());
    const AnnModel before = model;
    LearnStep(model, ListKind::Classes, 1, 1, kOff, testing::ProgramPool());
    EXPECT_EQ(model.Winner, before.Winner);
    EXPECT_EQ(model.RunnerUp, before.RunnerUp);
    EXPECT_EQ(model.Output(0), before.Output(0));
    EXPECT_EQ(model.Output(1), before.Output(1));
}

// A single class is strengthened and weakened at once, against its own image:
// d t (1/3 - 1) + c t (3 - 0.5) per pixel.
TEST(LearnStep, SingleClassAppliesAllChangesToOneNeuron) {
    AnnModel model = MakeModel(2, 1, {{kWhite, kBlack}}, {{kBlack, kWhite}});
    model.Output(0) = 0.7f;
    LearnStep(model, ListKind::Shapes, 0, 0, kOff, testing::ProgramPool());
    const float t = 0.1f;  // margin 0: z = 24.75
    const std::vector<float> w = PixelWeights(model, 0);
    EXPECT_NEAR(w[0], t * (1.0f / 3 - 1) + t * (3 - 0.5f), 1e-6);  // d = 1, c = 1
    EXPECT_NEAR(w[1], -1 * t * (3 - 0.5f), 1e-6);                  // d = 0, c = -1
}

TEST(LearnStep, RunnerUpOutsideTheClassesCountsAsTheWinner) {
    AnnModel model = MakeModel(1, 2, {{kBlack, 90}, {kWhite, 10}});
    model.Output(0) = 0.6f;
    model.Output(1) = 0.2f;
    AnnModel stale = model;
    model.RunnerUp = 0;
    stale.RunnerUp = 7;  // left by a class removal
    LearnStep(model, ListKind::Classes, 0, 0, kOff, testing::ProgramPool());
    LearnStep(stale, ListKind::Classes, 0, 0, kOff, testing::ProgramPool());
    EXPECT_EQ(model.Weights, stale.Weights);
}

// Recognising, learning and recognising again widens the expected neuron's lead.
TEST(LearnStep, MovesTheMarginTheRightWay) {
    AnnModel model = MakeModel(
        3, 3, {{0, 255, 0, 255, 0, 255, 0, 255, 0}, {255, 0, 255, 0, 255, 0, 255, 0, 255}});
    RandomSource random;
    random.Seed(9);
    for (std::int32_t expected : {0, 1}) {
        InitializeWeights(model, random, 0.1f);
        Recognize(model, ListKind::Classes, expected, testing::ProgramPool());
        const float before = model.Output(expected) - model.Output(1 - expected);
        LearnStep(model, ListKind::Classes, expected, expected, kOff, testing::ProgramPool());
        Recognize(model, ListKind::Classes, expected, testing::ProgramPool());
        EXPECT_GT(model.Output(expected) - model.Output(1 - expected), before)
            << "class " << expected;
    }
}

TEST(LearnStep, ContinuityOfTwoOrMoreNeverChangesWeightsInRange) {
    AnnModel model = MakeModel(4, 3, {testing::Pixels(12, 40), testing::Pixels(12, 220)},
                               {testing::Pixels(12, 0)});
    RandomSource random;
    random.Seed(2);
    InitializeWeights(model, random, 1);
    Recognize(model, ListKind::Shapes, 0, testing::ProgramPool());
    AnnModel free = model;
    LearnStep(model, ListKind::Shapes, 0, 1, Continuity{true, 2.0f}, testing::ProgramPool());
    LearnStep(free, ListKind::Shapes, 0, 1, kOff, testing::ProgramPool());
    EXPECT_EQ(model.Weights, free.Weights);
}

// Limit 0: the first row is held against the second as it was, every later row
// against the row above as changed, so each column ends at its old second-row value.
TEST(LearnStep, ContinuityZeroFlattensEachColumnToItsSecondRow) {
    AnnModel model = MakeModel(3, 3, {testing::Pixels(9, 0), testing::Pixels(9, 128)},
                               {{0, 30, 60, 90, 120, 150, 180, 210, 255}});
    RandomSource random;
    random.Seed(8);
    InitializeWeights(model, random, 1);
    Recognize(model, ListKind::Shapes, 0, testing::ProgramPool());
    const AnnModel before = model;
    LearnStep(model, ListKind::Shapes, 0, 1 - model.Winner, Continuity{true, 0.0f},
              testing::ProgramPool());
    for (std::int32_t k = 0; k < 2; ++k)
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(model.NeuronBlock(k)[y * 3 + x], before.NeuronBlock(k)[3 + x])
                    << k << " " << x << "," << y;
}

struct ConstrainCase {
    const char* name;
    std::int32_t width, height, column, row;
    std::vector<float> weights;  // the neuron's pixel weights before
    Continuity continuity;
    float expected;  // the weight at (column, row) after
};

void PrintTo(const ConstrainCase& c, std::ostream* os) {
    *os << c.name << ": " << c.width << " x " << c.height << ", (" << c.column << ", " << c.row
        << ") of " << ::testing::PrintToString(c.weights) << ", continuity "
        << (c.continuity.enabled ? std::to_string(c.continuity.limit) : "off") << " -> "
        << c.expected;
}

class ConstrainWeightCases : public ::testing::TestWithParam<ConstrainCase> {};

TEST_P(ConstrainWeightCases, ClampsThenHoldsToTheNeighbour) {
    const ConstrainCase& c = GetParam();
    AnnModel model =
        MakeModel(c.width, c.height, {testing::Pixels(std::size_t(c.width * c.height))});
    SetWeights(model, 0, c.weights);
    ConstrainWeight(model, 0, c.column, c.row, c.continuity);
    const float got = model.NeuronBlock(0)[c.row * c.width + c.column];
    EXPECT_EQ(got, c.expected);
}

constexpr Continuity kHalf{true, 0.5f};

INSTANTIATE_TEST_SUITE_P(
    Rules, ConstrainWeightCases,
    ::testing::Values(
        ConstrainCase{"ClampAbove", 1, 1, 0, 0, {1.7f}, kOff, 1},
        ConstrainCase{"ClampBelow", 1, 1, 0, 0, {-1.2f}, kOff, -1},
        ConstrainCase{"NaNBecomesMinusOne", 1, 1, 0, 0, {std::nanf("")}, kOff, -1},
        ConstrainCase{"OffLeavesFarFromNeighbour", 1, 2, 0, 1, {-1, 1}, kOff, 1},
        ConstrainCase{"HeldToTheRowAbove", 1, 2, 0, 1, {-0.5f, 0.8f}, kHalf, 0},
        ConstrainCase{"HeldFromBelowTheRowAbove", 1, 2, 0, 1, {0.75f, -0.3f}, kHalf, 0.25f},
        ConstrainCase{"WithinTheLimitStays", 1, 2, 0, 1, {0.2f, 0.6f}, kHalf, 0.6f},
        ConstrainCase{"ClampFirstThenHold", 1, 2, 0, 1, {0.1f, 3.0f}, kHalf, 0.6f},
        ConstrainCase{"FirstRowHeldToTheSecond", 2, 2, 1, 0, {0, 0.9f, 0, -0.2f}, kHalf, 0.3f},
        ConstrainCase{"SingleRowFirstColumnHeldToTheRight", 3, 1, 0, 0, {0.9f, 0, 0}, kHalf, 0.5f},
        ConstrainCase{"SingleRowLastColumnHeldToTheLeft", 3, 1, 2, 0, {0, 0, 0.9f}, kHalf, 0.5f},
        ConstrainCase{"SingleRowInnerColumnFree", 3, 1, 1, 0, {-1, 0.9f, -1}, kHalf, 0.9f},
        ConstrainCase{"OnePixelFree", 1, 1, 0, 0, {0.9f}, Continuity{true, 0}, 0.9f},
        // A negative limit always rewrites: to n + L below, to n - L otherwise.
        ConstrainCase{
            "NegativeLimitNeighbourBelow", 1, 2, 0, 1, {0, 0.1f}, Continuity{true, -0.2f}, -0.2f},
        ConstrainCase{
            "NegativeLimitNeighbourAbove", 1, 2, 0, 1, {0.5f, 0.1f}, Continuity{true, -0.2f}, 0.7f},
        // A loaded neighbour outside [-1, 1] carries the weight outside too.
        ConstrainCase{"NeighbourOutsideCarriesTheWeight", 1, 2, 0, 1, {3, 0.5f}, kHalf, 2.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConstrainWeight, FaultsThrowAndKeepTheClampedWeight) {
    struct Case {
        float neighbour;
        float limit;
        const char* message;
    };
    for (const Case& c : {Case{-FLT_MAX, -FLT_MAX, "dépassement de capacité en virgule flottante"},
                          Case{kInf, kInf, "opération en virgule flottante invalide"}}) {
        AnnModel model = MakeModel(1, 2, {testing::Pixels(2)});
        SetWeights(model, 0, {c.neighbour, 5});
        try {
            ConstrainWeight(model, 0, 0, 1, Continuity{true, c.limit});
            ADD_FAILURE() << "no fault for " << c.message;
        } catch (const FloatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(model.NeuronBlock(0)[1], 1.0f);
    }
}

}  // namespace
}  // namespace formes

namespace formes {
namespace {

// The first row is held against the second as it was: a loaded infinity there and
// an infinite limit make inf - inf at pixel (1, 0) of S. Pixel (0, 0) is done for
// both neurons, S's weight at (1, 0) has its two changes, D's has none.
TEST(LearnStep, AFaultStopsAtTheChangeThatRaisedIt) {
    AnnModel model =
        testing::MakeModel(2, 2, {testing::Pixels(4, kWhite), testing::Pixels(4, kWhite)},
                           {testing::Pixels(4, kBlack)});
    testing::SetWeights(model, 0, {0, 0, 0, kInf});
    model.Winner = 1;
    model.RunnerUp = 0;
    try {
        LearnStep(model, ListKind::Shapes, 0, 0, Continuity{true, kInf}, testing::ProgramPool());
        FAIL() << "no fault";
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), "opération en virgule flottante invalide");
    }
    const std::vector<float> strong = testing::PixelWeights(model, 0);
    const std::vector<float> weak = testing::PixelWeights(model, 1);
    EXPECT_GT(strong[0], 0.0f);
    EXPECT_LT(weak[0], 0.0f);
    EXPECT_EQ(strong[1], strong[0]);  // the same two changes, no constraint yet
    EXPECT_EQ(weak[1], 0.0f);
    EXPECT_EQ(strong[3], kInf);
    EXPECT_EQ(weak[2], 0.0f);
}

}  // namespace
}  // namespace formes

namespace formes {
namespace {

struct EquivalenceCase {
    std::int32_t width, height, classes;
    Continuity continuity;
};

std::string EquivalenceName(const EquivalenceCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
           std::to_string(c.classes) + "Classes_" +
           (c.continuity.enabled ? "Continuity" + testing::NameFromNumber(c.continuity.limit)
                                 : "NoContinuity");
}

void PrintTo(const EquivalenceCase& c, std::ostream* os) { *os << EquivalenceName(c); }

class LearnStepEquivalence : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(LearnStepEquivalence, GivesTheBitsOfThePlainStep) {
    const EquivalenceCase c = GetParam();
    std::mt19937 random(std::uint32_t(c.width * 1000 + c.height * 10 + c.classes));
    std::vector<testing::Pixels> images(std::size_t(c.classes),
                                        testing::Pixels(std::size_t(c.width * c.height)));
    for (auto& image : images)
        for (auto& pixel : image)
            pixel = std::uint8_t(random() % 4 == 0 ? random() : (random() % 2) * 255);
    AnnModel model = MakeModel(c.width, c.height, images, {images[0]});
    std::uniform_real_distribution<float> weight(-1.3f, 1.3f);
    for (float& w : model.Weights) w = weight(random);
    // A few weights as a loaded file may bring them (an infinity would make the
    // recognition of a white pixel fault).
    model.Weights[3] = 3.5f;
    model.Weights[5] = -2.5f;
    model.Weights[7] = std::numeric_limits<float>::quiet_NaN();

    for (std::int32_t round = 0; round < 6; ++round) {
        const ListKind list = round % 2 ? ListKind::Shapes : ListKind::Classes;
        const std::int32_t index = list == ListKind::Shapes ? 0 : round % c.classes;
        Recognize(model, list, index, testing::ProgramPool());
        const std::int32_t expected = round % 3 == 0 ? model.Winner : (index + round) % c.classes;
        AnnModel plain = model;
        LearnStep(model, list, index, expected, c.continuity, testing::ProgramPool());
        reference::LearnStep(plain, list, index, expected, c.continuity);
        ASSERT_EQ(0, std::memcmp(model.Weights.data(), plain.Weights.data(),
                                 model.Weights.size() * sizeof(float)))
            << "round " << round;
    }
}

// A NaN weight (a loaded file can hold one) makes its neuron's output NaN: it never
// wins, learning towards it and evaluating go on without a fault.
TEST(LearnStep, NaNWeightsAreQuietThroughRecognitionLearningAndEvaluation) {
    const testing::Pixels black(4, kBlack);
    AnnModel model = MakeModel(2, 2, {black, black});
    SetWeights(model, 0, {0.1f, 0.1f, 0.1f, 0.1f});
    SetWeights(model, 1, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0});
    EXPECT_EQ(Recognize(model, ListKind::Classes, 1, testing::ProgramPool()), 0);
    EXPECT_TRUE(std::isnan(model.Output(1)));
    EXPECT_NO_THROW(LearnStep(model, ListKind::Classes, 1, 1, kOff, testing::ProgramPool()));
    // t is NaN: every changed weight is NaN before its clamp, which makes it -1.
    EXPECT_EQ(PixelWeights(model, 1), std::vector<float>(4, -1.0f));
    EXPECT_NO_THROW(Evaluate(model, false, testing::ProgramPool()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LearnStepEquivalence,
                         ::testing::Values(EquivalenceCase{8, 8, 3, kOff},
                                           EquivalenceCase{8, 8, 3, Continuity{true, 0.3f}},
                                           EquivalenceCase{40, 30, 4, kOff},
                                           EquivalenceCase{40, 30, 4, Continuity{true, 0.5f}},
                                           EquivalenceCase{40, 30, 4, Continuity{true, -0.1f}},
                                           EquivalenceCase{40, 30, 1, kOff},
                                           EquivalenceCase{160, 160, 2, Continuity{true, 0.0f}},
                                           EquivalenceCase{1024, 1, 2, kOff},
                                           EquivalenceCase{160, 7, 1, Continuity{true, 0.2f}}),
                         [](const auto& info) { return EquivalenceName(info.param); });

}  // namespace
}  // namespace formes
