/*
 * Checks how a labelled set is read from a tree of class folders or from a pair of IDX files, and
 * how it is then dealt into a model's lists. Each test writes its input into a temporary folder of
 * its own, reads it back and compares names, order and grey values. The pixel values are chosen so
 * that a grey level tells which image it came from. Faulty inputs are listed in tables, and each
 * must end in a DatasetError whose text is checked for the file at fault and the reason.
 */
#include "labelled_set.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bitmap_import.h"
#include "bmp_writer.h"
#include "idx_file.h"
#include "idx_writer.h"
#include "random_weights.h"
#include "same_bits.h"
#include "test_files.h"
#include "test_names.h"

namespace formes {
namespace {

// The folders' images are read on several threads.
WorkerPool& Readers() {
    // Built at the first call and then shared by the folder tests, so the pool is not made again
    // for each read.
    static WorkerPool pool(3);
    return pool;
}

using testing::TempFolder;
using testing::WriteGreyBmp;

// A 2 x 1 image of two grey levels.
std::vector<std::uint8_t> Two(std::uint8_t left, std::uint8_t right) { return {left, right}; }

// Three classes of unequal counts, named so that the folders' order is not the
// order they are written in: c_croix (first image the class image, 3 examples),
// a_carre (classe.bmp and 3 examples), b_rond (first image the class image, 2).
// A file beside the class folders and a hidden folder are not classes.
void WriteTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    for (const char* name : {"a_carre", "b_rond", "c_croix", ".cache"})
        fs::create_directory(root / name);
    // The greys name their file: 30 to 37 for c_croix, 10 to 15 and 0, 1 for a_carre, 20 to 25 for
    // b_rond. A misplaced image therefore shows up as a wrong value. Keep them distinct when
    // adding files.
    WriteGreyBmp((root / "c_croix" / "c0.bmp").string(), 2, 1, Two(30, 31));
    WriteGreyBmp((root / "c_croix" / "c1.bmp").string(), 2, 1, Two(32, 33));
    WriteGreyBmp((root / "c_croix" / "c2.bmp").string(), 2, 1, Two(34, 35));
    WriteGreyBmp((root / "c_croix" / "c3.bmp").string(), 2, 1, Two(36, 37));
    // Written in the order z, classe, m, b, so that the expected b, m, z can't come from the order
    // of creation.
    WriteGreyBmp((root / "a_carre" / "z.bmp").string(), 2, 1, Two(10, 11));
    WriteGreyBmp((root / "a_carre" / "classe.bmp").string(), 2, 1, Two(0, 1));
    WriteGreyBmp((root / "a_carre" / "m.bmp").string(), 2, 1, Two(12, 13));
    WriteGreyBmp((root / "a_carre" / "b.bmp").string(), 2, 1, Two(14, 15));
    WriteGreyBmp((root / "b_rond" / "r1.bmp").string(), 2, 1, Two(20, 21));
    WriteGreyBmp((root / "b_rond" / "r2.bmp").string(), 2, 1, Two(22, 23));
    WriteGreyBmp((root / "b_rond" / "r3.bmp").string(), 2, 1, Two(24, 25));
    WriteGreyBmp((root / "stray.bmp").string(), 2, 1, Two(99, 99));
    // The hidden folder holds a valid image of the common size, so it can't be passed over merely
    // for being empty.
    WriteGreyBmp((root / ".cache" / "x.bmp").string(), 2, 1, Two(98, 98));
}

// Cuts the n-th image out of a store of images laid end to end. The 2 is the size of a 2 x 1
// image: n = 2 gives bytes 4 and 5. There is no bounds check, so callers must know that the store
// holds more than n images.
std::vector<std::uint8_t> ImageOf(const ImageStore& store, std::size_t n) {
    return {store.begin() + std::ptrdiff_t(2 * n), store.begin() + std::ptrdiff_t(2 * n + 2)};
}

// With PrototypeChoice::First, classe.bmp is the prototype where there is one and all the other
// images are examples. Elsewhere the first file by name becomes the prototype and leaves the
// examples: r1 for b_rond, c0 for c_croix.
TEST(ClassFolders, ClassesByFolderNameExamplesByFileNameAndTheClassImageApart) {
    TempFolder folder;
    WriteTree(folder.path());
    const LabelledSet set =
        ReadClassFolders(folder.path().string(), PrototypeChoice::First, Readers());
    // An assertion and not an expectation, because the lines below index the classes and must not
    // run on a shorter vector.
    ASSERT_EQ(set.classes.size(), 3u);
    EXPECT_EQ(set.width, 2);
    EXPECT_EQ(set.height, 1);
    const LabelledClass& a = set.classes[0];
    EXPECT_EQ(a.name, "a_carre");
    EXPECT_EQ(a.prototypeName, "a_carre");
    EXPECT_EQ(a.prototype, Two(0, 1));
    EXPECT_EQ(a.exampleNames, (std::vector<std::string>{"b", "m", "z"}));
    // Example 2 is z.bmp, whose greys are 10 and 11: the pixels must follow the same sorted order
    // as the names.
    EXPECT_EQ(ImageOf(a.examples, 2), Two(10, 11));
    const LabelledClass& b = set.classes[1];
    EXPECT_EQ(b.name, "b_rond");
    EXPECT_EQ(b.prototype, Two(20, 21));
    EXPECT_EQ(b.exampleNames, (std::vector<std::string>{"r2", "r3"}));
    EXPECT_EQ(set.classes[2].exampleNames, (std::vector<std::string>{"c1", "c2", "c3"}));
}

TEST(ClassFolders, TheListsTakeTheExamplesRoundRobinBalancedToTheSmallestCount) {
    TempFolder folder;
    WriteTree(folder.path());
    const LabelledSet set =
        ReadClassFolders(folder.path().string(), PrototypeChoice::First, Readers());

    // One cap on the examples per class, with the count each class then gives and the examples
    // left out, in class order.
    struct Case {
        std::optional<std::int64_t> cap;
        std::int64_t perClass;
        std::vector<std::int64_t> leftOut;
    };
    // The classes hold 3, 2 and 3 examples, so without a cap each gives 2 and 1, 0, 1 are left
    // out. A cap of 1 leaves 2, 1, 2. A cap of 9 is above the smallest count and changes nothing.
    // A cap of 0 takes none and leaves all 3, 2, 3.
    for (const Case& c : {Case{std::nullopt, 2, {1, 0, 1}}, Case{1, 1, {2, 1, 2}},
                          Case{9, 2, {1, 0, 1}}, Case{0, 0, {3, 2, 3}}}) {
        // No cap is shown as -1, which none of the caps in the table uses.
        SCOPED_TRACE(c.cap.value_or(-1));
        const Arrangement arrangement = PlanArrangement(set, c.cap);
        EXPECT_EQ(arrangement.perClass, c.perClass);
        EXPECT_EQ(arrangement.leftOut, c.leftOut);
    }

    AnnModel model;
    model.ClassCount = 1;  // whatever the lists held is replaced
    RandomSource random;
    random.Seed(7);
    const LabelledLists lists =
        ImportLabelledSet(model, set, PlanArrangement(set, std::nullopt), 0.25f, random);
    EXPECT_EQ(lists.classNames, (std::vector<std::string>{"a_carre", "b_rond", "c_croix"}));
    // The first example of each class comes before the second of any: b, r2, c1, then m, r3, c2.
    // With two per class, z and c3 are the ones left out.
    EXPECT_EQ(lists.shapeNames, (std::vector<std::string>{"b", "r2", "c1", "m", "r3", "c2"}));
    // The counts are asserted because ImageOf below reads up to class 1 and shape 5 without
    // checking.
    ASSERT_EQ(model.ClassCount, 3);
    ASSERT_EQ(model.ShapeCount, 6);
    EXPECT_EQ(model.ShapeWidth, 2);
    EXPECT_EQ(model.ShapeHeight, 1);
    EXPECT_EQ(ImageOf(model.ClassImages, 1), Two(20, 21));
    // Shape 4 is r3 and shape 5 is c2, by the order of the names above.
    EXPECT_EQ(ImageOf(model.ShapeImages, 4), Two(24, 25));
    EXPECT_EQ(ImageOf(model.ShapeImages, 5), Two(34, 35));

    // The neurons are drawn as the imports of the three class files would draw them.
    AnnModel imported;
    // The same seed only gives the same weights if both ways draw in the same order, so the files
    // below are imported in class order and with the same 0.25f.
    RandomSource same;
    same.Seed(7);
    for (const char* file : {"a_carre/classe.bmp", "b_rond/r1.bmp", "c_croix/c0.bmp"})
        ImportBitmap(
            imported, ListKind::Classes, (folder.path() / file).string(), [] { return 0.25f; },
            same);
    EXPECT_TRUE(testing::SameBits(model.Weights, imported.Weights));
    EXPECT_EQ(model.ClassImages, imported.ClassImages);
}

// The callback's return value is the request to stop: true must give an empty optional and false
// the whole set.
TEST(ClassFolders, TheReadTellsHowFarItIsAndStopsWhenAsked) {
    TempFolder folder;
    WriteTree(folder.path());
    for (const bool stop : {false, true}) {
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        const std::optional<LabelledSet> set =
            ReadClassFolders(folder.path().string(), PrototypeChoice::First, Readers(),
                             [&](std::size_t done, std::size_t total) {
                                 calls.emplace_back(done, total);
                                 return stop;
                             });
        // The 4 images of a_carre, 3 of b_rond and 4 of c_croix make 11, while stray.bmp and the
        // hidden folder don't count. Both runs expect the single call (11, 11), so a stop asked
        // for when everything is already read must still discard the set.
        EXPECT_EQ(set.has_value(), !stop);
        // Eleven images in the three class folders (classe.bmp included).
        EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{11, 11}}));
    }
}

// In Mean mode the prototype is computed from the examples, so no image has to be taken from them
// to serve as one.
TEST(ClassFolders, TheMeanPrototypeRoundsHalvesUpAndKeepsTheFirstImageAnExample) {
    TempFolder folder;
    const auto root = folder.path();
    std::filesystem::create_directory(root / "k");
    std::filesystem::create_directory(root / "l");
    // Per pixel: 0 and 1 give 0.5 -> 1; 0 and 0 and... see the second class.
    WriteGreyBmp((root / "k" / "1.bmp").string(), 2, 1, Two(0, 1));
    // Pixel 0 averages to 0.5 and pixel 1 to (1 + 2) / 2 = 1.5. Both are exact halves and must go
    // up, to 1 and 2.
    WriteGreyBmp((root / "k" / "2.bmp").string(), 2, 1, Two(1, 2));
    // Pixel 0: (0 + 0 + 1) / 3 -> 0; pixel 1: (254 + 255 + 255) / 3 = 254.67 -> 255.
    WriteGreyBmp((root / "l" / "classe.bmp").string(), 2, 1, Two(77, 77));
    WriteGreyBmp((root / "l" / "a.bmp").string(), 2, 1, Two(0, 254));
    WriteGreyBmp((root / "l" / "b.bmp").string(), 2, 1, Two(0, 255));
    WriteGreyBmp((root / "l" / "c.bmp").string(), 2, 1, Two(1, 255));
    const LabelledSet set = ReadClassFolders(root.string(), PrototypeChoice::Mean, Readers());
    ASSERT_EQ(set.classes.size(), 2u);
    EXPECT_EQ(set.classes[0].prototype, Two(1, 2));
    EXPECT_EQ(set.classes[0].prototypeName, "k (moyenne)");
    // Both images remain examples, where First would have left one.
    EXPECT_EQ(set.classes[0].Count(), 2);
    // The 77 of classe.bmp must take no part: counted in, it would give pixel 0 a mean of (77 + 0
    // + 0 + 1) / 4 = 19.5 instead of 0.33.
    EXPECT_EQ(set.classes[1].prototype, Two(0, 255));
    EXPECT_EQ(set.classes[1].exampleNames, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ClassFolders, AFaultyTreeIsRefusedNamingTheFileOrFolder) {
    // A tree to build and what the refusal must say. An empty blamed path skips the check of the
    // message's start, for the faults that lie with no single file or folder.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string blamed;  // the message starts with this path, relative to the root
        std::string says;
    };
    namespace fs = std::filesystem;
    const std::vector<Case> cases = {
        {"NoClassFolder",
         [](const fs::path& root) { WriteGreyBmp((root / "a.bmp").string(), 2, 1, Two(0, 0)); }, "",
         "aucun dossier de classe"},
        {"EmptyClass",
         [](const fs::path& root) {
             fs::create_directory(root / "a");
             fs::create_directory(root / "b");
             WriteGreyBmp((root / "a" / "x.bmp").string(), 2, 1, Two(0, 0));
         },
         "b", "aucune image"},
        {"OtherSize",
         [](const fs::path& root) {
             // Both images have two pixels, 2 x 1 and 1 x 2, so comparing pixel counts would not
             // be enough to tell them apart.
             fs::create_directory(root / "a");
             WriteGreyBmp((root / "a" / "x.bmp").string(), 2, 1, Two(0, 0));
             WriteGreyBmp((root / "a" / "y.bmp").string(), 1, 2, Two(0, 0));
         },
         "a/y.bmp", kMessageSameSize},
        {"TooBig",
         [](const fs::path& root) {
             // Only the width is large here, and it must be enough to refuse the image by itself.
             fs::create_directory(root / "a");
             WriteGreyBmp((root / "a" / "x.bmp").string(), 161, 1,
                          std::vector<std::uint8_t>(161, 0));
         },
         "a/x.bmp", kMessageTooBig},
        {"NoExampleToAverage",
         [](const fs::path& root) {
             // classe.bmp is not an example, so this class has an image but nothing to average.
             // The read below uses Mean for the sake of this case.
             fs::create_directory(root / "a");
             WriteGreyBmp((root / "a" / "classe.bmp").string(), 2, 1, Two(0, 0));
         },
         "", "a : aucun exemple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.make(folder.path());
        const std::string root = folder.path().string();
        try {
            ReadClassFolders(root, PrototypeChoice::Mean, Readers());
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DatasetError& error) {
            const std::string message = error.what();
            if (!c.blamed.empty()) {
                // Searching backwards from position 0 can only match at the very start, which
                // makes this a test of the prefix.
                EXPECT_EQ(message.rfind((folder.path() / c.blamed).string() + " : ", 0), 0u)
                    << message;
            }
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

// Five 3 x 2 images labelled 3, 1, 3, 1, 3 beside a label 7 of none: classes "1"
// and "3", each image's value v its number i, so that grey = 255 - 10 i - p.
std::vector<std::uint8_t> FivePixels() {
    // Image i holds 10 i to 10 i + 5, row after row: image 3 holds 30 to 35, which read back as
    // greys 225 to 220.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 5; ++i)
        for (int p = 0; p < 6; ++p) pixels.push_back(std::uint8_t(10 * i + p));
    return pixels;
}
const std::vector<std::uint8_t> kFiveLabels = {3, 1, 3, 1, 3};

struct IdxForm {
    bool gzipImages;
    bool gzipLabels;
};
// GoogleTest finds this overload by argument lookup to print a parameter, and the suite below also
// uses it to name the tests. The text must therefore stay within letters, digits and underscores
// and differ for each form.
void PrintTo(const IdxForm& form, std::ostream* out) {
    *out << (form.gzipImages ? "gz" : "plain") << "_" << (form.gzipLabels ? "gz" : "plain");
}

class IdxPair : public ::testing::TestWithParam<IdxForm> {};

// Label 3 comes first in the file, so finding class "1" at index 0 shows that the order is by
// value and not by first appearance.
TEST_P(IdxPair, LabelsNameTheClassesInValueOrderAndTheGreyIsTheInkReversed) {
    TempFolder folder;
    const auto images = testing::IdxImageBytes(5, 2, 3, FivePixels());
    const auto labels = testing::IdxLabelBytes(kFiveLabels);
    testing::WriteBytes(folder.File("images"),
                        GetParam().gzipImages ? testing::Gzipped(images) : images);
    testing::WriteBytes(folder.File("labels"),
                        GetParam().gzipLabels ? testing::Gzipped(labels) : labels);

    const LabelledSet set =
        ReadIdxPair(folder.File("images"), folder.File("labels"), PrototypeChoice::First);
    EXPECT_EQ(set.width, 3);
    EXPECT_EQ(set.height, 2);
    ASSERT_EQ(set.classes.size(), 2u);
    EXPECT_EQ(set.classes[0].name, "1");
    // Image 1 is the first one labelled 1. Its values 10 to 15 become 255 - 10 = 245 down to 240.
    EXPECT_EQ(set.classes[0].prototype, (std::vector<std::uint8_t>{245, 244, 243, 242, 241, 240}));
    // The number in the name is the image's position in the whole file, from 0 and padded to six
    // digits, not its rank within the class.
    EXPECT_EQ(set.classes[0].exampleNames, (std::vector<std::string>{"1-000003"}));
    EXPECT_EQ(set.classes[0].examples[0], 225);
    EXPECT_EQ(set.classes[1].name, "3");
    EXPECT_EQ(set.classes[1].prototype[5], 250);
    // Image 0 has become the prototype, so the examples of class "3" start at image 2. The mean
    // below keeps it among them.
    EXPECT_EQ(set.classes[1].exampleNames, (std::vector<std::string>{"3-000002", "3-000004"}));

    const LabelledSet mean =
        ReadIdxPair(folder.File("images"), folder.File("labels"), PrototypeChoice::Mean);
    EXPECT_EQ(mean.classes[1].prototypeName, "3 (moyenne)");
    EXPECT_EQ(mean.classes[1].exampleNames,
              (std::vector<std::string>{"3-000000", "3-000002", "3-000004"}));
    EXPECT_EQ(mean.classes[1].prototype[0], 235);  // (255 + 235 + 215) / 3
}

INSTANTIATE_TEST_SUITE_P(Forms, IdxPair,
                         ::testing::Values(IdxForm{false, false}, IdxForm{true, false},
                                           IdxForm{false, true}, IdxForm{true, true}),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

TEST(IdxFiles, AHeaderThatLiesIsRefusedNamingTheFile) {
    const std::vector<std::uint8_t> pixels = FivePixels();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> images;
        std::vector<std::uint8_t> labels;
        std::string blamed;  // "images" or "labels"
        std::string says;
    };
    // Ten bytes stop inside the 16-byte IDX image header, after the magic number, the count and
    // half of the rows field.
    auto truncated = testing::IdxImageBytes(5, 2, 3, pixels);
    truncated.resize(10);
    auto badGzip = testing::Gzipped(testing::IdxImageBytes(5, 2, 3, pixels));
    // A gzip file ends with an 8-byte trailer, so removing 12 bytes also cuts into the compressed
    // data.
    badGzip.resize(badGzip.size() - 12);
    const auto labels = testing::IdxLabelBytes(kFiveLabels);
    // The data is 5 x 2 x 3 = 30 bytes. A count of 6 announces 36 and a count of 4 only 24, and
    // both are refused. The count 0x7fffffff with 160 x 160 images gives a product far beyond 32
    // bits, and 0x80000000 itself is one more than a signed 32-bit integer holds.
    const std::vector<Case> cases = {
        {"CountAboveTheData", testing::IdxImageBytes(6, 2, 3, pixels), labels, "images",
         "annonce 36"},
        {"CountBelowTheData", testing::IdxImageBytes(4, 2, 3, pixels), labels, "images",
         "le fichier en a 30"},
        {"HugeCount", testing::IdxImageBytes(0x7fffffff, 160, 160, pixels), labels, "images",
         "annonce"},
        {"CountPastInt32", testing::IdxImageBytes(0x80000000, 2, 3, pixels), labels, "images",
         "déraisonnable"},
        {"GzipHugeCount", testing::Gzipped(testing::IdxImageBytes(0x7fffffff, 160, 160, pixels)),
         labels, "images", "annonce"},
        {"NoRows", testing::IdxImageBytes(5, 0, 3, pixels), labels, "images", "taille nulle"},
        {"WiderThanTheImport", testing::IdxImageBytes(5, 2, 161, pixels), labels, "images",
         kMessageTooBig},
        {"ImagesMagic", testing::IdxImageBytes(5, 2, 3, pixels, 0x00000801), labels, "images",
         "0x00000801"},
        {"LabelsForImages", testing::IdxImageBytes(5, 2, 3, pixels),
         testing::IdxImageBytes(5, 2, 3, pixels), "labels", "nombre magique"},
        {"TruncatedHeader", truncated, labels, "images", "tronqué"},
        {"CutGzip", badGzip, labels, "images", "gzip tronqué"},
        {"FewerLabels", testing::IdxImageBytes(5, 2, 3, pixels), testing::IdxLabelBytes({1, 2, 3}),
         "labels", "3 étiquettes pour 5 images"},
        {"Empty", {}, labels, "images", "tronqué"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        testing::WriteBytes(folder.File("images"), c.images);
        testing::WriteBytes(folder.File("labels"), c.labels);
        try {
            ReadIdxPair(folder.File("images"), folder.File("labels"), PrototypeChoice::First);
            ADD_FAILURE() << "accepted";
        } catch (const DatasetError& error) {
            const std::string message = error.what();
            // With both files passed to the reader, the prefix shows that the right one of the two
            // is blamed.
            EXPECT_EQ(message.rfind(folder.File(c.blamed) + " : ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

// The kind comes from the content, since the file is called "file" in every case. Content that is
// too short or has another magic number gives no kind and no exception.
TEST(IdxFiles, TheKindIsTheMagicNumbersPlainOrCompressed) {
    const auto images = testing::IdxImageBytes(5, 2, 3, FivePixels());
    const auto labels = testing::IdxLabelBytes(kFiveLabels);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<IdxKind> kind;
    };
    const std::vector<Case> cases = {
        {"Images", images, IdxKind::Images},
        {"Labels", labels, IdxKind::Labels},
        {"GzipImages", testing::Gzipped(images), IdxKind::Images},
        {"GzipLabels", testing::Gzipped(labels), IdxKind::Labels},
        {"OtherMagic", testing::IdxImageBytes(5, 2, 3, FivePixels(), 0x00000802), std::nullopt},
        {"ThreeBytes", {0, 0, 8}, std::nullopt},
        {"Empty", {}, std::nullopt},
        {"GzipOfNothing", testing::Gzipped({}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        testing::WriteBytes(folder.File("file"), c.bytes);
        EXPECT_EQ(ReadIdxKind(folder.File("file")), c.kind);
    }
    TempFolder folder;
    // A file that isn't there also gives no kind, whereas ReadIdxLabels throws for one in the next
    // test.
    EXPECT_EQ(ReadIdxKind(folder.File("missing")), std::nullopt);
}

TEST(IdxFiles, AMissingFileIsNamed) {
    TempFolder folder;
    try {
        ReadIdxLabels(folder.File("absent"));
        ADD_FAILURE() << "accepted";
    } catch (const DatasetError& error) {
        EXPECT_EQ(std::string(error.what()), folder.File("absent") + " : fichier illisible");
    }
}

}  // namespace
}  // namespace formes
