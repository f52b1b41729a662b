// The image readers against a FIFO that takes a picture's place while they open it:
// a reader that checks the path and then opens it could be handed the FIFO between
// the two and wait for a writer for ever. Another thread swaps a picture and a FIFO
// under one name as fast as it can while the reader reads that name again and again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "bitmap_import.h"
#include "bmp/bmp_reader.h"
#include "bmp_writer.h"
#include "errors.h"
#include "png/png_reader.h"
#include "png_writer.h"
#include "test_files.h"

namespace formes {
namespace {

struct SwapCase {
    const char* name;
    std::function<void(const std::string&)> writePicture;
    std::function<RgbImage(const std::string&)> read;
};

void PrintTo(const SwapCase& swapCase, std::ostream* out) { *out << swapCase.name; }

std::vector<SwapCase> Readers() {
    return {
        {"Bmp", [](const std::string& p) { testing::WriteUniformBmp(p, 4, 4, 128); },
         [](const std::string& p) { return ReadBmpFile(p, 16); }},
        {"Png",
         [](const std::string& p) {
             testing::PngPicture picture;
             picture.width = 4;
             picture.height = 4;
             picture.samples.assign(16, 128);
             ASSERT_TRUE(testing::WritePng(p, picture));
         },
         [](const std::string& p) { return ReadPngFile(p, 16); }},
    };
}

class ImageFileSwappedForAFifo : public ::testing::TestWithParam<SwapCase> {
  protected:
    testing::TempFolder folder_;
};

TEST_P(ImageFileSwappedForAFifo, NeverBlocksTheReader) {
    const std::string picture = folder_.File("picture");
    const std::string fifo = folder_.File("fifo");
    GetParam().writePicture(picture);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            if (renameat2(AT_FDCWD, picture.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) != 0)
                return;  // the system cannot exchange names: nothing is swapped
    });
    std::atomic<int> decoded{0};
    std::future<void> reads = std::async(std::launch::async, [&] {
        for (int i = 0; i < 3000; ++i) {
            try {
                if (GetParam().read(picture).decoded()) ++decoded;
            } catch (const BitmapError&) {
                // the FIFO itself, refused as unreadable
            }
        }
    });
    const bool finished = reads.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    stop = true;
    swapper.join();
    if (!finished) {
        ADD_FAILURE() << "a read waits on the FIFO";
        // A writer that comes and goes lets the waiting open return.
        for (const std::string& name : {picture, fifo})
            close(open(name.c_str(), O_WRONLY | O_NONBLOCK));
    }
    reads.get();
    EXPECT_GT(decoded.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ImageFileSwappedForAFifo, ::testing::ValuesIn(Readers()),
                         [](const auto& info) { return std::string(info.param.name); });

// The import sniffs a file's first bytes to choose its reader: the reader must read
// the file that was sniffed, not whatever bears the name by then. A BMP and a PNG
// swap names as fast as they can while the import reads one name again and again;
// every read is one of the two pictures, never a PNG read as a BMP or the reverse.
TEST(ImageFileSwappedForAnotherFormat, IsReadByTheReaderItsBytesChose) {
    testing::TempFolder folder;
    const std::string picture = folder.File("picture");
    const std::string other = folder.File("other");
    testing::WriteUniformBmp(picture, 4, 4, 128);
    testing::PngPicture png;
    png.width = png.height = 4;
    png.samples.assign(16, 60);
    ASSERT_TRUE(testing::WritePng(other, png));

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            if (renameat2(AT_FDCWD, picture.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0)
                return;
    });
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        try {
            const std::uint8_t level = ReadImageFile(picture, 16).rgb.at(0);
            EXPECT_TRUE(level == 128 || level == 60) << int(level);
        } catch (const BitmapError& e) {
            if (++refused == 1) ADD_FAILURE() << e.what();
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace formes
