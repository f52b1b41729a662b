// What reading a BMP file costs follows its picture, not the file's size: sparse
// files whose pixels or RLE stream lie behind gigabytes, or that claim far more than
// they hold, are read in a child process whose address space is bounded
// (bounded_read.h).

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "bmp_writer.h"
#include "bounded_read.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;
using testing::BmpFileBytes;
using testing::BmpLayout;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

// The address space may grow by this much in the child: far less than the files'
// sizes, far more than their pictures need.
constexpr std::uint64_t kHeadroom = 24 * kMiB;

class BmpFileLimits : public ::testing::Test {
  protected:
    // The file holds `bytes` at its start and `tail` at byte `at`, and is `size`
    // bytes long; what lies between is a hole that takes no disk space.
    void WriteSparse(const std::vector<std::uint8_t>& bytes, std::uint64_t size,
                     std::uint64_t at = 0, const std::vector<std::uint8_t>& tail = {}) {
        testing::WriteSparse(path_, size, {{0, bytes}, {at, tail}});
    }

    std::string ReadInChild(std::int32_t maxSide = 160) {
        const std::string path = path_;
        return testing::InBoundedChild(
            kHeadroom, [path, maxSide] { return testing::Described(ReadBmpFile(path, maxSide)); });
    }

    static std::string FromMemory(const std::vector<std::uint8_t>& bytes) {
        return testing::Described(ReadBmp(bytes.data(), bytes.size(), "memory", 160));
    }

    testing::TempFolder folder_;
    const std::string path_ = folder_.File("t.bmp");
};

// A 160 x 160 picture of four grey levels, one per row in turn.
BmpLayout GreyRows(std::uint32_t compression) {
    BmpLayout layout;
    layout.width = 160;
    layout.height = 160;
    layout.bitCount = 8;
    layout.compression = compression;
    layout.palette = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    for (int y = 0; y < 160; ++y) {
        if (compression == 1) {
            layout.pixels.insert(layout.pixels.end(), {160, std::uint8_t(y % 4), 0, 0});
        } else {
            layout.pixels.insert(layout.pixels.end(), 160, std::uint8_t(y % 4));
        }
    }
    if (compression == 1) layout.pixels.insert(layout.pixels.end(), {0, 1});
    return layout;
}

TEST_F(BmpFileLimits, RleStreamIsReadUpToWhatThePictureCanUse) {
    // The end of bitmap, then 8 GiB of nothing.
    const auto bytes = BmpFileBytes(GreyRows(1));
    WriteSparse(bytes, 8 * kGiB);
    EXPECT_EQ(ReadInChild(), FromMemory(bytes));
}

TEST_F(BmpFileLimits, PixelsAreReadFromTheirOffsetAlone) {
    // The rows lie almost 4 GiB into the file, after a hole.
    BmpLayout layout = GreyRows(0);
    const std::vector<std::uint8_t> rows = layout.pixels;
    layout.pixels.clear();
    std::vector<std::uint8_t> header = BmpFileBytes(layout);
    const std::uint32_t offset = 0xFFFF0000u;
    for (int i = 0; i < 4; ++i) header[10 + i] = std::uint8_t(offset >> (8 * i));
    WriteSparse(header, offset + rows.size(), offset, rows);

    layout.pixels = rows;
    EXPECT_EQ(ReadInChild(), FromMemory(BmpFileBytes(layout)));
}

TEST_F(BmpFileLimits, MissingPixelsAreFoundBeforeThePictureIsAllocated) {
    // 4096 x 4096 x 3 bytes (48 MiB) would not fit in the headroom.
    BmpLayout layout;
    layout.width = 4096;
    layout.height = 4096;
    WriteSparse(BmpFileBytes(layout), BmpFileBytes(layout).size());
    EXPECT_EQ(ReadInChild(4096), path_ + " : données tronquées");
}

TEST_F(BmpFileLimits, PictureBeyondTheMemoryLeftIsAClearError) {
    if (!testing::kAddressSpaceCanBeBounded)
        GTEST_SKIP() << "the address space is not bounded under the sanitizers";
    // 8192 x 8192 pixels of 3 bytes, all present: 192 MiB.
    BmpLayout layout;
    layout.width = 8192;
    layout.height = 8192;
    const auto header = BmpFileBytes(layout);
    WriteSparse(header, header.size() + 3 * 8192 * std::uint64_t(8192));
    EXPECT_EQ(ReadInChild(kNoLimit), path_ + " : mémoire insuffisante");
}

}  // namespace
}  // namespace formes
