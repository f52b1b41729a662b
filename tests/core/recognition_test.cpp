/*
 * Holds the recognition arithmetic to known or separately computed results, from a single sigmoid
 * up to whole recognitions. The sigmoid tests compare the extended result, the stored float and
 * the many-at-once version bit for bit. The recognition tests build a small model, set its
 * weights, run it on the shared pool and read outputs, winner and runner-up back from the model.
 * Fields are often preset to values the run could not produce, so that a field left alone can be
 * told from one written. The last test runs a copy of each random model through the reference
 * implementation and asks for the same bits.
 */
#include "recognition.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "errors.h"
#include "model_builders.h"
#include "program_pool.h"
#include "recognition_lanes.h"
#include "reference_model.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::kWhite;
using testing::MakeModel;
using testing::SetWeights;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The flags are sticky: once raised they stay up until cleared, so a caller must clear them before
// the code it watches. Underflow and inexact are left out, since ordinary rounding raises them.
bool FaultRaised() { return std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID) != 0; }

TEST(Sigmoid, KnownValuesAndTheExponentialsOverflow) {
    EXPECT_EQ(Sigmoid(0.0f), 0.5L);
    EXPECT_EQ(float(Sigmoid(20.0f)), 1.0f);       // from about 17.33 the float is 1
    EXPECT_EQ(float(Sigmoid(-110.0f)), 0.0f);     // from about -103.97 the float is 0
    EXPECT_EQ(float(Sigmoid(1.0f)), 0.7310586f);  // 1 / (1 + e^-1) = 0.73105857863...
    std::feclearexcept(FE_ALL_EXCEPT);
    // e^800 lies beyond a double: taken as infinity, exactly 0, no fault left.
    for (float x : {-709.79f, -800.0f, -FLT_MAX, -kInf}) {
        EXPECT_EQ(Sigmoid(x), 0.0L) << x;
        EXPECT_FALSE(FaultRaised()) << x;
    }
    // The logarithm of the largest double is about 709.783, so -709.79 above is just past the
    // limit and -709.7 just inside it: the result here is tiny but must not be cut to 0.
    EXPECT_GT(Sigmoid(-709.7f), 0.0L);
}

// The stored output takes a faster road than the extended sigmoid; it must give the
// float of the extended result for every sum. Every float in [-1, 1] step 2^-20, the
// whole range where outputs are neither 0 nor 1 at random, and the special values.
TEST(Sigmoid, StoredOutputIsTheExtendedResultRoundedToFloat) {
    std::vector<float> sums;
    for (std::int32_t i = -(1 << 20); i <= (1 << 20); ++i)
        sums.push_back(std::ldexp(float(i), -20));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wide(-120.0f, 30.0f);
    for (int i = 0; i < 3'000'000; ++i) sums.push_back(wide(random));
    // The pairs straddle the places where the result changes kind: 17.33 and 17.34 where the float
    // becomes 1, -103.97 and -103.98 where it becomes 0, -709.78 and -709.79 where the exponential
    // leaves the range of a double.
    for (float x : {0.0f, -0.0f, 17.33f, 17.34f, -103.97f, -103.98f, -709.78f, -709.79f, FLT_MAX,
                    -FLT_MAX, FLT_MIN, kInf, -kInf, std::numeric_limits<float>::denorm_min()})
        sums.push_back(x);
    // Differences are counted, so a failure prints one number and not millions of lines. Comparing
    // bits also tells 0 from -0, which == would not.
    std::size_t differences = 0;
    for (float x : sums)
        differences += std::bit_cast<std::uint32_t>(SigmoidOutput(x)) !=
                       std::bit_cast<std::uint32_t>(float(Sigmoid(x)));
    EXPECT_EQ(differences, 0u);
    EXPECT_TRUE(std::isnan(SigmoidOutput(std::numeric_limits<float>::quiet_NaN())));
    // The double lanes' estimates lie within 2^-47 of the sigmoid, the bound that
    // the window of 2^-44 around them needs with room to spare.
    if (RecognitionLanes() == LaneKind::Avx512) {
        std::vector<double> estimates(sums.size());
        SigmoidEstimatesAvx512(sums.data(), estimates.data(), std::int32_t(sums.size()));
        long double worst = 0;
        for (std::size_t i = 0; i < sums.size(); ++i) {
            if (std::isnan(estimates[i])) {
                // A NaN estimate is accepted only where -x is above 709, as for -709.79 or minus
                // infinity; at 17.34 it fails. The negated form also lets a NaN sum through, which
                // a plain > would not.
                EXPECT_FALSE(-double(sums[i]) <= 709.0) << sums[i];
                continue;
            }
            const long double exact = 1.0L / (1.0L + expl(-static_cast<long double>(sums[i])));
            // The error is relative, so tiny outputs are held as tightly as those near 1: at x =
            // -100 the sigmoid is about 3.7e-44 and the estimate may be off by 2^-47 of that.
            worst = std::max(worst, std::fabs(estimates[i] - exact) / exact);
        }
        EXPECT_LT(worst, 0x1p-47L);
    }
    // Side by side (in the double lanes where the processor has them), any count.
    sums.push_back(std::numeric_limits<float>::quiet_NaN());
    std::vector<float> outputs(sums.size());
    // An AVX-512 vector holds eight doubles, so 13 leaves five over and 1 does not fill a vector.
    for (const std::size_t count : {sums.size(), std::size_t(13), std::size_t(1)}) {
        SigmoidOutputs(sums.data(), outputs.data(), std::int32_t(count));
        std::size_t apart = 0;
        for (std::size_t i = 0; i < count; ++i)
            apart += std::bit_cast<std::uint32_t>(outputs[i]) !=
                     std::bit_cast<std::uint32_t>(SigmoidOutput(sums[i]));
        EXPECT_EQ(apart, 0u) << count;
    }
}

// One black pixel and a weight w per neuron: the sum is w rounded through
// ((255 w) / 255), so the outputs follow the weights' order.
struct SelectionCase {
    const char* name;
    std::vector<float> weights;
    // Put in the model before the run. It survives where no output rises above 0: three weights of
    // -200 leave 5 in place, and a model without classes leaves 3.
    std::int32_t earlierRunnerUp;
    std::int32_t winner;
    // An output equal to the winner's does not become runner-up: weights 0, 0.85, 0.85 give winner
    // 1 and runner-up 0, not 2. Winner and runner-up may be the same neuron, as with 0.85 twice,
    // where both are 0.
    std::int32_t runnerUp;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; otherwise a failing case is printed as raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name << ": weights " << ::testing::PrintToString(c.weights) << ", earlier runner-up "
        << c.earlierRunnerUp << " -> winner " << c.winner << ", runner-up " << c.runnerUp;
}

class RecognizeSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(RecognizeSelection, PicksWinnerAndRunnerUp) {
    const SelectionCase& c = GetParam();
    std::vector<testing::Pixels> classes(c.weights.size(), testing::Pixels{kBlack});
    AnnModel model = MakeModel(1, 1, classes);
    for (std::size_t k = 0; k < c.weights.size(); ++k)
        SetWeights(model, std::int32_t(k), {c.weights[k]});
    // No case expects 7, so a winner that was not written shows up, also in the case without
    // classes, which expects 0.
    model.Winner = 7;
    model.RunnerUp = c.earlierRunnerUp;
    // Without classes there is no class image 0 to recognise. That case goes through shape image 0
    // below, and the -1 is never compared.
    const std::int32_t returned =
        model.ClassCount > 0 ? Recognize(model, ListKind::Classes, 0, testing::ProgramPool()) : -1;
    if (model.ClassCount > 0)
        EXPECT_EQ(returned, c.winner);
    else
        Recognize(model, ListKind::Shapes, 0, testing::ProgramPool());
    EXPECT_EQ(model.Winner, c.winner);
    EXPECT_EQ(model.RunnerUp, c.runnerUp);
}

// 0.85 -> output 0.7006, 0 -> 0.5, 2.2 -> 0.9002, -0.85 -> 0.2994, -200 -> exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RecognizeSelection,
    ::testing::Values(SelectionCase{"AllOutputsHalf", {0, 0, 0}, 5, 0, 0},
                      SelectionCase{"OneClass", {0.85f}, 5, 0, 0},
                      SelectionCase{"EqualTopPair", {0.85f, 0.85f}, 5, 0, 0},
                      SelectionCase{"TieBehindLowerOutput", {0, 0.85f, 0.85f}, 5, 1, 0},
                      SelectionCase{"TieForSecond", {2.2f, 0, 0}, 5, 0, 1},
                      SelectionCase{"SecondAfterWinner", {-0.85f, 2.2f, 0}, 5, 1, 2},
                      SelectionCase{"ZerosNeverCompete", {-200, -200, 0}, 5, 2, 0},
                      SelectionCase{"TiesAtOneGoToLowestIndex", {0, 20, 20, 30}, 5, 1, 0},
                      SelectionCase{"AllZeroKeepsEarlierRunnerUp", {-200, -200, -200}, 5, 0, 5},
                      SelectionCase{"NoClassKeepsEarlierRunnerUp", {}, 3, 0, 3},
                      SelectionCase{"NaNNeverWins", {std::nanf(""), 0, 0.85f}, 5, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recognize, WhiteImageOrZeroWeightsGiveHalf) {
    AnnModel model = MakeModel(2, 2, {{kWhite, kWhite, kWhite, kWhite}, {kBlack, 0, 0, 0}});
    // White has darkness 0, so every product is 0 whatever the weight; the sum stays 0 and the
    // output is 1 / (1 + 1).
    SetWeights(model, 0, {0.3f, -0.9f, 1, 0.2f});
    EXPECT_EQ(Recognize(model, ListKind::Classes, 0, testing::ProgramPool()), 0);
    EXPECT_EQ(model.Output(0), 0.5f);
    EXPECT_EQ(model.Output(1), 0.5f);
    EXPECT_EQ(model.RunnerUp, 0);
}

// The darkness scales each weight: grey 102 gives (153 * w) / 255.
TEST(Recognize, HandSetWeightsGiveKnownOutputs) {
    AnnModel model = MakeModel(2, 1, {{102, kWhite}});
    // The weight of 5 lies on the white pixel and must add nothing; counted in full it would take
    // the sum from 0.6 to 5.6.
    SetWeights(model, 0, {1, 5});
    Recognize(model, ListKind::Classes, 0, testing::ProgramPool());
    EXPECT_EQ(model.Output(0), float(1 / (1 + std::exp(-0.6L))));  // sum 153/255 = 0.6
}

// A weight of 1 first, then 1023 weights of 1e-8: rounded to float after every
// pixel the sum stays 1; summed wider it would reach 1.00001.
TEST(Recognize, SumIsRoundedToFloatAfterEveryPixel) {
    AnnModel model = MakeModel(32, 32, {testing::Pixels(1024, kBlack)});
    std::vector<float> weights(1024, 1e-8f);
    // The 1 has to come first. Half a float step above 1 is about 6e-8, so each 1e-8 added to it
    // rounds away; added up first, the small weights would reach about 1e-5 and then shift the 1.
    weights[0] = 1;
    SetWeights(model, 0, weights);
    Recognize(model, ListKind::Classes, 0, testing::ProgramPool());
    EXPECT_EQ(model.Output(0), float(Sigmoid(1.0f)));
}

TEST(Recognize, VeryNegativeSumGivesZeroAndGoesOn) {
    AnnModel model = MakeModel(1, 1, {{kBlack}, {kBlack}});
    // e^800 is beyond a double, yet this must end as an output of 0 and not as a FloatError, so
    // that neuron 1 is still computed and wins with about 0.62.
    SetWeights(model, 0, {-800});
    SetWeights(model, 1, {0.5f});
    EXPECT_EQ(Recognize(model, ListKind::Classes, 0, testing::ProgramPool()), 1);
    EXPECT_EQ(model.Output(0), 0.0f);
}

struct FaultCase {
    const char* name;
    std::vector<float> faultyWeights;  // two black pixels
    // Compared character for character with what(), so a change of wording in the error must be
    // made here too.
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name << ": weights " << ::testing::PrintToString(c.faultyWeights) << " -> \""
        << c.message << '"';
}

class RecognizeFault : public ::testing::TestWithParam<FaultCase> {};

// Neuron 2 of 12 faults: neurons 0 and 1 keep their new outputs, the later ones
// their old ones, and Winner is not written.
TEST_P(RecognizeFault, ThrowsAfterTheEarlierNeurons) {
    const FaultCase& c = GetParam();
    AnnModel model =
        MakeModel(2, 1, std::vector<testing::Pixels>(12, testing::Pixels{kBlack, kBlack}));
    SetWeights(model, 2, c.faultyWeights);
    // Zero weights give 0.5, so 0.25 marks an output that was not stored. However many neurons are
    // summed together, those after the faulty one must look as if they had never been reached.
    for (std::int32_t k = 0; k < 12; ++k) model.Output(k) = 0.25f;
    model.Winner = 9;
    try {
        Recognize(model, ListKind::Classes, 0, testing::ProgramPool());
        FAIL() << "no fault";
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(model.Output(0), 0.5f);
    EXPECT_EQ(model.Output(1), 0.5f);
    for (std::int32_t k = 2; k < 12; ++k) EXPECT_EQ(model.Output(k), 0.25f) << k;
    EXPECT_EQ(model.Winner, 9);
}

// Both faults come at the second pixel: the first leaves FLT_MAX or infinity in the sum without a
// fault, then the addition overflows or has no defined value.
INSTANTIATE_TEST_SUITE_P(
    Faults, RecognizeFault,
    ::testing::Values(
        FaultCase{
            "SumOverflows", {FLT_MAX, FLT_MAX}, "dépassement de capacité en virgule flottante"},
        FaultCase{"InfinitiesCancel", {kInf, -kInf}, "opération en virgule flottante invalide"}),
    [](const auto& info) { return std::string(info.param.name); });

// Weights from the whole range the file can bring: small, at the clamps, far
// outside them, denormal, and NaN.
float ExtremeWeight(std::mt19937& engine) {
    // Kinds 0 to 4 are the odd weights, one draw in twenty each; the other fifteen fall to the
    // default, a plain weight between -1 and 1.
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_real_distribution<float> unit(-1, 1);
    switch (kind(engine)) {
        case 0:
            return 1;
        case 1:
            return -1;
        case 2:
            return unit(engine) * 300;
        case 3:
            // At most 1e-40 in size, below the smallest normal float of about 1.2e-38, hence
            // denormal or zero.
            return unit(engine) * 1e-40f;
        case 4:
            return std::nanf("");
        default:
            return unit(engine);
    }
}

TEST(Recognize, InterleavedNeuronsGiveTheBitsOfOneAtATime) {
    std::mt19937 engine(20240611);
    const std::pair<int, int> sizes[] = {{1, 1},  {1, 7},   {3, 1},    {8, 8},
                                         {13, 5}, {16, 16}, {160, 160}};
    for (const auto& [width, height] : sizes) {
        // Running through every count from 1 to 27 leaves each possible remainder for neurons
        // taken in groups of up to 27. The 160 x 160 size keeps only 1, 7, 13, 19 and 25.
        for (std::int32_t classes = 1; classes <= 27; ++classes) {
            if (width * height > 1000 && classes % 6 != 1) continue;  // keep the big size brief
            const std::size_t pixels = std::size_t(width) * height;
            AnnModel model = MakeModel(
                width, height,
                std::vector<testing::Pixels>(std::size_t(classes), testing::Pixels(pixels)));
            for (auto& g : model.ClassImages) g = std::uint8_t(engine());
            // One NaN weight makes its neuron's whole sum NaN. At one draw in twenty, only about
            // 4% of neurons with 64 pixels would escape, so NaN is kept to class counts divisible
            // by 5 and the other models compare real sums.
            const bool withNaN = classes % 5 == 0;
            for (std::int32_t k = 0; k < classes; ++k)
                for (std::size_t j = 0; j < pixels; ++j) {
                    float w = ExtremeWeight(engine);
                    if (!withNaN && std::isnan(w)) w = 0.5f;
                    model.NeuronBlock(k)[j] = w;
                }
            for (std::int32_t index = 0; index < std::min(classes, 3); ++index) {
                // Copied before either run, so both start from the same weights, images and
                // earlier outputs.
                AnnModel literal = model;
                // No neuron has index 99, so a runner-up that one side keeps and the other writes
                // gives a mismatch.
                model.RunnerUp = literal.RunnerUp = 99;
                Recognize(model, ListKind::Classes, index, testing::ProgramPool());
                reference::Recognize(literal, ListKind::Classes, index);
                ASSERT_EQ(model.Winner, literal.Winner) << width << "x" << height << " " << classes;
                ASSERT_EQ(model.RunnerUp, literal.RunnerUp)
                    << width << "x" << height << " " << classes;
                // Compared as bits because a NaN output is unequal to itself under ==, and the
                // models with NaN weights would fail even when both sides agree.
                for (std::int32_t k = 0; k < classes; ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(model.Output(k)),
                              std::bit_cast<std::uint32_t>(literal.Output(k)))
                        << width << "x" << height << " " << classes << " neuron " << k;
            }
        }
    }
}

}  // namespace
}  // namespace formes
