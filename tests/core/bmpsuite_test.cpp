// The public BMP Suite corpus read by our reader: every good file decodes, every
// questionable or bad file has its chosen outcome, and every outcome is the same
// on each read, from the file or from memory, whole or cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(FORMES_SHARED_DIR) / "bmpsuite";
constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

#define SKIP_WITHOUT_SUITE()                                                                 \
    do {                                                                                     \
        if (!fs::is_directory(kSuite / "g")) {                                               \
            GTEST_SKIP() << "BMP Suite not found in " << kSuite << "; corpus tests skipped"; \
        }                                                                                    \
    } while (false)

// What one read gave: the image, or the error's message.
struct Outcome {
    // False with an empty message is a third state: the header gave a size but no pixels were
    // decoded.
    bool decoded = false;
    RgbImage image;
    std::string message;
    // The message takes part, and it contains the name given to the reader, so two failed reads
    // are equal only if both were given the same name.
    bool operator==(const Outcome& o) const {
        return decoded == o.decoded && message == o.message && image.width == o.image.width &&
               image.height == o.image.height && image.rgb == o.image.rgb;
    }
};

// Only BitmapError becomes an outcome; another exception escapes and fails the test. When the read
// throws, the assignment never happens, so the image keeps its default state.
Outcome ReadFile(const fs::path& path, std::int32_t maxSide) {
    Outcome outcome;
    try {
        outcome.image = ReadBmpFile(path.string(), maxSide);
        // Returning without an exception does not prove there are pixels, so the image itself is
        // asked.
        outcome.decoded = outcome.image.decoded();
    } catch (const BitmapError& e) {
        outcome.message = e.what();
    }
    return outcome;
}

// The size is separate from the vector so that a prefix can be read without copying it; it must
// not exceed bytes.size().
Outcome ReadMemory(const std::vector<std::uint8_t>& bytes, std::size_t size,
                   const std::string& name, std::int32_t maxSide) {
    Outcome outcome;
    try {
        outcome.image = ReadBmp(bytes.data(), size, name, maxSide);
        outcome.decoded = outcome.image.decoded();
    } catch (const BitmapError& e) {
        outcome.message = e.what();
    }
    return outcome;
}

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite / folder)) {
        if (entry.path().extension() == ".bmp")
            names.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The reason a file is rejected for, "" when it decodes, or kSizedOnly.
const char* const kSizedOnly = "(sized from the header, not decoded)";
const char* const kHuffman = "compression Huffman non prise en charge";
const char* const kBadRle = "données RLE invalides";

struct CorpusFile {
    const char* path;     // under the corpus folder
    const char* outcome;  // "", kSizedOnly or the reason
    int width = 127;      // checked for the good files
    int height = 64;
};

void PrintTo(const CorpusFile& file, std::ostream* os) {
    *os << file.path << " (" << (*file.outcome ? file.outcome : "decodes") << ")";
}

// "q/pal8os2v2-16.bmp" -> "pal8os2v2_16": the folder is the instantiation's name.
std::string FileTestName(const ::testing::TestParamInfo<CorpusFile>& info) {
    std::string name = fs::path(info.param.path).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

const CorpusFile kGoodFiles[] = {
    {"g/pal1.bmp", "", 127, 64},        {"g/pal1bg.bmp", "", 127, 64},
    {"g/pal1wb.bmp", "", 127, 64},      {"g/pal4.bmp", "", 127, 64},
    {"g/pal4gs.bmp", "", 127, 64},      {"g/pal4rle.bmp", "", 127, 64},
    {"g/pal8-0.bmp", "", 127, 64},      {"g/pal8.bmp", "", 127, 64},
    {"g/pal8gs.bmp", "", 127, 64},      {"g/pal8nonsquare.bmp", "", 127, 32},
    {"g/pal8os2.bmp", "", 127, 64},     {"g/pal8rle.bmp", "", 127, 64},
    {"g/pal8topdown.bmp", "", 127, 64}, {"g/pal8v4.bmp", "", 127, 64},
    {"g/pal8v5.bmp", "", 127, 64},      {"g/pal8w124.bmp", "", 124, 61},
    {"g/pal8w125.bmp", "", 125, 62},    {"g/pal8w126.bmp", "", 126, 63},
    {"g/rgb16-565.bmp", "", 127, 64},   {"g/rgb16-565pal.bmp", "", 127, 64},
    {"g/rgb16.bmp", "", 127, 64},       {"g/rgb16bfdef.bmp", "", 127, 64},
    {"g/rgb24.bmp", "", 127, 64},       {"g/rgb24pal.bmp", "", 127, 64},
    {"g/rgb32.bmp", "", 127, 64},       {"g/rgb32bf.bmp", "", 127, 64},
    {"g/rgb32bfdef.bmp", "", 127, 64},
};

const CorpusFile kQuestionableFiles[] = {
    {"q/pal1huffmsb.bmp", kHuffman},
    {"q/pal1p1.bmp", ""},
    {"q/pal2.bmp", ""},
    {"q/pal2color.bmp", ""},
    {"q/pal4rlecut.bmp", ""},
    {"q/pal4rletrns.bmp", ""},
    {"q/pal8offs.bmp", ""},
    {"q/pal8os2-hs.bmp", ""},
    {"q/pal8os2-sz.bmp", ""},
    {"q/pal8os2sp.bmp", ""},
    {"q/pal8os2v2-16.bmp", ""},
    {"q/pal8os2v2-40sz.bmp", ""},
    {"q/pal8os2v2-sz.bmp", ""},
    {"q/pal8os2v2.bmp", ""},
    {"q/pal8oversizepal.bmp", ""},
    {"q/pal8rlecut.bmp", ""},
    {"q/pal8rletrns.bmp", ""},
    {"q/rgb16-231.bmp", ""},
    {"q/rgb16-3103.bmp", ""},
    {"q/rgb16faketrns.bmp", ""},
    {"q/rgb24jpeg.bmp", "compression JPEG non prise en charge"},
    {"q/rgb24largepal.bmp", ""},
    {"q/rgb24lprof.bmp", ""},
    {"q/rgb24png.bmp", "compression PNG non prise en charge"},
    {"q/rgb24prof.bmp", ""},
    {"q/rgb24prof2.bmp", ""},
    {"q/rgb24rle24.bmp", "compression RLE24 non prise en charge"},
    {"q/rgb32-111110.bmp", ""},
    {"q/rgb32-7187.bmp", ""},
    {"q/rgb32-xbgr.bmp", ""},
    {"q/rgb32fakealpha.bmp", ""},
    {"q/rgb32h52.bmp", ""},
    {"q/rgba16-1924.bmp", ""},
    {"q/rgba16-4444.bmp", ""},
    {"q/rgba16-5551.bmp", ""},
    {"q/rgba32-1.bmp", ""},
    {"q/rgba32-1010102.bmp", ""},
    {"q/rgba32-2.bmp", ""},
    {"q/rgba32-61754.bmp", ""},
    {"q/rgba32-81284.bmp", ""},
    {"q/rgba32abf.bmp", ""},
    {"q/rgba32h56.bmp", ""},
    {"q/rgba64.bmp", "profondeur de couleur non prise en charge"},
};

// Fields the reader does not use (file size, image size, densities) do not make
// a file bad; a palette count beyond what lies before the pixels is cut to what
// is there, and an index beyond the palette is black.
const CorpusFile kBadFiles[] = {
    {"b/badbitcount.bmp", "profondeur de couleur non prise en charge"},
    {"b/badbitssize.bmp", ""},
    {"b/baddens1.bmp", ""},
    {"b/baddens2.bmp", ""},
    {"b/badfilesize.bmp", ""},
    {"b/badheadersize.bmp", "taille d'en-tête invalide"},
    {"b/badpalettesize.bmp", ""},
    {"b/badplanes.bmp", "nombre de plans invalide"},
    {"b/badrle.bmp", kBadRle},
    {"b/badrle4.bmp", kBadRle},
    {"b/badrle4bis.bmp", kBadRle},
    {"b/badrle4ter.bmp", kBadRle},
    {"b/badrlebis.bmp", kBadRle},
    {"b/badrleter.bmp", kBadRle},
    {"b/badwidth.bmp", "largeur invalide"},
    {"b/pal8badindex.bmp", ""},
    // Too big for the import: sized from its header, not decoded.
    {"b/reallybig.bmp", kSizedOnly},
    {"b/rgb16-880.bmp", ""},
    {"b/rletopdown.bmp", "image RLE de haut en bas invalide"},
    {"b/shortfile.bmp", "données tronquées"},
};

// Every file of the corpus has its row in the tables, and every row its file.
TEST(BmpSuite, EveryFileOfTheCorpusHasItsExpectedOutcome) {
    SKIP_WITHOUT_SUITE();
    const std::pair<const char*, std::vector<CorpusFile>> folders[] = {
        {"g", {std::begin(kGoodFiles), std::end(kGoodFiles)}},
        {"q", {std::begin(kQuestionableFiles), std::end(kQuestionableFiles)}},
        {"b", {std::begin(kBadFiles), std::end(kBadFiles)}}};
    for (const auto& [folder, files] : folders) {
        std::vector<std::string> listed;
        for (const CorpusFile& file : files) listed.push_back(file.path);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(FileNames(folder), listed) << "files in " << folder << "/ and the table differ";
    }
}

class BmpSuiteFile : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(BmpSuiteFile, GivesItsExpectedOutcome) {
    SKIP_WITHOUT_SUITE();
    const CorpusFile& file = GetParam();
    const fs::path path = kSuite / file.path;
    const Outcome outcome = ReadFile(path, 160);
    const std::string expected = file.outcome;
    if (expected == kSizedOnly) {
        EXPECT_FALSE(outcome.decoded);
        EXPECT_EQ(outcome.message, "");
    } else if (expected.empty()) {
        ASSERT_TRUE(outcome.decoded) << outcome.message;
        EXPECT_EQ(outcome.image.rgb.size(),
                  std::size_t(outcome.image.width) * std::size_t(outcome.image.height) * 3);
        if (std::string(file.path).starts_with("g/")) {
            EXPECT_EQ(outcome.image.width, file.width);
            EXPECT_EQ(outcome.image.height, file.height);
        }
    } else {
        EXPECT_EQ(outcome.message, path.string() + " : " + expected);
    }
}

TEST_P(BmpSuiteFile, GivesTheSameOutcomeEachTimeFromFileOrMemory) {
    SKIP_WITHOUT_SUITE();
    const fs::path path = kSuite / GetParam().path;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    for (const std::int32_t maxSide : {160, kNoLimit}) {
        const Outcome first = ReadFile(path, maxSide);
        EXPECT_TRUE(first == ReadFile(path, maxSide)) << "limit " << maxSide;
        EXPECT_TRUE(first == ReadMemory(bytes, bytes.size(), path.string(), maxSide))
            << "limit " << maxSide;
    }
}

INSTANTIATE_TEST_SUITE_P(Good, BmpSuiteFile, ::testing::ValuesIn(kGoodFiles), FileTestName);
INSTANTIATE_TEST_SUITE_P(Questionable, BmpSuiteFile, ::testing::ValuesIn(kQuestionableFiles),
                         FileTestName);
INSTANTIATE_TEST_SUITE_P(Bad, BmpSuiteFile, ::testing::ValuesIn(kBadFiles), FileTestName);

TEST(BmpSuite, HugeFileIsSizedFromItsHeaderAndRefusedForDecoding) {
    SKIP_WITHOUT_SUITE();
    const fs::path path = kSuite / "b" / "reallybig.bmp";
    // At 3000000 x 2000000 the sides are far beyond 160, so the reader reports the size and stops
    // without an error.
    const Outcome sized = ReadFile(path, 160);
    EXPECT_TRUE(sized.message.empty()) << sized.message;
    EXPECT_FALSE(sized.decoded);
    EXPECT_EQ(sized.image.width, 3000000);
    EXPECT_EQ(sized.image.height, 2000000);
    // With the limit lifted the reader goes on towards decoding, and the same header now gives an
    // error.
    EXPECT_EQ(ReadFile(path, kNoLimit).message, path.string() + " : dimensions déraisonnables");
}

// Every prefix of these files, one per header kind and encoding, either decodes
// or is rejected, the same way twice; the sanitizer build checks the bounds.
class BmpSuitePrefixes : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpSuitePrefixes, EveryPrefixDecodesOrIsRejected) {
    SKIP_WITHOUT_SUITE();
    const std::string file = GetParam();
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(kSuite / file);
    ASSERT_FALSE(bytes.empty());
    std::size_t decodedPrefixes = 0;
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const Outcome outcome = ReadMemory(bytes, size, file, 160);
        EXPECT_TRUE(outcome.decoded != !outcome.message.empty()) << "size " << size;
        if (outcome.decoded) ++decodedPrefixes;
        if (size % 97 == 0) {
            EXPECT_TRUE(outcome == ReadMemory(bytes, size, file, 160)) << "size " << size;
        }
    }
    // Only a missing pad after the last row may go unnoticed.
    EXPECT_LE(decodedPrefixes, 3u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuitePrefixes,
                         ::testing::Values("g/pal1.bmp", "g/pal4rle.bmp", "g/pal8rle.bmp",
                                           "g/pal8os2.bmp", "g/rgb16-565.bmp", "g/rgb24.bmp",
                                           "q/pal8os2v2-16.bmp", "q/pal4rletrns.bmp",
                                           "q/rgba32h56.bmp", "g/pal8v5.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.size() - 4);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace formes
