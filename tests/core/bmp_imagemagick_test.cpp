// Our BMP reader on files written by ImageMagick, whose RLE8 rows are encoded over
// their padded length: a committed file, and, where ImageMagick is installed, RLE
// files of many widths decoded beside the uncompressed files it writes of the same
// pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(__FILE__).parent_path() / "bmp_fixtures";

// The pixels as 0xRRGGBB, row-major from the top row.
std::vector<std::uint32_t> ColoursOf(const RgbImage& image) {
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        colours.push_back(std::uint32_t(image.rgb[i]) << 16 | std::uint32_t(image.rgb[i + 1]) << 8 |
                          image.rgb[i + 2]);
    }
    return colours;
}

TEST(BmpImageMagick, Rle8RowsEncodedOverTheirPaddedLengthDecode) {
    // White, with black at (3, 1) and (36, 0), row 2 black, grey50 at 30, 32, 34 and
    // 35 of row 3 (see bmp_fixtures/README.md).
    constexpr std::uint32_t W = 0xFFFFFF, K = 0x000000, G = 0x7F7F7F;
    std::vector<std::uint32_t> expected(37 * 4, W);
    expected[0 * 37 + 36] = K;
    expected[1 * 37 + 3] = K;
    for (int x = 0; x < 37; ++x) expected[2 * 37 + x] = K;
    for (int x : {30, 32, 34, 35}) expected[3 * 37 + x] = G;

    const RgbImage image = ReadBmpFile((kFixtures / "imagemagick_rle8_37x4.bmp").string(), 160);
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(ColoursOf(image), expected);
}

// ImageMagick's convert, by the name Debian gives it first: a `convert` earlier on the
// PATH may be another program of that name. Empty when no ImageMagick answers.
std::string ImageMagickConvert() {
    for (const char* name : {"convert-im6.q16", "magick", "convert"}) {
        const std::string probe =
            std::string(name) + " -version 2>/dev/null | grep -q '^Version: ImageMagick'";
        if (std::system(probe.c_str()) == 0) return name;
    }
    return {};
}

class BmpImageMagickWidths : public ::testing::TestWithParam<int> {
  protected:
    testing::TempFolder folder_;
    const fs::path& dir_ = folder_.path();
};

// One picture, written by ImageMagick as RLE8 and uncompressed: both files read the
// same. The source has long runs (a banded gradient) and short ones (noise).
TEST_P(BmpImageMagickWidths, RleAndUncompressedFilesReadTheSame) {
    static const std::string convert = ImageMagickConvert();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed (imagemagick)";
    const int width = GetParam();
    const std::string rle = (dir_ / "rle.bmp").string();
    const std::string plain = (dir_ / "plain.bmp").string();
    const std::string size = std::to_string(width) + "x3";
    const std::string command = convert + " -size " + size + " gradient:black-white -size " + size +
                                " xc: +noise Random -append -colors 5 -type Palette" +
                                " -compress RLE -write BMP3:" + rle +
                                " -compress None BMP3:" + plain + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const RgbImage fromRle = ReadBmpFile(rle, 160);
    const RgbImage fromPlain = ReadBmpFile(plain, 160);
    EXPECT_EQ(fromRle.width, width);
    EXPECT_EQ(fromRle.height, 6);
    ASSERT_TRUE(fromRle.decoded());
    EXPECT_EQ(fromRle.rgb, fromPlain.rgb);
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpImageMagickWidths,
                         ::testing::Values(1, 2, 3, 5, 37, 38, 39, 40, 41, 127, 160),
                         [](const auto& info) { return "Width" + std::to_string(info.param); });

}  // namespace
}  // namespace formes
