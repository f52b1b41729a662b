// The drawing pad's edits, pictured as text: '#' black, '.' paper, other levels as
// digits where a case needs them.

#include "drawing/grey_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

namespace formes {
namespace {

// Every row ends in a newline, the last included, so the expected strings do too. A level between
// black and paper shows only its last decimal digit: 4 and 14 would look alike, so cases that tell
// levels apart keep to single digits.
std::string Picture(const GreyCanvas& canvas) {
    std::string text;
    for (std::int32_t y = 0; y < canvas.height; ++y) {
        for (std::int32_t x = 0; x < canvas.width; ++x) {
            const std::uint8_t level = canvas.At(x, y);
            text += level == 0 ? '#' : level == kPaperLevel ? '.' : char('0' + level % 10);
        }
        text += '\n';
    }
    return text;
}

struct BrushCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::int32_t x, y, size;
    const char* picture;  // a 6 x 4 canvas after one brush of black
};

// GoogleTest finds this by argument-dependent lookup and prints it when a case fails, in place of
// the struct's raw bytes.
void PrintTo(const BrushCase& c, std::ostream* out) {
    *out << c.name << ": brush " << c.size << " at (" << c.x << ", " << c.y << ")";
}

class Brush : public ::testing::TestWithParam<BrushCase> {};

TEST_P(Brush, CoversItsSquareCutAtTheEdges) {
    const BrushCase c = GetParam();
    GreyCanvas canvas(6, 4);
    PaintBrush(canvas, c.x, c.y, c.size, 0);
    EXPECT_EQ(Picture(canvas), c.picture);
}

// The pictures put the square's first column at x - (size - 1) / 2 in integer division, and rows
// likewise. Size 4 at (5, 3) spans columns 4 to 7 and rows 2 to 5, of which columns 4 and 5 and
// rows 2 and 3 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, Brush,
    ::testing::Values(
        BrushCase{"one", 2, 1, 1, "......\n..#...\n......\n......\n"},
        BrushCase{"two_grows_right_and_down", 2, 1, 2, "......\n..##..\n..##..\n......\n"},
        BrushCase{"three_is_centred", 2, 1, 3, ".###..\n.###..\n.###..\n......\n"},
        BrushCase{"cut_at_top_left", 0, 0, 3, "##....\n##....\n......\n......\n"},
        BrushCase{"cut_at_bottom_right", 5, 3, 4, "......\n......\n....##\n....##\n"},
        BrushCase{"wholly_outside", 9, -3, 3, "......\n......\n......\n......\n"},
        BrushCase{"larger_than_the_canvas", 3, 2, 40, "######\n######\n######\n######\n"}),
    [](const ::testing::TestParamInfo<BrushCase>& info) { return std::string(info.param.name); });

// One pixel per step along the longer axis: connected through corners.
TEST(Stroke, LeavesNoGapAndIncludesBothEnds) {
    GreyCanvas canvas(7, 4);
    // Seven steps in x, with y = x / 3 rounded: 0, 0, 1, 1, 1, 2, 2.
    PaintStroke(canvas, 0, 0, 6, 2, 1, 0);
    EXPECT_EQ(Picture(canvas),
              "##.....\n"
              "..###..\n"
              ".....##\n"
              ".......\n");
    GreyCanvas steep(4, 5);
    // Here y is the longer axis and the stroke runs upwards. Halfway, at y = 2, x is exactly 2.5
    // and the picture fixes the tie at column 2.
    PaintStroke(steep, 3, 4, 2, 0, 1, 0);
    EXPECT_EQ(Picture(steep),
              "..#.\n"
              "..#.\n"
              "..#.\n"
              "...#\n"
              "...#\n");
}

TEST(Stroke, OfOnePointIsOneBrushAndOffTheEdgeIsCut) {
    GreyCanvas stroke(5, 3), brush(5, 3);
    // With both ends equal there is no longer axis to step along, yet one brush must still be
    // painted.
    PaintStroke(stroke, 1, 1, 1, 1, 2, 0);
    PaintBrush(brush, 1, 1, 2, 0);
    EXPECT_EQ(stroke, brush);

    GreyCanvas canvas(5, 3);
    PaintStroke(canvas, -3, 1, 7, 1, 1, 0);
    EXPECT_EQ(Picture(canvas), ".....\n#####\n.....\n");
}

TEST(Canvas, ClearAndInvert) {
    GreyCanvas canvas(3, 1);
    canvas.pixels = {0, 100, 255};
    InvertCanvas(canvas);
    EXPECT_EQ(canvas.pixels, (std::vector<std::uint8_t>{255, 155, 0}));
    InvertCanvas(canvas);
    EXPECT_EQ(canvas.pixels, (std::vector<std::uint8_t>{0, 100, 255}));
    ClearCanvas(canvas);
    EXPECT_EQ(canvas, GreyCanvas(3, 1));
}

TEST(Canvas, ShiftMovesOnePixelAndBringsInPaper) {
    const auto shifted = [](ShiftDirection direction) {
        GreyCanvas canvas(3, 3);
        // Nine different levels, with 0 drawn as '#', let each pixel be followed to its new place.
        canvas.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 0};
        ShiftCanvas(canvas, direction);
        return Picture(canvas);
    };
    EXPECT_EQ(shifted(ShiftDirection::Left), "23.\n56.\n8#.\n");
    EXPECT_EQ(shifted(ShiftDirection::Right), ".12\n.45\n.78\n");
    EXPECT_EQ(shifted(ShiftDirection::Up), "456\n78#\n...\n");
    EXPECT_EQ(shifted(ShiftDirection::Down), "...\n123\n456\n");
}

TEST(Noise, SameSeedSameNoiseOtherSeedOther) {
    // Starting from 128, an amplitude of 30 stays within 98 to 158, so no clamping can hide a
    // difference between seeds.
    GreyCanvas a(20, 20, 128), b(20, 20, 128), c(20, 20, 128);
    AddNoise(a, 30, 7);
    AddNoise(b, 30, 7);
    AddNoise(c, 30, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    GreyCanvas quiet(20, 20, 128);
    AddNoise(quiet, 0, 7);
    EXPECT_EQ(quiet, GreyCanvas(20, 20, 128));
}

TEST(Noise, SpansTheWholeAmplitudeAndIsHeldToTheLevels) {
    GreyCanvas grey(160, 160, 128);
    AddNoise(grey, 10, 1);
    // 25,600 draws over 21 values: each of 118..138 appears.
    const std::set<std::uint8_t> seen(grey.pixels.begin(), grey.pixels.end());
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_EQ(*seen.begin(), 118);
    EXPECT_EQ(*seen.rbegin(), 138);

    GreyCanvas black(160, 160, 0);
    AddNoise(black, 50, 1);
    const auto [low, high] = std::minmax_element(black.pixels.begin(), black.pixels.end());
    EXPECT_EQ(*low, 0);  // the draws below 0 are held there
    EXPECT_EQ(*high, 50);
    // About half the draws are below 0 (50 of 101 values).
    const auto held = std::count(black.pixels.begin(), black.pixels.end(), 0);
    // The draw of exactly 0 also counts, so 51 of 101 values give black: about 12,926 pixels,
    // between bounds of 11,405 and 14,447.
    EXPECT_GT(held, 160 * 160 * 45 / 101);
    EXPECT_LT(held, 160 * 160 * 57 / 101);
}

}  // namespace
}  // namespace formes
