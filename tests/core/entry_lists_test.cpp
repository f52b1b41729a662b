#include "entry_lists.h"

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "errors.h"
#include "model_builders.h"
#include "program_pool.h"
#include "run_fields.h"
#include "test_files.h"

namespace formes {
namespace {

TEST(EntryName, DropsTheFolderAndTheLastFourCharacters) {
    const struct {
        const char* path;
        const char* name;
    } kCases[] = {
        {"/a/b/carre.bmp", "carre"},
        {"rond.PNG", "rond"},
        {"dir.x/abc", ""},        // shorter than an extension: nothing is left
        {"/t/café.bmp", "café"},  // the extension's four characters, not bytes
        {"/t/abcdéèàù", "abcd"},  // four two-byte characters
        {"/t/x€€€€", "x"},        // four three-byte characters
        {"/t/archive.tar.gz", "archive.ta"},
    };
    for (const auto& c : kCases) EXPECT_EQ(EntryName(c.path), c.name) << c.path;
}

class EntryListsTest : public ::testing::Test {
  protected:
    void SetUp() override { random_.Seed(5); }

    std::string Bmp(const char* name, std::int32_t side, std::uint8_t level = 90) {
        const std::string path = (folder_.path() / name).string();
        testing::WriteUniformBmp(path, side, side, level);
        return path;
    }
    const auto& Interval() const { return interval_; }

    testing::TempFolder folder_;
    AnnModel model_;
    EntryLists lists_{model_};
    RandomSource random_;
    std::function<float()> interval_ = [] { return 0.1f; };
};

TEST_F(EntryListsTest, EachImportedFileIsNamedBeforeTheCallerHearsOfIt) {
    const std::vector<std::string> paths{Bmp("a.bmp", 4), Bmp("grand.bmp", 5), Bmp("b.bmp", 4)};
    std::vector<std::string> seen;
    BatchImportCallbacks callbacks;
    callbacks.fileDone = [&](std::size_t, const ImportResult& result) {
        seen.push_back(result.message() ? result.message()
                                        : lists_.names(ListKind::Classes).back());
    };
    lists_.importBatch(ListKind::Classes, paths, Interval(), random_, testing::ProgramPool(),
                       callbacks);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "images must have the same size", "b"}));
    EXPECT_EQ(lists_.importFile(ListKind::Shapes, Bmp("s1.bmp", 4), Interval(), random_).outcome,
              ImportOutcome::Imported);
    EXPECT_EQ(lists_.names(ListKind::Classes), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lists_.names(ListKind::Shapes), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(lists_.name(ListKind::Classes, 1), "b");
    EXPECT_EQ(lists_.name(ListKind::Classes, 2), "");
}

TEST_F(EntryListsTest, AnErrorKeepsTheNamesOfTheFilesBeforeIt) {
    const std::string missing = (folder_.path() / "absent.bmp").string();
    EXPECT_THROW(lists_.importBatch(ListKind::Classes, {Bmp("a.bmp", 4), missing, Bmp("b.bmp", 4)},
                                    Interval(), random_, testing::ProgramPool()),
                 BitmapError);
    EXPECT_EQ(lists_.names(ListKind::Classes), (std::vector<std::string>{"a"}));
    EXPECT_EQ(model_.ClassCount, 1);
}

TEST_F(EntryListsTest, RemovingAnEntryTakesItsNameWithIt) {
    lists_.importBatch(ListKind::Classes, {Bmp("a.bmp", 4), Bmp("b.bmp", 4), Bmp("c.bmp", 4)},
                       Interval(), random_, testing::ProgramPool());
    lists_.importBatch(ListKind::Shapes, {Bmp("s.bmp", 4)}, Interval(), random_,
                       testing::ProgramPool());
    lists_.removeEntry(ListKind::Classes, 1);
    lists_.removeEntry(ListKind::Shapes, 0);
    EXPECT_EQ(lists_.names(ListKind::Classes), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(lists_.names(ListKind::Shapes).empty());
    EXPECT_EQ(model_.ClassCount, 2);
    EXPECT_EQ(model_.ShapeCount, 0);
}

TEST(SameLists, ComparesCountsSidesAndTheCountedImagesOfBothLists) {
    const AnnModel base = testing::MakeModel(2, 1, {{0, 255}, {255, 0}});
    AnnModel shapes = base;
    shapes.ShapeImages = {1, 2, 3, 4, 5, 6};  // room past the count: not compared
    shapes.ShapeCount = 2;
    EXPECT_TRUE(SameLists(base, base));

    AnnModel other = shapes;
    other.ShapeImages[5] = 60;
    EXPECT_TRUE(SameLists(shapes, other));
    other.ShapeImages[3] = 40;
    EXPECT_FALSE(SameLists(shapes, other));

    AnnModel classes = base;
    classes.ClassImages[0] = 1;
    EXPECT_FALSE(SameLists(base, classes));

    AnnModel learned = base;
    learned.Weights[0] = 0.5f;  // weights are not the lists
    EXPECT_TRUE(SameLists(base, learned));

    AnnModel refused;  // emptied lists keep a refused header's sides
    refused.ShapeWidth = refused.ShapeHeight = 2147483647;
    EXPECT_TRUE(SameLists(refused, refused));
    EXPECT_FALSE(SameLists(refused, AnnModel{}));

    AnnModel turned = base;
    turned.ShapeWidth = 1;
    turned.ShapeHeight = 2;  // the same product, other sides
    EXPECT_FALSE(SameLists(base, turned));
}

TEST(RunFields, ReadsTheTextsInTheirLocaleWhenAsked) {
    RunFields fields;
    fields.decimalSeparator = ",";
    fields.initInterval = "1,5";
    fields.continuityLimit = "0,25";
    fields.continuityEnabled = true;
    fields.threshold = "7,5";
    fields.stopRule = StopRule::Margin;
    EXPECT_EQ(fields.InitInterval(), 1.0f);  // clamped to [0, 1]
    EXPECT_EQ(fields.ContinuityOption().limit, 0.25f);
    EXPECT_TRUE(fields.ContinuityOption().enabled);
    const AnnModel model = testing::MakeModel(1, 1, {{0}, {255}});
    EXPECT_EQ(fields.AutoOptions(model).threshold, 7.5f);
    EXPECT_EQ(fields.AutoOptions(model).stopRule, StopRule::Margin);

    fields.threshold = "7.5";  // a point where the locale writes a comma
    EXPECT_THROW(fields.AutoOptions(model), ConversionError);
}

TEST(RunFields, TheShapesTakePartOnlyTickedInWholeGroups) {
    AnnModel model = testing::MakeModel(1, 1, {{0}, {255}});
    RunFields fields;
    fields.includeShapes = true;
    EXPECT_TRUE(fields.ShapesTakePart(model));
    EXPECT_FALSE(fields.AutoOptions(model).includeShapes);  // no shape to include
    model.ShapeImages = {0, 255, 0};
    model.ShapeCount = 3;
    EXPECT_FALSE(fields.ShapesTakePart(model));
    model.ShapeCount = 2;
    EXPECT_TRUE(fields.AutoOptions(model).includeShapes);
    fields.includeShapes = false;
    EXPECT_FALSE(fields.AutoOptions(model).includeShapes);
}

}  // namespace
}  // namespace formes
