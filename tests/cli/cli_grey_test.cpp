// grey: the stored grey levels of a BMP file, as hexadecimal text.

#include "bmp_writer.h"
#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// Checks the grey command from its output: pixel order, colour conversion, size, and the refusal
// of a file with no pixels. Most tests write a small BMP in the test's own folder and compare the
// hexadecimal text, two digits a pixel.
TEST_F(CliTest, GreyPrintsLevelsRowMajorFromTheTop) {
    const CliRun run = RunCli({"grey", Grey("g.bmp", 3, 2, {0, 1, 128, 253, 254, 255})});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Rows of an 8-bit BMP are padded to four bytes, so a width of 3 also shows that the padding
    // byte stays out of the text.
    EXPECT_EQ(run.out, "{\"width\":3,\"height\":2,\"grey\":\"000180fdfeff\"}\n");
}

TEST_F(CliTest, GreyConvertsColoursByTheWeightedSum) {
    // (0, 10, 80) and (0, 30, 170) lie on the truncation edge: 14 and 37.
    // Pure red: 255 x 0.299 + 0.01 = 76.255, truncated to 76.
    formes::testing::WriteRgbBmp(Path("rgb.bmp"), 4, 1,
                                 {0, 10, 80, 0, 30, 170, 255, 0, 0, 255, 255, 255});
    const JsonValue json = RunOk({"grey", Path("rgb.bmp")});
    // With the usual weights 0.587 and 0.114, the first two sums are 14.99 + 0.01 and 36.99 +
    // 0.01, so rounding in the arithmetic decides between 14 and 15, or 36 and 37.
    EXPECT_EQ(json["grey"].text, "0e254cff");
}

TEST_F(CliTest, GreyPrintsImagesTooBigForTheLists) {
    const JsonValue json = RunOk({"grey", Uniform("wide.bmp", 161, 2, 7)});
    EXPECT_EQ(json["width"].Integer(), 161);
    EXPECT_EQ(json["height"].Integer(), 2);
    std::string sevens;
    for (int i = 0; i < 161 * 2; ++i) sevens += "07";
    EXPECT_EQ(json["grey"].text, sevens);
}

TEST_F(CliTest, GreyFindsMissingPixelsBeforeAllocatingThePicture) {
    // Headers alone, of 24-bit pictures: 4096 x 4096 would take 48 MiB, 1 x 1 nothing.
    const auto headerOnly = [this](const std::string& name, std::int32_t side) {
        formes::testing::BmpLayout layout;
        layout.width = side;
        layout.height = side;
        WriteBytes(Path(name), formes::testing::BmpFileBytes(layout));
        return Path(name);
    };
    const CliRun huge = RunCli({"grey", headerOnly("huge.bmp", 4096)});
    const CliRun tiny = RunCli({"grey", headerOnly("tiny.bmp", 1)});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_EQ(huge.err, Path("huge.bmp") + " : données tronquées\n");
    EXPECT_EQ(tiny.err, Path("tiny.bmp") + " : données tronquées\n");
    // The tiny file measures the program's own memory. Even one byte a pixel would add 16 MiB for
    // the huge one and break the bound.
    EXPECT_LT(huge.maxResidentKb - tiny.maxResidentKb, 16 * 1024);
}

TEST_F(CliTest, GreyOfADigit) {
    const std::string digit = kDigitsDir + "/classes/0.bmp";
    if (!std::filesystem::exists(digit)) GTEST_SKIP() << "the digits are not in " << kDigitsDir;
    const JsonValue json = RunOk({"grey", digit});
    EXPECT_EQ(json["width"].Integer(), 8);
    EXPECT_EQ(json["height"].Integer(), 8);
    EXPECT_EQ(json["grey"].text.size(), 128u);
}

}  // namespace
}  // namespace formes::clitest
