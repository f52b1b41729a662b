/*
 * Tests the import of one image file into the class or shape list of a model. The first image into
 * empty lists sets the width and height that later ones must match; a class image also brings a
 * neuron, with one drawn weight per pixel plus an output. Refusals for size come back as an
 * outcome with a message, unreadable files and a failing interval as exceptions, and snapshots of
 * the model show that nothing was half added. Further tests cover the grey conversion and the
 * choice of reader.
 */
#include "bitmap_import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "bmp_writer.h"
#include "errors.h"
#include "model_builders.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

class ImportBitmapTest : public ::testing::Test {
  protected:
    void SetUp() override { random_.Seed(17); }

    std::string Uniform(const char* name, std::int32_t width, std::int32_t height,
                        std::uint8_t level = 100) {
        const std::string path = (dir_ / name).string();
        formes::testing::WriteUniformBmp(path, width, height, level);
        return path;
    }

    // interval_ is read when the import calls back, so a test can change it between two imports;
    // the counter shows how often it was asked for.
    ImportResult Import(ListKind list, const std::string& path) {
        return ImportBitmap(
            model_, list, path,
            [this] {
                ++intervalReads_;
                return interval_;
            },
            random_);
    }

    testing::TempFolder folder_;
    // A reference into folder_, so folder_ must stay declared above it: members are initialised in
    // declaration order.
    const fs::path& dir_ = folder_.path();
    AnnModel model_;
    RandomSource random_;
    float interval_ = 0.1f;
    int intervalReads_ = 0;
};

// Everything the import may change; a rejection must leave all of it.
struct Snapshot {
    std::int32_t classes, shapes;
    ImageStore classImages, shapeImages;
    std::vector<float> weights;
    explicit Snapshot(const AnnModel& m)
        : classes(m.ClassCount),
          shapes(m.ShapeCount),
          classImages(m.ClassImages),
          shapeImages(m.ShapeImages),
          weights(m.Weights) {}
    bool operator==(const Snapshot&) const = default;
};

TEST_F(ImportBitmapTest, FirstImageSetsTheSizeAndTheNeuron) {
    const ImportResult result = Import(ListKind::Classes, Uniform("a.bmp", 32, 24));
    EXPECT_EQ(result.outcome, ImportOutcome::Imported);
    EXPECT_EQ(result.message(), nullptr);
    EXPECT_TRUE(result.setSize);
    EXPECT_EQ(model_.ShapeWidth, 32);
    EXPECT_EQ(model_.ShapeHeight, 24);
    EXPECT_EQ(model_.ClassCount, 1);
    EXPECT_EQ(model_.ClassImages, ImageStore(32 * 24, 100));
    // 32 x 24 = 768 pixel weights and one output make 769 floats for the neuron. The interval is
    // read once for the image, not once for each weight.
    ASSERT_EQ(model_.Weights.size(), 32u * 24 + 1);
    EXPECT_EQ(model_.Output(0), 0.0f);
    EXPECT_EQ(intervalReads_, 1);
}

TEST_F(ImportBitmapTest, NewNeuronWeightsAreDrawnPixelByPixelAndOthersKept) {
    Import(ListKind::Classes, Uniform("a.bmp", 3, 2));
    model_.Output(0) = 0.75f;
    const std::vector<float> first = formes::testing::PixelWeights(model_, 0);
    // A copy taken just before the import gives the same numbers as random_ will, so the loop
    // below can check both the order of the draws and that 5 was cut to 1.
    RandomSource twin = random_;
    interval_ = 5;  // taken as 1
    ASSERT_EQ(Import(ListKind::Classes, Uniform("b.bmp", 3, 2, 7)).outcome,
              ImportOutcome::Imported);
    EXPECT_EQ(model_.ClassCount, 2);
    EXPECT_EQ(formes::testing::PixelWeights(model_, 0), first);
    EXPECT_EQ(model_.Output(0), 0.75f);
    for (float w : formes::testing::PixelWeights(model_, 1)) EXPECT_EQ(w, RandomWeight(twin, 1.0f));
    EXPECT_EQ(ImageStore(model_.ClassImages.begin() + 6, model_.ClassImages.end()),
              ImageStore(6, 7));
}

TEST_F(ImportBitmapTest, ShapesNeverReadTheIntervalNorTouchTheWeights) {
    Import(ListKind::Classes, Uniform("a.bmp", 4, 4));
    const std::vector<float> weights = model_.Weights;
    const int reads = intervalReads_;
    // Calls ImportBitmap directly with an interval that throws: an import that read it even once
    // would fail here instead of just raising a count.
    const ImportResult result = ImportBitmap(
        model_, ListKind::Shapes, Uniform("s.bmp", 4, 4),
        []() -> float { throw ConversionError("not a number"); }, random_);
    EXPECT_EQ(result.outcome, ImportOutcome::Imported);
    EXPECT_FALSE(result.setSize);
    EXPECT_EQ(model_.ShapeCount, 1);
    EXPECT_EQ(model_.Weights, weights);
    EXPECT_EQ(intervalReads_, reads);
}

TEST_F(ImportBitmapTest, ImagesOfAnotherSizeAreRefused) {
    // Only the shape list holds an image: a class image must still match it.
    Import(ListKind::Shapes, Uniform("s.bmp", 8, 8));
    const Snapshot before(model_);
    // Same width, one row more: a single differing side is enough. The interval is still unread
    // afterwards, so the size is checked first.
    const ImportResult result = Import(ListKind::Classes, Uniform("c.bmp", 8, 9));
    EXPECT_EQ(result.outcome, ImportOutcome::DifferentSize);
    EXPECT_STREQ(result.message(), "images must have the same size");
    EXPECT_FALSE(result.setSize);
    EXPECT_TRUE(Snapshot(model_) == before);
    EXPECT_EQ(intervalReads_, 0);
}

TEST_F(ImportBitmapTest, TooBigFirstImageLeavesItsSizeBehind) {
    // 161 is one above the largest accepted side, 160. The refusal still leaves 161 x 10 in the
    // model, so the next import must go by the empty lists, not by the stored size, to know
    // whether a size is settled.
    const ImportResult result = Import(ListKind::Classes, Uniform("wide.bmp", 161, 10));
    EXPECT_EQ(result.outcome, ImportOutcome::TooBig);
    EXPECT_STREQ(result.message(), "image too big");
    EXPECT_TRUE(result.setSize);
    EXPECT_EQ(model_.ShapeWidth, 161);
    EXPECT_EQ(model_.ShapeHeight, 10);
    EXPECT_EQ(model_.ClassCount, 0);
    EXPECT_TRUE(model_.Weights.empty());
    EXPECT_EQ(intervalReads_, 0);
    // The next image into the still empty lists sets the size anew.
    EXPECT_EQ(Import(ListKind::Classes, Uniform("ok.bmp", 160, 160)).outcome,
              ImportOutcome::Imported);
    EXPECT_EQ(model_.ShapeWidth, 160);
}

TEST_F(ImportBitmapTest, FailingIntervalLeavesCountsStoresAndWeights) {
    Import(ListKind::Classes, Uniform("a.bmp", 5, 5));
    // The second image has the right size, so only the interval can fail. No class may be added
    // without its weights, hence the whole snapshot must match.
    const Snapshot before(model_);
    EXPECT_THROW(
        ImportBitmap(
            model_, ListKind::Classes, Uniform("b.bmp", 5, 5),
            []() -> float { throw ConversionError("« x » n'est pas un nombre valide"); }, random_),
        ConversionError);
    EXPECT_TRUE(Snapshot(model_) == before);
}

TEST_F(ImportBitmapTest, UnreadableFileThrowsWithTheModelUnchanged) {
    Import(ListKind::Classes, Uniform("a.bmp", 5, 5));
    const Snapshot before(model_);
    EXPECT_THROW(Import(ListKind::Classes, (dir_ / "missing.bmp").string()), BitmapError);
    formes::testing::WriteBytes((dir_ / "junk.bmp").string(), {'B', 'M', 1, 2, 3});
    EXPECT_THROW(Import(ListKind::Shapes, (dir_ / "junk.bmp").string()), BitmapError);
    EXPECT_TRUE(Snapshot(model_) == before);
}

// Choosing the reader by the file's first bytes must not open a FIFO, which would
// wait for a writer: one is sent after a while so that a hanging import ends.
TEST_F(ImportBitmapTest, FifoIsUnreadableWithoutWaiting) {
    const std::string fifo = (dir_ / "pipe.bmp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs on its own thread so that the wait below can time out. Returning a text for both
    // endings lets one comparison tell an import from the refusal.
    auto import = std::async(std::launch::async, [&]() -> std::string {
        try {
            Import(ListKind::Shapes, fifo);
            return "imported";
        } catch (const BitmapError& e) {
            return e.what();
        }
    });
    if (import.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the import waits on the FIFO";
        // Opening the write end releases a reader blocked in open, and closing it gives end of
        // file; without this get() would wait forever. O_NONBLOCK makes the open fail at once
        // rather than block when no reader is there.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(import.get(), fifo + " : fichier illisible");
    EXPECT_EQ(model_.ShapeCount, 0);
}

TEST_F(ImportBitmapTest, EmptiedListsLetTheNextImageSetANewSize) {
    Import(ListKind::Classes, Uniform("a.bmp", 4, 4));
    Import(ListKind::Shapes, Uniform("s.bmp", 4, 4));
    // Both lists have to be empty: one image left in either would still fix the size at 4 x 4.
    RemoveClass(model_, 0);
    RemoveShape(model_, 0);
    const ImportResult result = Import(ListKind::Shapes, Uniform("big.bmp", 12, 6));
    EXPECT_TRUE(result.setSize);
    EXPECT_EQ(model_.PixelCount(), 72);
    EXPECT_EQ(model_.ShapeImages.size(), 72u);  // the store is resized to the new count
}

TEST_F(ImportBitmapTest, PixelsBecomeGreyLevelsRowByRowFromTheTop) {
    const std::string grey = (dir_ / "grey.bmp").string();
    formes::testing::WriteGreyBmp(grey, 3, 2, {0, 1, 2, 253, 254, 255});
    Import(ListKind::Classes, grey);
    EXPECT_EQ(model_.ClassImages, (ImageStore{0, 1, 2, 253, 254, 255}));

    const std::string colour = (dir_ / "colour.bmp").string();
    // With the usual weights 0.587 and 0.114, (0, 10, 80) sums by hand to 5.87 + 9.12 + 0.01 = 15
    // and (0, 30, 170) to 17.61 + 19.38 + 0.01 = 37, yet 14 and 37 are expected: float rounding
    // puts the first just below the whole number. A change in the precision or order of the sum
    // can flip either.
    formes::testing::WriteRgbBmp(
        colour, 3, 2, {0, 10, 80, 0, 30, 170, 255, 255, 255, 0, 0, 0, 9, 9, 9, 255, 0, 0});
    Import(ListKind::Shapes, colour);
    // On the truncation edge (0, 10, 80) gives 14 and (0, 30, 170) 37; red 0.299 * 255 + 0.01.
    EXPECT_EQ(model_.ShapeImages, (ImageStore{14, 37, 255, 0, 9, 76}));
}

// The reader is chosen by the first bytes, whatever the name; a name in .png only
// says which format a file that is neither was meant to be.
TEST_F(ImportBitmapTest, TheFirstBytesChooseTheReaderAndTheNameTheRefusal) {
    const std::vector<std::uint8_t> cutSignature{0x89, 'P', 'N', 'G'};
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> bmp = testing::GreyBmpBytes(2, 1, {7, 250});
    // An empty file has no first bytes, so there the name picks the message; text.PNG shows that
    // the case of the extension does not count.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* refusal;  // after "path : "; nullptr when read
    } cases[] = {
        {"cut.png", cutSignature, "PNG illisible, données tronquées"},
        {"cut.bmp", cutSignature, "PNG illisible, données tronquées"},
        {"empty.png", {}, "PNG illisible, données tronquées"},
        {"empty.bmp", {}, "données tronquées"},
        {"text.png", text, "pas un fichier PNG"},
        {"text.PNG", text, "pas un fichier PNG"},
        {"text.bmp", text, "pas un fichier BMP"},
        {"bmp.png", bmp, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / c.name).string();
        testing::WriteBytes(path, c.bytes);
        try {
            const RgbImage image = ReadImageFile(path, kMaxImageSide);
            EXPECT_EQ(c.refusal, nullptr);
            EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{7, 7, 7, 250, 250, 250}));
        } catch (const BitmapError& error) {
            ASSERT_NE(c.refusal, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()), path + " : " + c.refusal);
        }
    }
}

}  // namespace
}  // namespace formes
