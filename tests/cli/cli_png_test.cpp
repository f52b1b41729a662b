// PNG files on the command line: grey, and the folders of --classes and --shapes.

#include "cli_fixtures.h"
#include "png_writer.h"

namespace formes::clitest {
namespace {

std::string WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
                     int colourType, int bitDepth, std::vector<std::uint16_t> samples) {
    formes::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colourType = colourType;
    picture.bitDepth = bitDepth;
    picture.samples = std::move(samples);
    EXPECT_TRUE(formes::testing::WritePng(path, picture));
    return path;
}

TEST_F(CliTest, GreyReadsPngsWithSixteenBitSamplesRounded) {
    // v * 255 / 65535 rounded: 771 is 3, 32896 is 128, 4336 is 16.87, so 17 where
    // its high byte alone would give 16; 65535 is white. Alpha is ignored.
    const std::string path = WritePng(Path("g.png"), 4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16,
                                      {771, 0, 32896, 65535, 4336, 1, 65535, 0});
    const JsonValue json = RunOk({"grey", path});
    EXPECT_EQ(json["width"].Integer(), 4);
    EXPECT_EQ(json["grey"].text, "038011ff");
}

TEST_F(CliTest, FoldersTakeBmpAndPngFilesByName) {
    // Class 0 is black on the left, class 1 on the right: the diagonal network
    // recognises each as itself only when they come in the order a, b.
    std::filesystem::create_directories(Path("classes/c.png"));  // a folder is not an image
    Grey("classes/a.bmp", 2, 1, {0, 255});
    WritePng(Path("classes/b.PNG"), 2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 255, 255, 0, 0, 0});
    Grey("classes/notes.txt", 2, 1, {0, 0});
    const std::string ann = Ann("diagonal.ann", 2, 2, 1, {1, 0, 0, 0, 1, 0});
    for (const int k : {0, 1}) {
        const JsonValue json = RunOk(
            {"recognize", "c" + std::to_string(k), "--classes", Path("classes"), "--ann", ann});
        EXPECT_EQ(json["winner"].Integer(), k);
    }
}

TEST_F(CliTest, DamagedPngIsAnErrorNamingTheFile) {
    const std::string path = WritePng(Path("d.png"), 2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4});
    std::vector<std::uint8_t> bytes = formes::testing::ReadBytes(path);
    ASSERT_GT(bytes.size(), 20u);
    bytes.erase(bytes.end() - 20, bytes.end());  // into the image data
    formes::testing::WriteBytes(path, bytes);
    const CliRun run = RunCli({"evaluate", "--class", path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(path + " : PNG illisible", 0), 0u) << run.err;
}

}  // namespace
}  // namespace formes::clitest
