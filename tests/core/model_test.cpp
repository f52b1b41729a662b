/*
 * Exercises removing classes and shapes, the runner-up and grouping checks, and the drawing of
 * weights, on tiny models whose values can be worked out by hand. Each class owns one block in
 * Weights, its pixel weights followed by its output, so tests on blocks also show what happens to
 * outputs. The random tests copy a RandomSource before the call: the copy starts in the same
 * state, so replaying it gives the expected values, and comparing the next draws shows how many
 * were consumed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ann_model.h"
#include "model_builders.h"
#include "random_weights.h"

namespace formes {
namespace {

using testing::MakeModel;
using testing::PixelWeights;
using testing::SetWeights;

TEST(RemoveClass, LaterClassesMoveDownWithWeightsAndOutputs) {
    AnnModel model = MakeModel(2, 1, {{0, 1}, {10, 11}, {20, 21}});
    for (std::int32_t k = 0; k < 3; ++k) {
        SetWeights(model, k, {float(k), float(k) + 0.5f});
        model.Output(k) = 0.1f * float(k + 1);
    }
    model.Winner = 2;
    model.RunnerUp = 2;
    RemoveClass(model, 1);
    EXPECT_EQ(model.ClassCount, 2);
    EXPECT_EQ(model.ClassImages, (ImageStore{0, 1, 20, 21}));
    // Blocks are three floats long here, two pixels and an output. Class 2 held {2, 2.5} with
    // output 0.3 and now sits right behind class 0, so its old index 2 equals the new ClassCount.
    EXPECT_EQ(model.Weights, (std::vector<float>{0, 0.5f, 0.1f, 2, 2.5f, 0.3f}));
    EXPECT_EQ(model.Winner, 2);  // left as it was, now out of range
}

TEST(RemoveClass, TheOnlyClassLeavesEmptyBlocks) {
    AnnModel model = MakeModel(2, 2, {{1, 2, 3, 4}});
    RemoveClass(model, 0);
    EXPECT_EQ(model.ClassCount, 0);
    EXPECT_TRUE(model.ClassImages.empty());
    EXPECT_TRUE(model.Weights.empty());
}

TEST(RemoveShape, LaterShapesMoveDownAndTheStoreKeepsItsSize) {
    AnnModel model = MakeModel(1, 2, {}, {{1, 2}, {3, 4}, {5, 6}});
    RemoveShape(model, 0);
    EXPECT_EQ(model.ShapeCount, 2);
    // Unlike ClassImages, the store does not shrink: 2 shapes of 2 pixels use the first 4 bytes,
    // and what the last 2 hold is left unchecked.
    EXPECT_EQ(model.ShapeImages.size(), 6u);
    EXPECT_EQ(ImageStore(model.ShapeImages.begin(), model.ShapeImages.begin() + 4),
              (ImageStore{3, 4, 5, 6}));
}

TEST(SafeRunnerUp, AnIndexOutsideTheClassesCountsAsTheWinner) {
    AnnModel model = MakeModel(1, 1, {{0}, {0}});
    model.Winner = 1;
    // Pairs of stored index and expected result. With two classes, 2 is the first index past the
    // end, and it falls back to the winner, 1, just as -1 does.
    for (const auto& [runnerUp, safe] : {std::pair{0, 0}, {1, 1}, {2, 1}, {-1, 1}, {40, 1}}) {
        model.RunnerUp = runnerUp;
        EXPECT_EQ(SafeRunnerUp(model), safe) << runnerUp;
    }
}

TEST(ShapesFormWholeGroups, ShapeCountIsAMultipleOfClassCount) {
    struct Case {
        std::int32_t classes, shapes;
        bool whole;
    };
    // Zero shapes count as whole groups only when there is a class; with no class the answer is
    // false, even for 0 shapes.
    for (const Case& c : {Case{2, 3, false}, Case{2, 4, true}, Case{3, 0, true}, Case{0, 0, false},
                          Case{0, 4, false}, Case{1, 7, true}}) {
        AnnModel model;
        model.ClassCount = c.classes;
        model.ShapeCount = c.shapes;
        EXPECT_EQ(ShapesFormWholeGroups(model), c.whole)
            << c.classes << " classes, " << c.shapes << " shapes";
    }
}

TEST(RandomBelow, ZeroMakesNoDraw) {
    RandomSource random;
    random.Seed(5);
    RandomSource twin = random;
    EXPECT_EQ(RandomBelow(random, 0), 0);
    EXPECT_EQ(random.Draw(), twin.Draw());
    for (int i = 0; i < 1000; ++i) {
        // The bound is exclusive, so 20001 allows 20000 itself.
        const std::int32_t d = RandomBelow(random, 20001);
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 20000);
    }
}

TEST(ClampInitInterval, KeepsZeroToOne) {
    for (const auto& [parsed, r] :
         {std::pair{0.1f, 0.1f}, {5.0f, 1.0f}, {-3.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}})
        EXPECT_EQ(ClampInitInterval(parsed), r) << parsed;
}

// (d - 10000) * 0.0001 * r from the draw d: the extremes are -r and r exactly.
TEST(RandomWeight, IsAWholeStepOfTheIntervalFromTheDraw) {
    RandomSource random;
    random.Seed(11);
    for (int i = 0; i < 2000; ++i) {
        RandomSource twin = random;
        const std::int32_t d = RandomBelow(twin, 20001);
        const float w = RandomWeight(random, 0.1f);
        // Exact equality needs the same rounding: the product is formed in long double and becomes
        // a float once, at the end. A draw of 10000 gives 0.
        ASSERT_EQ(w, float((static_cast<long double>(d - 10000) * 0.0001L) * 0.1f));
        ASSERT_LE(std::fabs(w), 0.1f);
    }
}

TEST(InitializeWeights, DrawsNeuronByNeuronPixelByPixelAndKeepsOutputs) {
    AnnModel model = MakeModel(3, 2, {testing::Pixels(6), testing::Pixels(6)});
    model.Output(0) = 0.25f;
    model.Output(1) = 0.75f;
    RandomSource random;
    random.Seed(3);
    RandomSource twin = random;
    InitializeWeights(model, random, 1.0f);
    for (std::int32_t k = 0; k < 2; ++k)
        for (float w : PixelWeights(model, k)) EXPECT_EQ(w, RandomWeight(twin, 1.0f));
    EXPECT_EQ(model.Output(0), 0.25f);
    EXPECT_EQ(model.Output(1), 0.75f);
    EXPECT_EQ(random.Draw(), twin.Draw());  // exactly one draw per weight
}

TEST(InitializeWeights, IntervalZeroGivesZeroWeightsAndNoClassNoDraw) {
    AnnModel model = MakeModel(2, 2, {testing::Pixels(4), testing::Pixels(4)});
    RandomSource random;
    InitializeWeights(model, random, ClampInitInterval(-2.0f));
    // A negative zero would pass too, as it compares equal to 0.
    for (float w : model.Weights) EXPECT_EQ(w, 0.0f);

    AnnModel empty;
    RandomSource twin = random;
    InitializeWeights(empty, random, 0.5f);
    EXPECT_EQ(random.Draw(), twin.Draw());
}

}  // namespace
}  // namespace formes
