// Our grey BMP writer: the bytes match the fixture writer's layout, and our reader
// gives back every level bit for bit, over sizes that need every amount of row
// padding.

#include "bmp/grey_bmp_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "bmp/bmp_reader.h"
#include "bmp_writer.h"
#include "child_process.h"
#include "grey.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

struct PictureSize {
    std::int32_t width;
    std::int32_t height;
};

void PrintTo(const PictureSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

// Levels that differ from pixel to pixel and, from 256 pixels on, take every value
// (167 is prime to 256).
std::vector<std::uint8_t> Levels(PictureSize size) {
    std::vector<std::uint8_t> levels(std::size_t(size.width) * std::size_t(size.height));
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] =
            std::uint8_t((i * 167 + std::size_t(size.width) * 7 + std::size_t(size.height)) % 256);
    return levels;
}

class GreyBmpSizes : public ::testing::TestWithParam<PictureSize> {};

TEST_P(GreyBmpSizes, HasTheUsualLayout) {
    const PictureSize size = GetParam();
    const auto levels = Levels(size);
    EXPECT_EQ(EncodeGreyBmp(size.width, size.height, levels),
              testing::GreyBmpBytes(size.width, size.height, levels));
}

TEST_P(GreyBmpSizes, ReadsBackBitForBit) {
    const PictureSize size = GetParam();
    const auto levels = Levels(size);
    const auto bytes = EncodeGreyBmp(size.width, size.height, levels);
    const RgbImage image = ReadBmp(bytes.data(), bytes.size(), "drawn.bmp", 1000);
    ASSERT_TRUE(image.decoded());
    EXPECT_EQ(image.width, size.width);
    EXPECT_EQ(image.height, size.height);
    EXPECT_EQ(ToGrey(image), levels);
}

std::vector<PictureSize> Sizes() {
    std::vector<PictureSize> sizes;
    // Widths 1 to 9 need 3, 2, 1 and 0 bytes of padding, twice over.
    for (std::int32_t width = 1; width <= 9; ++width)
        for (std::int32_t height : {1, 2, 5}) sizes.push_back({width, height});
    for (PictureSize size : {PictureSize{16, 16}, PictureSize{13, 7}, PictureSize{1, 160},
                             PictureSize{159, 1}, PictureSize{160, 160}, PictureSize{161, 3}})
        sizes.push_back(size);
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GreyBmpSizes, ::testing::ValuesIn(Sizes()),
                         [](const ::testing::TestParamInfo<PictureSize>& info) {
                             return "w" + std::to_string(info.param.width) + "_h" +
                                    std::to_string(info.param.height);
                         });

class GreyBmpFile : public ::testing::Test {
  protected:
    testing::TempFolder folder_;
    const fs::path& dir_ = folder_.path();
};

TEST_F(GreyBmpFile, ReplacesAnExistingFileAndLeavesNothingBeside) {
    const std::string path = (dir_ / "dessin.bmp").string();
    { std::ofstream(path) << "an older file, longer than nothing"; }
    const std::vector<std::uint8_t> levels{0, 128, 255, 7, 9, 200};
    const BmpWriteResult result = WriteGreyBmp(path, 3, 2, levels);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(ToGrey(ReadBmpFile(path, 160)), levels);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(GreyBmpFile, AFileNamedLikeATemporaryBesideIsLeftAlone) {
    const std::string path = (dir_ / "dessin.bmp").string();
    { std::ofstream(path + ".tmp") << "the user's own file"; }
    EXPECT_TRUE(WriteGreyBmp(path, 1, 1, {0}).written);
    EXPECT_EQ(testing::ReadText(path + ".tmp"), "the user's own file");
}

// Each refusal names the path and the system's reason, and leaves no file behind.
TEST_F(GreyBmpFile, AFileThatCannotBeWrittenIsReportedWithTheReason) {
    fs::create_directory(dir_ / "dossier.bmp");
    const struct {
        std::string path;
        int reason;
    } cases[] = {
        {(dir_ / "absent" / "dessin.bmp").string(), ENOENT},
        {(dir_ / "dossier.bmp").string(), EISDIR},
        {(dir_ / (std::string(300, 'a') + ".bmp")).string(), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const BmpWriteResult result = WriteGreyBmp(c.path, 1, 1, {0});
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.message,
                  "impossible d'écrire " + c.path + " (" + std::strerror(c.reason) + ")");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A disk that fills up during the write (here a file size limit, which fails the
// write as a full disk does): the old file stays whole and no temporary is left. In
// a child, where the limit and the ignored signal stay.
TEST_F(GreyBmpFile, AWriteCutShortKeepsTheOldFile) {
    const std::string path = (dir_ / "dessin.bmp").string();
    { std::ofstream(path) << "old"; }
    const int code = testing::ExitCodeInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{512, 512};  // the palette alone is 1024 bytes
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        const BmpWriteResult result = WriteGreyBmp(path, 8, 8, std::vector<std::uint8_t>(64, 9));
        const std::string refusal =
            "impossible d'écrire " + path + " (" + std::strerror(EFBIG) + ")";
        return !result.written && result.message == refusal ? 0 : 1;
    });
    ASSERT_NE(code, 2) << "no file size limit";
    EXPECT_EQ(code, 0) << "the write did not fail with its reason";
    EXPECT_EQ(testing::ReadText(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace formes
