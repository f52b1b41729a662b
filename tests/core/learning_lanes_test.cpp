/*
 * Compares the weight changes made by LearnInLanes, four pixels at a time, with the same changes
 * made one pixel at a time in PlainPixel. Each trial builds a random two-row model, runs the lanes
 * over row 1 of one copy and the plain rule over the other, then compares the weights bit by bit.
 * A group the lanes decline must be untouched, and is then finished by PlainPixel so that the
 * whole row can be compared.
 */
#include "learning_lanes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "fp_status.h"
#include "model_builders.h"
#include "reference_model.h"

namespace formes {
namespace {

constexpr std::int32_t kWidth = 64;

// The plain changes of pixel (x, 1): the rule as the reference model words it.
void PlainPixel(AnnModel& model, std::int32_t strong, std::int32_t weak, std::int32_t x, float t,
                Continuity continuity) {
    // Row 1 starts at kWidth in a neuron's block and in an image, and a class image takes 2 *
    // kWidth pixels.
    const std::int32_t j = kWidth + x;
    const std::int32_t p = model.ShapeImages[std::size_t(j)];
    const std::int32_t r = model.ClassImages[std::size_t(weak * 2 * kWidth + j)];
    const long double d = (255 - p) * (1.0L / 255);
    const long double c = (r - p) * (1.0L / 255);
    float& ws = model.NeuronBlock(strong)[j];
    // Each change is stored as a float before the next one, so both roundings count. Merging the
    // two lines could change the last bit.
    ws = static_cast<float>(ws + d * t * (1.0L / 3));
    ws = static_cast<float>(ws + c * t * 3.0f);
    // The strong neuron is constrained before the weak one changes. When both are the same neuron,
    // the weak changes start from this constrained weight, so the order matters.
    reference::ConstrainWeight(model, strong, x, 1, continuity);
    float& wd = model.NeuronBlock(weak)[j];
    wd = static_cast<float>(wd - d * t);
    wd = static_cast<float>(wd - c * t * 0.5f);
    reference::ConstrainWeight(model, weak, x, 1, continuity);
}

// Rows of weights of every kind (from a file: beyond [-1, 1], denormal, infinite,
// quiet NaN), step sizes from both ends and limits of every sign: where the lanes
// raise no fault flag, the groups they change have the plain changes' bits, the
// groups they leave are unchanged, and they leave few.
TEST(LearnInLanes, ProveTheExtendedBitsOrLeaveTheGroup) {
    if (!HasLanes()) GTEST_SKIP() << "no AVX2: the step goes without lanes";
    std::mt19937 random(7);
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The first nine values are finite and the last three are not. The draw below uses all twelve
    // only in every fourth trial.
    const float odd[] = {1, -1, 0, -0.0f, 1e-40f, -1e-40f, 3.5f, -2.5f, FLT_MIN, kInf, -kInf, kNaN};
    const float steps[] = {0.1f, -0.0124f, 1e-30f, 0.0f, -0.0f, 0.0124f};
    const float limits[] = {0.5f, 0.0f, -0.1f, 2.0f, 1e-30f, kInf};
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    std::int32_t compared = 0, groups = 0, left = 0;
    for (std::int32_t trial = 0; trial < 3000; ++trial) {
        testing::Pixels classes[2] = {testing::Pixels(2 * kWidth), testing::Pixels(2 * kWidth)};
        testing::Pixels shape(2 * kWidth);
        for (testing::Pixels* image : {&classes[0], &classes[1], &shape})
            for (auto& pixel : *image)
                pixel = std::uint8_t(random() % 3 == 0 ? random() : (random() % 2) * 255);
        AnnModel model = testing::MakeModel(kWidth, 2, {classes[0], classes[1]}, {shape});
        for (float& w : model.Weights)
            w = random() % 8 == 0 ? odd[random() % (trial % 4 == 0 ? 12 : 9)] : uniform(random);
        const float t = trial % 3 == 0 ? steps[random() % 6] : uniform(random) / 15;
        const Continuity continuity{trial % 2 == 1, limits[random() % 6]};
        const std::int32_t strong = 0;
        const std::int32_t weak = trial % 5 == 0 ? 0 : 1;  // one neuron, or two

        AnnModel lanes = model;
        LaneRow row{lanes.ShapeImages.data(),  lanes.ClassImages.data() + weak * 2 * kWidth,
                    lanes.NeuronBlock(strong), lanes.NeuronBlock(weak),
                    continuity.enabled,        -kWidth,
                    continuity.limit};
        SetLaneFactors(row, t);
        // The flags are sticky, so any left from earlier work would be taken for a fault of the
        // lanes.
        ClearFloatFaults();
        bool faulted = false;
        for (std::int32_t x = 0; x < kWidth; x += 4) {
            const std::vector<float> before = lanes.Weights;
            // A returned index equal to the group's start means that the lanes have left the
            // group.
            const std::int32_t end = LearnInLanes(row, kWidth + x, kWidth + x + 4);
            faulted = faulted || FloatFaultRaised();
            const bool finite = trial % 4 != 0;  // infinities are never proven
            groups += finite;
            if (end == kWidth + x) {
                left += finite;
                ASSERT_EQ(0, std::memcmp(before.data(), lanes.Weights.data(),
                                         before.size() * sizeof(float)))
                    << "trial " << trial << ", group " << x;
                for (std::int32_t i = x; i < x + 4; ++i)
                    PlainPixel(lanes, strong, weak, i, t, continuity);
            }
        }
        ClearFloatFaults();
        if (faulted) continue;
        for (std::int32_t x = 0; x < kWidth; ++x) PlainPixel(model, strong, weak, x, t, continuity);
        ++compared;
        // Comparing bytes tells -0 from 0 and lets a NaN match itself, which == on floats would
        // not.
        ASSERT_EQ(0, std::memcmp(model.Weights.data(), lanes.Weights.data(),
                                 model.Weights.size() * sizeof(float)))
            << "trial " << trial << ", t " << t << ", limit " << continuity.limit;
    }
    // These bounds keep the test from passing on nothing: over half of the 3000 trials must reach
    // the comparison, and fewer than one in twenty of the 2250 * 16 = 36000 groups in finite
    // trials may be left.
    EXPECT_GT(compared, 1500);
    EXPECT_LT(left, groups / 20);
}

}  // namespace
}  // namespace formes
