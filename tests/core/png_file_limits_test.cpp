// What reading a PNG file costs follows its picture, not the file's size: sparse
// files with gigabytes of chunks before the picture, or that claim a picture far
// larger than their data, read in a child process whose address space is bounded
// (bounded_read.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bounded_read.h"
#include "png/png_reader.h"
#include "png_writer.h"
#include "test_files.h"

namespace formes {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Far less than the files' sizes, far more than their pictures need.
constexpr std::uint64_t kHeadroom = 24 * kMiB;

class PngFileLimits : public ::testing::Test {
  protected:
    std::string ReadInChild(std::int32_t maxSide = 160) const {
        const std::string path = path_;
        return testing::InBoundedChild(
            kHeadroom, [path, maxSide] { return testing::Described(ReadPngFile(path, maxSide)); });
    }

    testing::TempFolder folder_;
    const std::string path_ = folder_.File("t.png");
};

// A grey picture of `side` x `side` pixels in stripes.
std::vector<std::uint8_t> Stripes(const std::string& path, std::uint32_t side) {
    testing::PngPicture p;
    p.width = p.height = side;
    for (std::uint32_t i = 0; i < side * side; ++i) p.samples.push_back(std::uint16_t(i % 7 * 30));
    EXPECT_TRUE(testing::WritePng(path, p));
    return testing::ReadBytes(path);
}

// The signature and the header chunk of a PNG file.
std::vector<std::uint8_t> HeaderOf(const std::vector<std::uint8_t>& png) {
    return {png.begin(), png.begin() + 8 + 12 + 13};
}

// The picture of `png`, behind `count` private chunks of `chunkBytes` bytes each whose
// data are holes (their checksums are wrong: a reader may only warn of that).
std::uint64_t WriteBehindPrivateChunks(const std::string& path,
                                       const std::vector<std::uint8_t>& png, std::uint32_t count,
                                       std::uint32_t chunkBytes) {
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> pieces{{0, HeaderOf(png)}};
    std::uint64_t at = pieces[0].second.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> frame{0, 0, 0, 0, 'p', 'r', 'I', 'v'};
        testing::PutBigEndian32(frame.data(), chunkBytes);
        pieces.emplace_back(at, frame);
        at += 12 + std::uint64_t{chunkBytes};
    }
    pieces.emplace_back(at, std::vector<std::uint8_t>(png.begin() + 33, png.end()));
    const std::uint64_t size = at + png.size() - 33;
    testing::WriteSparse(path, size, pieces);
    return size;
}

// Every byte counts from the first: chunks before the picture are skipped unread,
// but a file that holds far more of them than any picture of its size comes with is
// refused at once instead of being walked through; a picture too big to decode is
// sized from its header alone.
TEST_F(PngFileLimits, ChunksBeforeThePictureAreBoundedByItsSize) {
    const std::vector<std::uint8_t> picture = Stripes(path_, 16);
    const std::string decoded = testing::Described(ReadPngFile(path_, 160));
    const std::string refused =
        path_ + " : PNG illisible, fichier trop long pour la taille de son image";
    const struct {
        std::uint32_t count;
        std::uint32_t chunkBytes;
        std::int32_t maxSide;
        std::string outcome;
    } cases[] = {
        {100, 8000, 160, decoded},
        {20, 8000000, 160, refused},  // 160 MB
        {20, 8000000, 8, testing::Described(RgbImage{16, 16, {}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.chunkBytes);
        WriteBehindPrivateChunks(path_, picture, c.count, c.chunkBytes);
        EXPECT_EQ(ReadInChild(c.maxSide), c.outcome);
    }
}

// 4096 x 4096 x 3 bytes (48 MiB) would not fit in the headroom, and the file's few
// bytes of image data could never inflate to its rows.
TEST_F(PngFileLimits, MissingImageDataIsFoundBeforeThePictureIsAllocated) {
    std::vector<std::uint8_t> png = Stripes(path_, 16);
    const std::size_t ihdr = testing::FindChunk(png, "IHDR");
    testing::PutBigEndian32(&png[ihdr + 8], 4096);
    testing::PutBigEndian32(&png[ihdr + 12], 4096);
    testing::FixCrc(png, ihdr);
    testing::WriteBytes(path_, png);
    EXPECT_EQ(ReadInChild(4096), path_ + " : PNG illisible, données tronquées");
}

}  // namespace
}  // namespace formes
