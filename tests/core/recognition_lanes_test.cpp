#include "recognition_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "errors.h"
#include "fp_status.h"
#include "lane_check.h"
#include "model_sets.h"
#include "recognition.h"
#include "same_bits.h"

namespace formes {
namespace {

using testing::CompareLanes;
using testing::SameBits;

// Every kind of lanes this processor has, widest first.
std::vector<LaneKind> KindsHere() {
    std::vector<LaneKind> kinds;
    for (const LaneKind kind : {LaneKind::Avx512, LaneKind::Avx2}) {
        SetRecognitionLanes(kind);
        if (RecognitionLanes() == kind) kinds.push_back(kind);
    }
    SetRecognitionLanes(DefaultLaneKind());
    return kinds;
}

std::string Name(LaneKind kind) { return kind == LaneKind::Avx512 ? "AVX-512" : "AVX2"; }

// Weights and sums of every kind the arithmetic must meet: the plain draws, the
// clamp's ±1, zeros of both signs, denormals, mantissas divisible by 3, 5 and 17
// (whose products by a darkness are exact: D w / 255 a float sum of two), values
// at the edge of the normal range.
class Draws {
  public:
    explicit Draws(std::uint32_t seed) : random_(seed) {}

    std::uint32_t Below(std::uint32_t n) { return random_() % n; }

    float Weight() {
        switch (Below(12)) {
            case 0:
                return Below(2) ? 1.0f : -1.0f;
            case 1:
                return Below(2) ? 0.0f : -0.0f;
            case 2:
                return std::ldexp(float(int(Below(2000)) - 1000), -140);  // denormal
            case 3: {
                // A mantissa divisible by 3, 5, 15, 17 or 51.
                const std::uint32_t divisors[] = {3, 5, 15, 17, 51, 85};
                const std::uint32_t d = divisors[Below(6)];
                const std::uint32_t m = (0x800000u + Below(0x800000u)) / d * d;
                const float w = std::ldexp(float(m), -23 - int(Below(8)));
                return Below(2) ? w : -w;
            }
            case 4:
                return std::ldexp(Uniform(), -100);
            case 5:
                return Uniform() * 1e6f;
            default:
                return Uniform() * 0.1f;
        }
    }

    float Uniform() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random_); }

    std::uint8_t Grey(std::uint32_t style) {
        switch (style) {
            case 0:
                return std::uint8_t(Below(256));
            case 1:
                return Below(3) == 0 ? 0 : 255;  // strokes
            case 2: {
                // Darknesses that share factors with 255: 0, 85, 170, 51 ... 255.
                const std::uint8_t levels[] = {0, 255, 170, 85, 204, 153, 102, 51, 240, 0};
                return levels[Below(10)];
            }
            default:
                return std::uint8_t(Below(4) == 0 ? 255 : Below(256));
        }
    }

    // A starting sum: 0 or a plain value, now and then a denormal or a large one.
    float Start() {
        switch (Below(8)) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return std::ldexp(Uniform(), -130);
            case 3:
                return Uniform() * 1e30f;
            default:
                return Uniform() * 3;
        }
    }

  private:
    std::mt19937 random_;
};

// Random spans of 1 to 48 neurons over 1 to 300 pixels: the sums the lanes leave,
// carried on in extended precision where they stop, are the plain chains' sums bit
// for bit, and few steps go to the extended path.
TEST(RecognitionLanes, GiveThePlainSumsOverRandomSpans) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    for (const LaneKind kind : kinds) {
        Draws draws(11);
        std::int64_t steps = 0, extended = 0, again = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            const std::int32_t pixels = 1 + std::int32_t(draws.Below(trial % 10 == 0 ? 300 : 80));
            const std::int32_t count = 1 + std::int32_t(draws.Below(LaneGroupNeurons(kind)));
            const std::uint32_t style = draws.Below(4);
            std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels));
            for (auto& g : image) g = draws.Grey(style);
            const bool plainWeights = trial % 3 != 0;
            std::vector<std::vector<float>> weights(
                static_cast<std::size_t>(count),
                std::vector<float>(static_cast<std::size_t>(pixels)));
            std::vector<const float*> blocks;
            for (auto& block : weights) {
                for (float& w : block) w = plainWeights ? draws.Uniform() * 0.1f : draws.Weight();
                blocks.push_back(block.data());
            }
            std::vector<float> start(static_cast<std::size_t>(count));
            for (float& s : start) s = trial % 2 ? 0.0f : draws.Start();
            std::vector<std::uint16_t> listed;
            for (std::int32_t p = 0; p < pixels; ++p)
                if (image[std::size_t(p)] != 255) listed.push_back(std::uint16_t(p));
            const bool list = trial % 4 == 1;
            ClearFloatFaults();
            const testing::LaneComparison c =
                CompareLanes(kind, image.data(), blocks, pixels, start, list ? &listed : nullptr,
                             trial % 5 == 2);
            ASSERT_EQ(c.differing, 0) << Name(kind) << " trial " << trial;
            EXPECT_FALSE(FloatFaultRaised()) << Name(kind) << " trial " << trial;
            steps += std::int64_t(count) * (list ? std::int64_t(listed.size()) : pixels);
            extended += c.extended.lanes;
            again += c.extended.blockSteps;
        }
        // Ties and the denormal range are a small share even among these draws, and
        // so are the blocks summed again where a sum came near zero (these draws
        // mix weights a million times apart, which the double lanes' per-lane bound
        // of the products takes at the largest).
        EXPECT_LT(double(extended) / double(steps), 0.05) << Name(kind);
        EXPECT_LT(double(extended + again) / double(steps), 0.15) << Name(kind);
    }
}

// Sums laid on a tie: s + w exactly halfway between two floats on a black pixel
// (where the extended product is w nudged by about 2^-64 |w|, and the nudge decides
// when |w| reaches the tie's binade), exact cancellations to zero of both signs,
// sums through the denormal range, weights of ±1. The ties of normal sums are
// settled in the lanes themselves.
TEST(RecognitionLanes, GiveThePlainSumsOnTiesZerosAndDenormals) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    for (const LaneKind kind : kinds) {
        Draws draws(23);
        const std::int32_t count = LaneGroupNeurons(kind);
        for (int trial = 0; trial < 4000; ++trial) {
            // Two pixels: the first brings the sum to s, the second meets the tie.
            const std::uint8_t first = std::uint8_t(trial % 3 == 0 ? draws.Below(256) : 0);
            const int shape = trial % 5;  // 0: a zero, 1: ±1, else a tie
            const bool tiny = trial % 7 == 3;
            std::vector<std::uint8_t> image = {first, 0};
            std::vector<std::vector<float>> weights(static_cast<std::size_t>(count));
            std::vector<const float*> blocks;
            for (auto& block : weights) {
                float s = draws.Uniform() * (tiny ? 1e-37f : 4.0f);
                if (trial % 11 == 0) s = 1.0f;
                float w = draws.Below(2) ? 1.0f : -1.0f;
                if (shape == 0) {
                    w = -s;
                } else if (shape > 1) {
                    // A midpoint of s's binade (or a neighbouring one) minus s.
                    const int e = std::ilogb(s == 0 ? 1.0f : s);
                    const double gap = std::ldexp(1.0, e - 23 + int(draws.Below(3)) - 1);
                    const double midpoint =
                        (std::floor(double(s) / gap) + double(draws.Below(9)) - 4 + 0.5) * gap;
                    w = float(midpoint - double(s));
                }
                // The first pixel, black, carries exactly s into the sum from 0.
                block = {first == 0 ? s : draws.Weight(), w};
                blocks.push_back(block.data());
            }
            std::vector<float> start(static_cast<std::size_t>(count), 0.0f);
            ClearFloatFaults();
            const testing::LaneComparison c = CompareLanes(kind, image.data(), blocks, 2, start);
            ASSERT_EQ(c.differing, 0) << Name(kind) << " trial " << trial;
            EXPECT_FALSE(FloatFaultRaised()) << Name(kind) << " trial " << trial;
            // (A sum of 1 is a power of two, whose smaller half gap the proof takes.)
            if (shape > 1 && !tiny && first == 0 && trial % 11 != 0) {
                EXPECT_EQ(c.extended.lanes, 0) << Name(kind) << " trial " << trial;
            }
        }
    }
}

// A neuron's weights over `image` (pixel 0 black) that carry `s` into the sum at
// pixel 0 and then take the sum at each pixel to midpoint(sum) or the float nearest
// it: (midpoint - sum) 255 / D, rounded to float. The sum goes on as the extended
// step leaves it, and starts again from 1 where it leaves 0.25 .. 4.
template <typename Midpoint>
std::vector<float> WeightsToMidpoints(const std::vector<std::uint8_t>& image, float s,
                                      Midpoint midpoint) {
    std::vector<float> block = {s};
    for (std::size_t p = 1; p < image.size(); ++p) {
        const int darkness = 255 - image[p];
        block.push_back(float((midpoint(s) - double(s)) * 255 / darkness));
        s = testing::ExtendedChain(image.data(), block.data(), std::int32_t(p), std::int32_t(p) + 1,
                                   s, nullptr);
        if (!(std::fabs(s) > 0.25f && std::fabs(s) < 4.0f)) s = 1.0f + s * 0.0f;
    }
    return block;
}

// Long runs of black pixels where nearly every step lies on a tie (strokes over
// small sums do that): each weight takes the sum to a midpoint near it, in its
// binade or the ones beside, of either sign, some far enough for the weight's
// exponent to reach the tie's. Settled in the lanes, with a branch while ties are
// few and on every black pixel once they are many, both as the extended step.
TEST(RecognitionLanes, SettleRunsOfBlackTiesInTheLanes) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    for (const LaneKind kind : kinds) {
        Draws draws(41);
        for (int trial = 0; trial < 40; ++trial) {
            const std::int32_t count = 1 + std::int32_t(draws.Below(LaneGroupNeurons(kind)));
            const std::int32_t pixels = 64 + std::int32_t(draws.Below(200));
            const std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels), 0);
            std::vector<std::vector<float>> weights(static_cast<std::size_t>(count));
            std::vector<const float*> blocks;
            for (auto& block : weights) {
                block = WeightsToMidpoints(image, 0.5f + std::fabs(draws.Uniform()), [&](float s) {
                    const double gap =
                        std::ldexp(1.0, std::ilogb(s) - 23 + int(draws.Below(3)) - 1);
                    const double towards = draws.Below(4) == 0 ? -1.5 : 1.0;
                    return (std::floor(towards * double(s) / gap) + double(draws.Below(9)) - 4 +
                            0.5) *
                           gap;
                });
                blocks.push_back(block.data());
            }
            const std::vector<float> start(static_cast<std::size_t>(count), 0.0f);
            ClearFloatFaults();
            const testing::LaneComparison c =
                CompareLanes(kind, image.data(), blocks, pixels, start);
            ASSERT_EQ(c.differing, 0) << Name(kind) << " trial " << trial;
            EXPECT_FALSE(FloatFaultRaised()) << Name(kind) << " trial " << trial;
            if (kind == LaneKind::Avx512) {
                EXPECT_EQ(c.extended.lanes, 0) << "trial " << trial;
            }
        }
    }
}

// Runs of grey pixels where every step lies on a tie or within a few units of the
// 64 bits of one: each weight takes the sum a few float units on, to a midpoint of
// its binade or the ones beside, of either sign. Where the darkness is a divisor
// of 255 times a power of two the weight is exact (Q = M - s, an exact tie), else
// it is the nearest float (a near tie on either side). All settled in the double
// lanes, as the extended step.
TEST(RecognitionLanes, SettleRunsOfGreyTiesInTheLanes) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    // D = d 2^j with d dividing 255: D w / 255 = w / ((255 / d) 2^j).
    const std::uint8_t exactDarkness[] = {1,  2,   3,   5,   6,   10,  12,  15, 17,
                                          20, 30,  34,  48,  51,  60,  64,  68, 85,
                                          96, 102, 120, 128, 136, 170, 192, 204};
    for (const LaneKind kind : kinds) {
        Draws draws(43);
        std::int64_t steps = 0, extended = 0;
        for (int trial = 0; trial < 60; ++trial) {
            const std::int32_t count = 1 + std::int32_t(draws.Below(LaneGroupNeurons(kind)));
            const std::int32_t pixels = 64 + std::int32_t(draws.Below(200));
            std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels));
            for (auto& g : image)
                g = std::uint8_t(
                    255 - (draws.Below(4) ? exactDarkness[draws.Below(26)] : 1 + draws.Below(254)));
            image[0] = 0;
            std::vector<std::vector<float>> weights(static_cast<std::size_t>(count));
            std::vector<const float*> blocks;
            for (auto& block : weights) {
                const float s =
                    (draws.Below(2) ? 1.0f : -1.0f) * (0.5f + std::fabs(draws.Uniform()));
                block = WeightsToMidpoints(image, s, [&](float s) {
                    const double gap =
                        std::ldexp(1.0, std::ilogb(s) - 23 + int(draws.Below(3)) - 1);
                    return (std::floor(double(s) / gap) + double(draws.Below(17)) - 8 + 0.5) * gap;
                });
                blocks.push_back(block.data());
            }
            const std::vector<float> start(static_cast<std::size_t>(count), 0.0f);
            ClearFloatFaults();
            const testing::LaneComparison c =
                CompareLanes(kind, image.data(), blocks, pixels, start);
            ASSERT_EQ(c.differing, 0) << Name(kind) << " trial " << trial;
            EXPECT_FALSE(FloatFaultRaised()) << Name(kind) << " trial " << trial;
            steps += std::int64_t(count) * pixels;
            extended += c.extended.lanes + c.extended.blockSteps;
        }
        if (kind == LaneKind::Avx512)
            EXPECT_EQ(extended, 0);
        else
            EXPECT_GT(extended, steps / 10) << "the float lanes take ties in extended precision";
    }
}

// Infinite, NaN and huge weights stop the lanes before the block that holds them;
// the lanes themselves raise no fault.
TEST(RecognitionLanes, StopBeforeNonFiniteWeightsAndOverflow) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const LaneKind kind : kinds)
        for (const float odd : {kInf, -kInf, kNaN, FLT_MAX, 1e37f}) {
            const std::int32_t pixels = 300;
            std::vector<std::uint8_t> image(pixels, 40);
            std::vector<float> w(pixels, 0.05f);
            w[200] = odd;
            std::vector<const float*> blocks(3, w.data());
            std::vector<float> sums(3, 0.0f);
            ClearFloatFaults();
            const LaneStop stop =
                SumInLanes(kind, LaneSpan{image.data(), blocks.data(), 3, 0, pixels}, sums.data());
            EXPECT_FALSE(FloatFaultRaised()) << Name(kind) << " " << odd;
            EXPECT_LE(stop.pixel, 200) << Name(kind) << " " << odd;
            EXPECT_GT(stop.pixel, 0) << Name(kind) << " " << odd;
            const float plain =
                testing::ExtendedChain(image.data(), w.data(), 0, stop.pixel, 0.0f, nullptr);
            EXPECT_TRUE(SameBits(sums[0], plain)) << Name(kind) << " " << odd;
        }
}

// Whole recognitions on every path: outputs, winner, runner-up and the fault
// thrown are the extended path's, over random models of many sizes, with and
// without white pixels, and weights of every kind (infinities and NaNs included).
TEST(RecognitionLanes, RecognitionsGiveTheExtendedPathsResults) {
    const std::vector<LaneKind> kinds = KindsHere();
    if (kinds.empty()) GTEST_SKIP() << "no lanes on this processor";
    struct Size {
        std::int32_t classes, width, height;
    };
    const Size sizes[] = {{1, 1, 1},   {2, 7, 3},    {10, 8, 8},   {17, 9, 13},   {26, 28, 28},
                          {33, 5, 40}, {48, 16, 16}, {49, 12, 12}, {100, 10, 10}, {26, 160, 160}};
    Draws draws(5);
    const float kInf = std::numeric_limits<float>::infinity();
    for (const Size size : sizes)
        for (int variant = 0; variant < 6; ++variant) {
            AnnModel model = testing::RandomModel(size.classes, size.width, size.height, 3, 0.1f,
                                                  std::uint32_t(variant * 31 + size.classes));
            // White backgrounds: the listed pixels, in lanes (a third white) or not.
            if (variant % 2 == 1)
                for (auto& g : model.ShapeImages)
                    g = draws.Below(3) < (variant == 1 ? 1u : 2u) ? 255 : g;
            if (variant >= 2)
                for (float& w : model.Weights) w = draws.Weight();
            if (variant == 4) model.NeuronBlock(size.classes / 2)[0] = kInf;
            if (variant == 5) model.NeuronBlock(0)[model.PixelCount() - 1] = -kInf;
            for (std::int32_t i = 0; i < 3; ++i) {
                struct Result {
                    std::vector<float> outputs;
                    std::int32_t winner = -1, runnerUp = 7;
                    std::string fault;
                };
                // With the weights arranged beforehand (the double lanes), and with
                // an arrangement of other weights, which the recognition must not take.
                LaneWeights arranged, other;
                const auto run = [&](LaneKind kind, int arrangement) {
                    SetRecognitionLanes(kind);
                    if (arrangement == 1) arranged.Make(model);
                    if (arrangement == 2)
                        other.Make(testing::RandomModel(size.classes + 1, size.width, size.height,
                                                        1, 0.1f, 3));
                    Result r;
                    r.outputs.assign(std::size_t(size.classes), -2.0f);
                    try {
                        r.winner = RecognizeImage(model, model.Image(ListKind::Shapes, i),
                                                  r.outputs.data(), r.runnerUp,
                                                  WeightCheck::PerRecognition,
                                                  arrangement == 1   ? &arranged
                                                  : arrangement == 2 ? &other
                                                                     : nullptr);
                    } catch (const FloatError& e) {
                        r.fault = e.what();
                    }
                    return r;
                };
                const Result plain = run(LaneKind::None, 0);
                for (const LaneKind kind : kinds)
                    for (int arrangement = 0; arrangement < 3; ++arrangement) {
                        const Result lanes = run(kind, arrangement);
                        const std::string where =
                            Name(kind) + " " + std::to_string(size.classes) + "x" +
                            std::to_string(size.width) + "x" + std::to_string(size.height) +
                            " variant " + std::to_string(variant) + " shape " + std::to_string(i) +
                            " arrangement " + std::to_string(arrangement);
                        EXPECT_TRUE(SameBits(lanes.outputs, plain.outputs)) << where;
                        EXPECT_EQ(lanes.winner, plain.winner) << where;
                        EXPECT_EQ(lanes.runnerUp, plain.runnerUp) << where;
                        EXPECT_EQ(lanes.fault, plain.fault) << where;
                    }
            }
        }
    SetRecognitionLanes(DefaultLaneKind());
}

}  // namespace
}  // namespace formes
