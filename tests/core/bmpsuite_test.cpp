// The public BMP Suite corpus read by our reader: every good file decodes, every
// questionable or bad file has its chosen outcome, and every outcome is the same
// on each read, from the file or from memory, whole or cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "errors.h"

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
    bool decoded = false;
    RgbImage image;
    std::string message;
    bool operator==(const Outcome& o) const {
        return decoded == o.decoded && message == o.message && image.width == o.image.width &&
               image.height == o.image.height && image.rgb == o.image.rgb;
    }
};

Outcome ReadFile(const fs::path& path, std::int32_t maxSide) {
    Outcome outcome;
    try {
        outcome.image = ReadBmpFile(path.string(), maxSide);
        outcome.decoded = outcome.image.decoded();
    } catch (const BitmapError& e) {
        outcome.message = e.what();
    }
    return outcome;
}

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        if (entry.path().extension() == ".bmp") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The reason a file is rejected for, "" when it decodes, or kSizedOnly.
const std::string kSizedOnly = "(sized from the header, not decoded)";
using Expected = std::map<std::string, std::string>;

void ExpectOutcomes(const std::string& folder, const Expected& expected) {
    const std::vector<std::string> names = FileNames(folder);
    EXPECT_EQ(names.size(), expected.size()) << "files in " << folder << "/ and the table differ";
    for (const std::string& name : names) {
        SCOPED_TRACE(folder + "/" + name);
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "no expected outcome for this file";
        const fs::path path = kSuite / folder / name;
        const Outcome outcome = ReadFile(path, 160);
        if (it->second == kSizedOnly) {
            EXPECT_FALSE(outcome.decoded);
            EXPECT_EQ(outcome.message, "");
        } else if (it->second.empty()) {
            EXPECT_TRUE(outcome.decoded) << outcome.message;
            EXPECT_EQ(outcome.image.rgb.size(),
                      std::size_t(outcome.image.width) * std::size_t(outcome.image.height) * 3);
        } else {
            EXPECT_EQ(outcome.message, path.string() + " : " + it->second);
        }
    }
}

TEST(BmpSuite, EveryGoodFileDecodesAtItsSize) {
    SKIP_WITHOUT_SUITE();
    const std::map<std::string, std::pair<int, int>> unusualSizes = {
        {"pal8nonsquare.bmp", {127, 32}},
        {"pal8w124.bmp", {124, 61}},
        {"pal8w125.bmp", {125, 62}},
        {"pal8w126.bmp", {126, 63}},
    };
    const std::vector<std::string> names = FileNames("g");
    EXPECT_EQ(names.size(), 27u);
    for (const std::string& name : names) {
        SCOPED_TRACE("g/" + name);
        const Outcome outcome = ReadFile(kSuite / "g" / name, 160);
        ASSERT_TRUE(outcome.decoded) << outcome.message;
        const auto it = unusualSizes.find(name);
        const auto size = it == unusualSizes.end() ? std::pair{127, 64} : it->second;
        EXPECT_EQ(outcome.image.width, size.first);
        EXPECT_EQ(outcome.image.height, size.second);
        EXPECT_EQ(outcome.image.rgb.size(), std::size_t(size.first) * size.second * 3);
    }
}

TEST(BmpSuite, QuestionableFilesDecodeOrGiveTheirReason) {
    SKIP_WITHOUT_SUITE();
    const std::string huffman = "compression Huffman non prise en charge";
    ExpectOutcomes("q", {
                            {"pal1huffmsb.bmp", huffman},
                            {"pal1p1.bmp", ""},
                            {"pal2.bmp", ""},
                            {"pal2color.bmp", ""},
                            {"pal4rlecut.bmp", ""},
                            {"pal4rletrns.bmp", ""},
                            {"pal8offs.bmp", ""},
                            {"pal8os2-hs.bmp", ""},
                            {"pal8os2-sz.bmp", ""},
                            {"pal8os2sp.bmp", ""},
                            {"pal8os2v2-16.bmp", ""},
                            {"pal8os2v2-40sz.bmp", ""},
                            {"pal8os2v2-sz.bmp", ""},
                            {"pal8os2v2.bmp", ""},
                            {"pal8oversizepal.bmp", ""},
                            {"pal8rlecut.bmp", ""},
                            {"pal8rletrns.bmp", ""},
                            {"rgb16-231.bmp", ""},
                            {"rgb16-3103.bmp", ""},
                            {"rgb16faketrns.bmp", ""},
                            {"rgb24jpeg.bmp", "compression JPEG non prise en charge"},
                            {"rgb24largepal.bmp", ""},
                            {"rgb24lprof.bmp", ""},
                            {"rgb24png.bmp", "compression PNG non prise en charge"},
                            {"rgb24prof.bmp", ""},
                            {"rgb24prof2.bmp", ""},
                            {"rgb24rle24.bmp", "compression RLE24 non prise en charge"},
                            {"rgb32-111110.bmp", ""},
                            {"rgb32-7187.bmp", ""},
                            {"rgb32-xbgr.bmp", ""},
                            {"rgb32fakealpha.bmp", ""},
                            {"rgb32h52.bmp", ""},
                            {"rgba16-1924.bmp", ""},
                            {"rgba16-4444.bmp", ""},
                            {"rgba16-5551.bmp", ""},
                            {"rgba32-1.bmp", ""},
                            {"rgba32-1010102.bmp", ""},
                            {"rgba32-2.bmp", ""},
                            {"rgba32-61754.bmp", ""},
                            {"rgba32-81284.bmp", ""},
                            {"rgba32abf.bmp", ""},
                            {"rgba32h56.bmp", ""},
                            {"rgba64.bmp", "profondeur de couleur non prise en charge"},
                        });
}

// Fields the reader does not use (file size, image size, densities) do not make
// a file bad; a palette count beyond what lies before the pixels is cut to what
// is there, and an index beyond the palette is black.
TEST(BmpSuite, BadFilesAreRejectedUnlessTheFaultIsInAFieldWeIgnore) {
    SKIP_WITHOUT_SUITE();
    const std::string badRle = "données RLE invalides";
    ExpectOutcomes("b", {
                            {"badbitcount.bmp", "profondeur de couleur non prise en charge"},
                            {"badbitssize.bmp", ""},
                            {"baddens1.bmp", ""},
                            {"baddens2.bmp", ""},
                            {"badfilesize.bmp", ""},
                            {"badheadersize.bmp", "taille d'en-tête invalide"},
                            {"badpalettesize.bmp", ""},
                            {"badplanes.bmp", "nombre de plans invalide"},
                            {"badrle.bmp", badRle},
                            {"badrle4.bmp", badRle},
                            {"badrle4bis.bmp", badRle},
                            {"badrle4ter.bmp", badRle},
                            {"badrlebis.bmp", badRle},
                            {"badrleter.bmp", badRle},
                            {"badwidth.bmp", "largeur invalide"},
                            {"pal8badindex.bmp", ""},
                            // Too big for the import: sized from its header, not decoded.
                            {"reallybig.bmp", kSizedOnly},
                            {"rgb16-880.bmp", ""},
                            {"rletopdown.bmp", "image RLE de haut en bas invalide"},
                            {"shortfile.bmp", "données tronquées"},
                        });
}

TEST(BmpSuite, HugeFileIsSizedFromItsHeaderAndRefusedForDecoding) {
    SKIP_WITHOUT_SUITE();
    const fs::path path = kSuite / "b" / "reallybig.bmp";
    const Outcome sized = ReadFile(path, 160);
    EXPECT_TRUE(sized.message.empty()) << sized.message;
    EXPECT_FALSE(sized.decoded);
    EXPECT_EQ(sized.image.width, 3000000);
    EXPECT_EQ(sized.image.height, 2000000);
    EXPECT_EQ(ReadFile(path, kNoLimit).message, path.string() + " : dimensions déraisonnables");
}

TEST(BmpSuite, EveryFileGivesTheSameOutcomeEachTimeFromFileOrMemory) {
    SKIP_WITHOUT_SUITE();
    for (const std::string folder : {"g", "q", "b"}) {
        for (const std::string& name : FileNames(folder)) {
            SCOPED_TRACE(folder + "/" + name);
            const fs::path path = kSuite / folder / name;
            const std::vector<std::uint8_t> bytes = Bytes(path);
            for (const std::int32_t maxSide : {160, kNoLimit}) {
                const Outcome first = ReadFile(path, maxSide);
                EXPECT_TRUE(first == ReadFile(path, maxSide));
                EXPECT_TRUE(first == ReadMemory(bytes, bytes.size(), path.string(), maxSide));
            }
        }
    }
}

// Every prefix of these files, one per header kind and encoding, either decodes
// or is rejected, the same way twice; the sanitizer build checks the bounds.
TEST(BmpSuite, EveryPrefixOfCorpusFilesDecodesOrIsRejected) {
    SKIP_WITHOUT_SUITE();
    for (const std::string file : {"g/pal1.bmp", "g/pal4rle.bmp", "g/pal8rle.bmp", "g/pal8os2.bmp",
                                   "g/rgb16-565.bmp", "g/rgb24.bmp", "q/pal8os2v2-16.bmp",
                                   "q/pal4rletrns.bmp", "q/rgba32h56.bmp", "g/pal8v5.bmp"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = Bytes(kSuite / file);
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
}

}  // namespace
}  // namespace formes
