// Our PNG files read back by Qt's PNG reader, pixel for pixel: one row, sizes whose
// data spans several stored blocks, and the colours of the analysis scales.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <random>

#include "analysis_colours.h"
#include "ann_model.h"
#include "png/png_encoder.h"

namespace formes {
namespace {

struct Size {
    int width;
    int height;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class PngWriter : public ::testing::TestWithParam<Size> {};

TEST_P(PngWriter, QtReadsBackEveryPixel) {
    const auto [width, height] = GetParam();
    std::mt19937 engine(std::uint32_t(width * 1000 + height));
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (auto& byte : rgb) byte = std::uint8_t(engine());
    const std::vector<std::uint8_t> png = EncodePng(width, height, rgb);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), int(png.size()), "PNG"));
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (std::size_t(y) * width + x) * 3;
            ASSERT_EQ(image.pixel(x, y), qRgb(rgb[at], rgb[at + 1], rgb[at + 2])) << x << "," << y;
        }
}

// 200 x 120 RGB is 72,120 bytes of rows: two stored blocks; 151 x 145 puts a block
// boundary inside a row.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriter,
                         ::testing::Values(Size{1, 1}, Size{101, 1}, Size{8, 8}, Size{160, 160},
                                           Size{200, 120}, Size{151, 145}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(AnalysisColours, ScalesRunFromEndToEndThroughTheMiddle) {
    EXPECT_EQ(DivergingColour(0, 1), (Rgb{247, 247, 247}));
    EXPECT_EQ(DivergingColour(1, 1), (Rgb{178, 24, 43}));
    EXPECT_EQ(DivergingColour(-5, 1), (Rgb{33, 102, 172}));  // beyond the scale: its end
    EXPECT_EQ(DivergingColour(0.5, 1), (Rgb{244, 165, 130}));
    EXPECT_EQ(DivergingColour(std::nan(""), 1), (Rgb{128, 128, 128}));
    EXPECT_EQ(DivergingColour(0.25, 0), (Rgb{128, 128, 128}));
    EXPECT_EQ(ShareColour(0), (Rgb{255, 255, 255}));
    EXPECT_EQ(ShareColour(1), (Rgb{8, 48, 107}));
}

// The tiles look their colours up; every channel stays within one level of the
// scale's own colour, and 0, NaN and the ends are exact.
TEST(AnalysisColours, WeightTilesTakeTheScalesColours) {
    AnnModel model;
    model.ShapeWidth = 100;
    model.ShapeHeight = 1;
    model.ClassCount = 1;
    model.Weights.assign(101, 0.0f);
    std::mt19937 engine(3);
    std::uniform_real_distribution<float> weight(-0.8f, 0.8f);
    for (int p = 0; p < 100; ++p) model.Weights[std::size_t(p)] = weight(engine);
    model.Weights[0] = 0;
    model.Weights[1] = std::nanf("");
    model.Weights[2] = 0.6f;
    model.Weights[3] = -5;
    for (const double scale : {0.6, 1.0}) {
        const std::vector<std::uint8_t> rgb = WeightTilesRgb(model, scale)[0];
        for (int p = 0; p < 100; ++p) {
            const Rgb exact = DivergingColour(model.Weights[std::size_t(p)], scale);
            const std::uint8_t* got = rgb.data() + 3 * p;
            const int slack = p < 4 ? 0 : 1;
            EXPECT_LE(std::abs(got[0] - exact.r), slack) << p;
            EXPECT_LE(std::abs(got[1] - exact.g), slack) << p;
            EXPECT_LE(std::abs(got[2] - exact.b), slack) << p;
        }
    }
}

}  // namespace
}  // namespace formes
