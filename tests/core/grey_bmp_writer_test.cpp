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
#include "regular_file.h"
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
    const SaveResult result = WriteGreyBmp(path, 3, 2, levels);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(ToGrey(ReadBmpFile(path, 160)), levels);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(GreyBmpFile, AFileNamedLikeATemporaryBesideIsLeftAlone) {
    const std::string path = (dir_ / "dessin.bmp").string();
    { std::ofstream(path + ".tmp") << "the user's own file"; }
    EXPECT_TRUE(WriteGreyBmp(path, 1, 1, {0}).saved);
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
        const SaveResult result = WriteGreyBmp(c.path, 1, 1, {0});
        EXPECT_FALSE(result.saved);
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
        const SaveResult result = WriteGreyBmp(path, 8, 8, std::vector<std::uint8_t>(64, 9));
        const std::string refusal =
            "impossible d'écrire " + path + " (" + std::strerror(EFBIG) + ")";
        return !result.saved && result.message == refusal ? 0 : 1;
    });
    ASSERT_NE(code, 2) << "no file size limit";
    EXPECT_EQ(code, 0) << "the write did not fail with its reason";
    EXPECT_EQ(testing::ReadText(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

std::size_t FilesIn(const fs::path& dir) {
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A drawing's new file takes the first free name and leaves the files of the names
// before it as they were.
TEST_F(GreyBmpFile, ANewDrawingTakesTheFirstFreeName) {
    const struct {
        std::vector<std::string> taken;
        std::string expected;
    } cases[] = {
        {{}, "dessin.bmp"},
        {{"dessin.bmp"}, "dessin-2.bmp"},
        {{"dessin.bmp", "dessin-2.bmp"}, "dessin-3.bmp"},
        {{"dessin-2.bmp"}, "dessin.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        testing::TempFolder folder;
        for (const std::string& name : c.taken) std::ofstream(folder.path() / name) << name;
        const NewBmpResult result =
            WriteNewGreyBmp(folder.path().string(), "dessin", 2, 1, {3, 250});
        ASSERT_EQ(result.outcome, NewBmpResult::Outcome::Written);
        EXPECT_EQ(result.path, (folder.path() / c.expected).string());
        EXPECT_EQ(ToGrey(ReadBmpFile(result.path, 160)), (std::vector<std::uint8_t>{3, 250}));
        for (const std::string& name : c.taken)
            EXPECT_EQ(testing::ReadText((folder.path() / name).string()), name);
        EXPECT_EQ(FilesIn(folder.path()), c.taken.size() + 1);  // no temporary left
    }
}

// Another writer that takes the name at the very moment it is tried keeps its file:
// the new one goes to the next name.
TEST_F(GreyBmpFile, ANameTakenWhileBeingTriedIsNotReplaced) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    std::vector<int> asked;
    const auto nameAt = [&](int i) -> std::string {
        asked.push_back(i);
        const std::string name = "dessin-" + std::to_string(i) + ".bmp";
        if (i == 0) std::ofstream(dir_ / name) << "the other writer's drawing";
        return i < 3 ? name : std::string();
    };
    const std::optional<std::string> created = CreateNewRegularFile(dir_.string(), nameAt, bytes);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(*created, "dessin-1.bmp");
    EXPECT_EQ(testing::ReadText((dir_ / "dessin-0.bmp").string()), "the other writer's drawing");
    EXPECT_EQ(testing::ReadBytes(dir_ / "dessin-1.bmp"), bytes);
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    EXPECT_EQ(FilesIn(dir_), 2u);
}

TEST_F(GreyBmpFile, EveryNameTakenWritesNothing) {
    for (const char* name : {"a.bmp", "b.bmp"}) std::ofstream(dir_ / name) << name;
    const auto nameAt = [](int i) -> std::string {
        return i == 0 ? "a.bmp" : i == 1 ? "b.bmp" : std::string();
    };
    errno = 0;
    EXPECT_FALSE(CreateNewRegularFile(dir_.string(), nameAt, std::vector<std::uint8_t>{1}));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(FilesIn(dir_), 2u);
    EXPECT_EQ(testing::ReadText((dir_ / "a.bmp").string()), "a.bmp");
}

TEST_F(GreyBmpFile, ANewDrawingInAFolderThatIsNotThereIsRefusedWithTheReason) {
    const std::string folder = (dir_ / "absent").string();
    const NewBmpResult result = WriteNewGreyBmp(folder, "dessin", 1, 1, {0});
    EXPECT_EQ(result.outcome, NewBmpResult::Outcome::Refused);
    EXPECT_EQ(result.message,
              "impossible d'écrire " + folder + "/dessin.bmp (" + std::strerror(ENOENT) + ")");
}

}  // namespace
}  // namespace formes
