#include "batch_import.h"

#include <gtest/gtest.h>

#include <utility>

#include "bmp_writer.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

class ImportBatchTest : public ::testing::Test {
  protected:
    void SetUp() override { random_.Seed(5); }

    // Five 4 x 3 files of levels 10, 20, ...; the third of another size when asked.
    std::vector<std::string> Files(bool thirdOfAnotherSize = false) {
        std::vector<std::string> paths;
        for (int i = 0; i < 5; ++i) {
            const std::string path = (folder_.path() / ("f" + std::to_string(i) + ".bmp")).string();
            const bool other = thirdOfAnotherSize && i == 2;
            formes::testing::WriteUniformBmp(path, other ? 5 : 4, 3, std::uint8_t(10 * (i + 1)));
            paths.push_back(path);
        }
        return paths;
    }

    BatchImportResult Import(ListKind list, const std::vector<std::string>& paths) {
        return ImportBatch(
            model_, list, paths, [] { return 0.1f; }, random_, callbacks_);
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
    EXPECT_THROW(Import(ListKind::Classes, paths), BitmapError);
    EXPECT_EQ(model_.ClassCount, 2);
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace formes
