/*
 * Tests the import of a list of image files in one call, which must leave the same result as
 * importing them one by one. The first tests use five small files to pin the order, the calls made
 * back to the caller, the stop request and what an unreadable file leaves behind. The
 * parameterised ones write hundreds of random pictures, run each case on a pool of one thread as
 * the reference, then on larger pools, and compare model, random draws, calls, counts and error.
 * One more test checks the room reserved for a very large batch.
 */
#include "batch_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "address_space.h"
#include "bmp_writer.h"
#include "errors.h"
#include "model_bytes.h"
#include "png_writer.h"
#include "program_pool.h"
#include "test_files.h"
#include "worker_pool.h"

namespace formes {
namespace {

// The fixed seed makes the weights drawn for class images repeat from run to run. Callbacks must
// be set before Import is called; one left unset stays default constructed, which the import has
// to accept.
class ImportBatchTest : public ::testing::Test {
  protected:
    void SetUp() override { random_.Seed(5); }

    // Five 4 x 3 files of levels 10, 20, ...; the third of another size when asked.
    std::vector<std::string> Files(bool thirdOfAnotherSize = false) {
        std::vector<std::string> paths;
        for (int i = 0; i < 5; ++i) {
            const std::string path = (folder_.path() / ("f" + std::to_string(i) + ".bmp")).string();
            const bool other = thirdOfAnotherSize && i == 2;
            // Level 10 * (i + 1) tells the files apart in the store: index 3 holds 40. The odd
            // file differs in width alone.
            formes::testing::WriteUniformBmp(path, other ? 5 : 4, 3, std::uint8_t(10 * (i + 1)));
            paths.push_back(path);
        }
        return paths;
    }

    BatchImportResult Import(ListKind list, const std::vector<std::string>& paths) {
        return ImportBatch(
            model_, list, paths, [] { return 0.1f; }, random_, testing::ProgramPool(), callbacks_);
    }

    testing::TempFolder folder_;
    AnnModel model_;
    RandomSource random_;
    BatchImportCallbacks callbacks_;
};

TEST_F(ImportBatchTest, ImportsInOrderReportingEachFileAndGrowingTheStoreOnce) {
    std::vector<std::pair<std::size_t, ImportOutcome>> reported;
    callbacks_.fileDone = [&](std::size_t index, const ImportResult& result) {
        reported.emplace_back(index, result.outcome);
    };
    const std::vector<std::string> paths = Files(/*thirdOfAnotherSize=*/true);
    const BatchImportResult batch = Import(ListKind::Classes, paths);

    // A refused file counts as handled but not as imported, and does not end the batch: 5 handled,
    // 4 imported, with index 2 still reported below.
    EXPECT_EQ(batch.handled, 5u);
    EXPECT_EQ(batch.imported, 4u);
    EXPECT_FALSE(batch.stopped);
    const std::vector<std::pair<std::size_t, ImportOutcome>> expected{
        {0, ImportOutcome::Imported},
        {1, ImportOutcome::Imported},
        {2, ImportOutcome::DifferentSize},
        {3, ImportOutcome::Imported},
        {4, ImportOutcome::Imported}};
    EXPECT_EQ(reported, expected);
    ASSERT_EQ(model_.ClassCount, 4);
    // The refused file leaves no gap: the fourth file's image is the third entry.
    EXPECT_EQ(model_.Image(ListKind::Classes, 2)[0], 40);
    // The first file made room for the whole batch: no later file copied the store.
    EXPECT_GE(model_.ClassImages.capacity(), 5u * 12);
}

TEST_F(ImportBatchTest, AStopKeepsTheFilesHandledSoFarAndReadsNoMore) {
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    callbacks_.stopRequested = [&](std::size_t done, std::size_t total) {
        asked.emplace_back(done, total);
        // Stops at the second question. The pairs below show that it is asked after each file with
        // the running count and the batch size, and that no question follows a yes.
        return done == 2;
    };
    const BatchImportResult batch = Import(ListKind::Shapes, Files());
    EXPECT_EQ(batch.handled, 2u);
    EXPECT_EQ(batch.imported, 2u);
    EXPECT_TRUE(batch.stopped);
    EXPECT_EQ(model_.ShapeCount, 2);
    const std::vector<std::pair<std::size_t, std::size_t>> expected{{1, 5}, {2, 5}};
    EXPECT_EQ(asked, expected);
}

TEST_F(ImportBatchTest, IsNotAskedToStopAfterTheLastFile) {
    std::vector<std::size_t> asked;
    callbacks_.stopRequested = [&](std::size_t done, std::size_t) {
        asked.push_back(done);
        return done == 5;  // too late to stop anything
    };
    const BatchImportResult batch = Import(ListKind::Shapes, Files());
    EXPECT_FALSE(batch.stopped);
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 2, 3, 4}));
}

TEST_F(ImportBatchTest, AnUnreadableFileEndsTheBatchThereKeepingTheFilesBefore) {
    std::vector<std::string> paths = Files();
    formes::testing::WriteBytes(paths[2], {'B', 'M', 0, 1});
    std::vector<std::size_t> reported;
    callbacks_.fileDone = [&](std::size_t index, const ImportResult&) {
        reported.push_back(index);
    };
    // The exception means there is no result to read, so the class count and the calls already
    // made show that files 0 and 1 were kept. The failing file gets no call.
    EXPECT_THROW(Import(ListKind::Classes, paths), BitmapError);
    EXPECT_EQ(model_.ClassCount, 2);
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
}

// ---- Batches read on several threads ----

// A batch as files to write: from `files` on, each one of `width` x `height` grey
// levels drawn at random (every third one a PNG), the exceptions at their place.
struct SharedBatchCase {
    const char* name;
    ListKind list;
    std::size_t files;
    std::vector<std::size_t> otherSize = {};  // 7 x 5: refused for its size
    std::size_t tooBigFirst = 0;              // the first few of 170 x 4, into empty lists
    // SIZE_MAX stands for never in this and the next two fields: no index or count in these cases
    // reaches it.
    std::size_t unreadable = SIZE_MAX;        // not an image at all
    std::size_t stopAfter = SIZE_MAX;         // the caller stops the batch there
    // Counted from 1 and only over class images, since shapes do not read the interval: 250 fails
    // at index 249 when every earlier file was imported.
    std::size_t intervalFails = SIZE_MAX;     // the n-th reading of the interval throws
    bool classesFirst = false;                // 20 classes imported before the batch
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct; without it a failing case would be printed as raw bytes.
void PrintTo(const SharedBatchCase& c, std::ostream* out) { *out << c.name; }

const SharedBatchCase kSharedBatchCases[] = {
    {"Classes", ListKind::Classes, 300},
    {"ShapesAfterClasses", ListKind::Shapes, 700, {}, 0, SIZE_MAX, SIZE_MAX, SIZE_MAX, true},
    {"RefusedFilesAmongThem",
     ListKind::Shapes,
     600,
     {0, 101, 102, 599},
     0,
     SIZE_MAX,
     SIZE_MAX,
     SIZE_MAX,
     true},
    {"TooBigFirstThenTheirOwnSize", ListKind::Classes, 400, {}, 3},
    {"UnreadableFileEndsIt", ListKind::Classes, 500, {40}, 0, 333},
    {"StoppedByTheCaller", ListKind::Shapes, 500, {}, 0, SIZE_MAX, 217, SIZE_MAX, true},
    {"IntervalThatFails", ListKind::Classes, 400, {}, 0, SIZE_MAX, SIZE_MAX, 250},
};

// What a batch import left: the model's bytes, the next draw of the random source,
// every callback in order, the result and the error.
struct BatchOutcome {
    std::vector<std::uint8_t> model;
    // A batch that took more or fewer draws than the serial one would, bar a chance match, give
    // another number here.
    std::int32_t nextDraw = 0;
    std::vector<std::string> calls;
    std::string error;
    std::size_t handled = 0, imported = 0;
    bool stopped = false;
    bool operator==(const BatchOutcome&) const = default;
};

class SharedBatch : public ::testing::TestWithParam<std::tuple<SharedBatchCase, int>> {
  protected:
    std::vector<std::string> Write(const SharedBatchCase& c) {
        std::mt19937 engine(17);
        std::vector<std::string> paths;
        const auto contains = [](const std::vector<std::size_t>& v, std::size_t i) {
            return std::find(v.begin(), v.end(), i) != v.end();
        };
        for (std::size_t i = 0; i < c.files; ++i) {
            const bool tooBig = i < c.tooBigFirst;
            const std::int32_t w = tooBig ? 170 : contains(c.otherSize, i) ? 7 : 6;
            const std::int32_t h = tooBig ? 4 : 5;
            std::vector<std::uint8_t> grey(std::size_t(w * h));
            for (auto& g : grey) g = std::uint8_t(engine());
            const bool png = i % 3 == 2;
            const std::string path =
                folder_.File("f" + std::to_string(i) + (png ? ".png" : ".bmp"));
            if (i == c.unreadable) {
                testing::WriteBytes(path, {'B', 'M', 0, 1});
            } else if (png) {
                testing::PngPicture picture;
                picture.width = std::uint32_t(w);
                picture.height = std::uint32_t(h);
                picture.samples.assign(grey.begin(), grey.end());
                EXPECT_TRUE(testing::WritePng(path, picture));
            } else {
                testing::WriteGreyBmp(path, w, h, grey);
            }
            paths.push_back(path);
        }
        return paths;
    }

    BatchOutcome Imported(const SharedBatchCase& c, const std::vector<std::string>& paths,
                          WorkerPool& pool) {
        AnnModel model;
        RandomSource random;
        random.Seed(9);
        BatchOutcome outcome;
        if (c.classesFirst) {
            // Takes files 1 to 20, not 0: RefusedFilesAmongThem makes file 0 a 7 x 5 image, which
            // would set the wrong size for the lists. These classes use up draws before the batch
            // starts, alike in each run.
            for (int k = 0; k < 20; ++k)
                ImportBitmap(
                    model, ListKind::Classes, paths[std::size_t(k) + 1], [] { return 0.5f; },
                    random);
        }
        std::size_t readings = 0;
        // The reading count, like the list of calls below, is a plain variable without a lock, so
        // ImportBatch must call the interval and the callbacks from one thread at a time.
        const auto interval = [&] {
            if (++readings == c.intervalFails) throw ConversionError("pas un nombre");
            return 0.25f;
        };
        BatchImportCallbacks callbacks;
        callbacks.fileDone = [&](std::size_t index, const ImportResult& result) {
            outcome.calls.push_back("done " + std::to_string(index) + " " +
                                    std::to_string(int(result.outcome)) +
                                    (result.setSize ? " size" : ""));
        };
        callbacks.stopRequested = [&](std::size_t done, std::size_t total) {
            outcome.calls.push_back("ask " + std::to_string(done) + "/" + std::to_string(total));
            return done == c.stopAfter;
        };
        try {
            const BatchImportResult batch =
                ImportBatch(model, c.list, paths, interval, random, pool, callbacks);
            outcome.handled = batch.handled;
            outcome.imported = batch.imported;
            outcome.stopped = batch.stopped;
        } catch (const std::exception& error) {
            // After an error handled, imported and stopped keep their initial values; the calls
            // and the model bytes, taken below in either case, show how far the batch got.
            outcome.error = error.what();
        }
        outcome.model = testing::ModelBytes(model);
        outcome.nextDraw = RandomBelow(random, 20001);
        return outcome;
    }

    testing::TempFolder folder_;
};

// Read on any number of threads, a batch gives the bits, the draws, the callbacks
// and the error of the files imported one after the other.
TEST_P(SharedBatch, GivesTheSerialImport) {
    const auto& [c, threads] = GetParam();
    const std::vector<std::string> paths = Write(c);
    WorkerPool one(1);
    const BatchOutcome serial = Imported(c, paths, one);
    WorkerPool pool(threads);
    // Guards against comparing two batches that both ended early. The case stopped at 217, for
    // instance, logs 217 done and 217 ask entries, 434 in all.
    EXPECT_TRUE(serial.calls.size() > 100) << "the batch should get far";
    // The second round reuses the same pool, so anything the first left in it would show.
    for (int round = 0; round < 2; ++round) {
        const BatchOutcome shared = Imported(c, paths, pool);
        EXPECT_EQ(shared.error, serial.error);
        EXPECT_EQ(shared.calls, serial.calls);
        EXPECT_EQ(shared.handled, serial.handled);
        EXPECT_EQ(shared.imported, serial.imported);
        EXPECT_EQ(shared.stopped, serial.stopped);
        EXPECT_EQ(shared.nextDraw, serial.nextDraw);
        ASSERT_TRUE(shared.model == serial.model) << "round " << round;
    }
}

std::vector<int> BatchThreadCounts() {
    std::vector<int> counts{2, 3};
    // Only a count above 3 is added, which keeps the list free of duplicates: 8 hardware threads
    // give 2, 3, 8. Equal counts would make two tests of one name, which GoogleTest rejects.
    if (HardwareThreads() > 3) counts.push_back(HardwareThreads());
    return counts;
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedBatch,
                         ::testing::Combine(::testing::ValuesIn(kSharedBatchCases),
                                            ::testing::ValuesIn(BatchThreadCounts())),
                         [](const auto& info) {
                             // The machine's own count stays out of the name, so 8 and 64 hardware
                             // threads give the same test, such as Classes_HardwareThreads.
                             const int threads = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    (threads > 3 ? std::string("HardwareThreads")
                                                 : std::to_string(threads) + "Threads");
                         });

// A batch of more than 4 GiB of images is placed once too: the first file makes
// room for every file of the batch (reserved, not touched).
TEST_F(ImportBatchTest, TheFirstFileMakesRoomForABatchOfMoreThanFourGibibytes) {
    // 9 * 2^29 bytes is 4,831,838,208, or 402,653,184 images of 12 bytes. That is above 2^32, so a
    // size computed in 32 bits would wrap and reserve only 536,870,912 bytes.
    constexpr std::size_t kFiles = (std::size_t{9} << 29) / 12;  // 4.5 GiB of 4 x 3 images
    if (!testing::kAddressSpaceCanBeBounded)
        GTEST_SKIP() << "the sanitizers' allocators take no such block";
    if (std::size_t(sysconf(_SC_PHYS_PAGES)) * std::size_t(sysconf(_SC_PAGESIZE)) < 2 * kFiles * 12)
        GTEST_SKIP() << "this machine has too little memory for a block of 4.5 GiB";
    const std::vector<std::string> paths = Files();
    // The last argument is the number of files still to come: with this one that makes kFiles, the
    // count the capacity is checked against.
    ASSERT_EQ(ImportBitmap(
                  model_, ListKind::Shapes, paths[0], [] { return 0.1f; }, random_, kFiles - 1)
                  .outcome,
              ImportOutcome::Imported);
    EXPECT_EQ(model_.ShapeImages.capacity(), kFiles * 12);
}

}  // namespace
}  // namespace formes
