#include "baseline.h"

#include <gtest/gtest.h>

#include "model_builders.h"

namespace formes {
namespace {

using testing::MakeModel;

// Three 2 x 1 classes and six shapes, the distances worked by hand:
//   class 0 = (0, 0), class 1 = (100, 0), class 2 = (255, 255)
//   s0 (40, 0):    1600, 3600, 115,025 + 65,025        -> 0, expected 0: right
//   s1 (50, 0):    2500, 2500 (a tie, to the lowest)   -> 0, expected 1: wrong
//   s2 (200, 200): 80,000, 50,000, 6,050               -> 2, expected 2: right
//   s3 (60, 10):   3700, 1700, ...                     -> 1, expected 0: wrong
//   s4 (90, 5):    8125, 125                           -> 1, expected 1: right
//   s5 (0, 0):     0                                   -> 0, expected 2: wrong
TEST(NearestPrototype, SummedSquaredDifferencesTiesToTheLowestClass) {
    const AnnModel model = MakeModel(2, 1, {{0, 0}, {100, 0}, {255, 255}},
                                     {{40, 0}, {50, 0}, {200, 200}, {60, 10}, {90, 5}, {0, 0}});
    const std::vector<std::int32_t> nearest = {0, 0, 2, 1, 1, 0};
    for (std::int32_t s = 0; s < 6; ++s)
        EXPECT_EQ(NearestPrototype(model, model.Image(ListKind::Shapes, s)),
                  nearest[std::size_t(s)])
            << "s" << s;

    for (const int threads : {1, 4}) {
        WorkerPool pool(threads);
        const std::vector<EntryVerdict> entries = BaselineEntries(model, pool);
        ASSERT_EQ(entries.size(), 9u);
        const RecognitionRate classes = RateOf(entries, EntrySet::Classes);
        const RecognitionRate shapes = RateOf(entries, EntrySet::Shapes);
        EXPECT_EQ(classes.right, 3);
        EXPECT_EQ(shapes.entries, 6);
        EXPECT_EQ(shapes.right, 3);
        const std::vector<RecognitionRate> perClass = PerClassRates(entries, 3, EntrySet::Shapes);
        EXPECT_EQ(perClass[0].right, 1);  // s0 right, s3 wrong
        EXPECT_EQ(perClass[1].right, 1);  // s1 wrong, s4 right
        EXPECT_EQ(perClass[2].right, 1);  // s2 right, s5 wrong
        EXPECT_EQ(entries[4].winner, 0);  // s1
        EXPECT_EQ(entries[4].expected, 1);
    }
}

TEST(NearestPrototype, TheLargestImagesSumWithoutOverflow) {
    // 160 x 160 of full difference: 25,600 x 65,025, near the top of 31 bits.
    AnnModel model = MakeModel(
        160, 160, {std::vector<std::uint8_t>(25600, 0), std::vector<std::uint8_t>(25600, 254)});
    const std::vector<std::uint8_t> white(25600, 255);
    EXPECT_EQ(NearestPrototype(model, white.data()), 1);
}

}  // namespace
}  // namespace formes
