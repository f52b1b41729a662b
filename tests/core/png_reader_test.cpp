#include "png/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

#include "bitmap_import.h"
#include "errors.h"
#include "grey.h"
#include "png_writer.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;
using testing::PngPicture;

class PngTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return folder_.File(name); }

    testing::TempFolder folder_;
    const fs::path& dir_ = folder_.path();
};

// One format of the table: colour type, depth, interlacing, transparency.
struct PngCase {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool transparency;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// 13 x 7: rows of sub-byte samples end with padding bits, and the interlaced
// passes have partial blocks on both edges.
PngPicture Noise(const PngCase& c) {
    PngPicture p;
    p.width = 13;
    p.height = 7;
    p.colourType = c.colourType;
    p.bitDepth = c.bitDepth;
    p.interlaced = c.interlaced;
    std::mt19937 noise(unsigned(c.colourType * 100 + c.bitDepth));
    const std::size_t count = std::size_t(p.width) * p.height * testing::Channels(c.colourType);
    const std::uint32_t top = 1u << c.bitDepth;
    for (std::size_t i = 0; i < count; ++i) p.samples.push_back(std::uint16_t(noise() % top));
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint32_t i = 0; i < top; ++i)
            p.palette.push_back(png_color{png_byte(noise()), png_byte(noise()), png_byte(noise())});
        if (c.transparency)
            for (std::uint32_t i = 0; i < top; ++i) p.paletteAlpha.push_back(png_byte(i * 37));
    } else if (c.transparency) {
        p.greyKey = true;
    }
    return p;
}

// The 8-bit value of one sample, from its definition: sub-byte grey stretched to
// 0..255, 16 bits rounded from v * 255 / 65535.
std::uint8_t EightBits(std::uint16_t v, int depth) {
    if (depth == 16) return std::uint8_t((std::uint32_t{v} * 255 + 32767) / 65535);
    return std::uint8_t(std::uint32_t{v} * 255 / ((1u << depth) - 1));
}

// The R, G, B the picture's samples stand for, alpha left out.
std::vector<std::uint8_t> ExpectedRgb(const PngPicture& p) {
    std::vector<std::uint8_t> rgb;
    const int channels = testing::Channels(p.colourType);
    for (std::size_t i = 0; i < std::size_t(p.width) * p.height; ++i) {
        const std::uint16_t* s = &p.samples[i * channels];
        if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
            const png_color& c = p.palette[s[0]];
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        } else if (channels <= 2) {
            const std::uint8_t g = EightBits(s[0], p.bitDepth);
            rgb.insert(rgb.end(), {g, g, g});
        } else {
            for (int k = 0; k < 3; ++k) rgb.push_back(EightBits(s[k], p.bitDepth));
        }
    }
    return rgb;
}

class PngFormats : public PngTest, public ::testing::WithParamInterface<PngCase> {};

TEST_P(PngFormats, DecodeToTheColoursOfTheirSamples) {
    const PngCase& c = GetParam();
    const PngPicture picture = Noise(c);
    const std::string path = Path("picture.png");
    ASSERT_TRUE(testing::WritePng(path, picture));
    const RgbImage image = ReadPngFile(path, 160);
    EXPECT_EQ(image.width, 13);
    EXPECT_EQ(image.height, 7);
    const std::vector<std::uint8_t> expected = ExpectedRgb(picture);
    ASSERT_EQ(image.rgb.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(int(image.rgb[i]), int(expected[i])) << "pixel " << i / 3 << " channel " << i % 3;
    // Read from memory, the same picture.
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    EXPECT_EQ(ReadPng(bytes.data(), bytes.size(), "memory", 160).rgb, image.rgb);
}

constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA,
              kPalette = PNG_COLOR_TYPE_PALETTE, kRgb = PNG_COLOR_TYPE_RGB,
              kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

INSTANTIATE_TEST_SUITE_P(
    Png, PngFormats,
    ::testing::Values(
        PngCase{"Grey1", kGrey, 1, false, false}, PngCase{"Grey2Interlaced", kGrey, 2, true, false},
        PngCase{"Grey4", kGrey, 4, false, false}, PngCase{"Grey8WithKey", kGrey, 8, false, true},
        PngCase{"Grey16", kGrey, 16, false, false},
        PngCase{"Grey16Interlaced", kGrey, 16, true, false},
        PngCase{"GreyAlpha8", kGreyAlpha, 8, false, false},
        PngCase{"GreyAlpha16Interlaced", kGreyAlpha, 16, true, false},
        PngCase{"Palette1", kPalette, 1, false, false},
        PngCase{"Palette2Transparent", kPalette, 2, false, true},
        PngCase{"Palette4Interlaced", kPalette, 4, true, false},
        PngCase{"Palette8TransparentInterlaced", kPalette, 8, true, true},
        PngCase{"Rgb8", kRgb, 8, false, false}, PngCase{"Rgb8Interlaced", kRgb, 8, true, false},
        PngCase{"Rgb16WithKey", kRgb, 16, false, true}, PngCase{"Rgba8", kRgba, 8, false, false},
        PngCase{"Rgba16Interlaced", kRgba, 16, true, false}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

// Files written by Pillow and ImageMagick (see png_fixtures/make_fixtures.sh),
// against the colours those programs decode from them.
class PngFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(PngFixtures, MatchTheOtherDecoders) {
    const std::string base = std::string(FORMES_TEST_FIXTURES) + "/png_fixtures/" + GetParam();
    std::ifstream reference(base + ".rgb.txt");
    std::int32_t width = 0, height = 0;
    std::string hex;
    reference >> width >> height >> hex;
    ASSERT_TRUE(reference) << base;
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        expected.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));

    const RgbImage image = ReadPngFile(base + ".png", 160);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.rgb, expected);
}

INSTANTIATE_TEST_SUITE_P(Png, PngFixtures,
                         ::testing::Values("pillow_rgba", "pillow_palette_trns", "pillow_grey16",
                                           "magick_rgb16_interlaced", "magick_grey2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A small valid file to damage.
std::vector<std::uint8_t> SmallRgb(const std::string& path) {
    const PngPicture p = Noise({"Rgb8", kRgb, 8, false, false});
    EXPECT_TRUE(testing::WritePng(path, p));
    return testing::ReadBytes(path);
}

// A file whose header says width x height, with a few bytes of image data that are
// never looked at when the picture is too big to decode.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                   std::uint32_t height) {
    const std::size_t ihdr = testing::FindChunk(png, "IHDR");
    testing::PutBigEndian32(&png[ihdr + 8], width);
    testing::PutBigEndian32(&png[ihdr + 12], height);
    testing::FixCrc(png, ihdr);
    return png;
}

struct Damage {
    const char* name;
    std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t>);
    const char* reason;  // part of the message
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::vector<std::uint8_t> CutAt(std::vector<std::uint8_t> png, std::size_t size) {
    png.resize(size);
    return png;
}

// The file with `type`'s chunk of a few bytes put in front of the chunk at `at`.
std::vector<std::uint8_t> WithChunkBefore(std::vector<std::uint8_t> png, std::size_t at,
                                          const char* type) {
    std::vector<std::uint8_t> chunk;
    testing::AppendChunk(chunk, type, {1, 2, 3});
    png.insert(png.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return png;
}

const Damage kDamages[] = {
    {"TruncatedInTheSignature", [](auto png) { return CutAt(png, 12); }, "données tronquées"},
    {"TruncatedInTheHeader", [](auto png) { return CutAt(png, 20); }, "données tronquées"},
    {"TruncatedInTheImageData",
     [](auto png) { return CutAt(png, testing::FindChunk(png, "IDAT") + 30); },
     "données tronquées"},
    {"WithoutItsEnd", [](auto png) { return CutAt(png, testing::FindChunk(png, "IEND")); },
     "données tronquées"},
    {"HeaderCrcWrong",
     [](auto png) {
         png[testing::FindChunk(png, "IHDR") + 8 + 13] ^= 1;
         return png;
     },
     "somme de contrôle fausse"},
    {"ImageDataCrcWrong",
     [](auto png) {
         const std::size_t idat = testing::FindChunk(png, "IDAT");
         png[idat + 8 + testing::BigEndian32(&png[idat])] ^= 0x80;
         return png;
     },
     "somme de contrôle fausse"},
    {"ImageDataNotDeflate",
     [](auto png) {
         const std::size_t idat = testing::FindChunk(png, "IDAT");
         for (std::size_t i = 0; i < 6; ++i) png[idat + 8 + i] = 0xff;
         testing::FixCrc(png, idat);
         return png;
     },
     "données d'image compressées invalides (IDAT: "},
    {"UnknownCriticalChunk",
     [](auto png) { return WithChunkBefore(png, testing::FindChunk(png, "IDAT"), "CRIT"); },
     "bloc critique inconnu CRIT"},
    {"HeaderNotFirst", [](auto png) { return WithChunkBefore(png, 8, "tEXt"); }, "en-tête absent"},
    {"ZeroWidth", [](auto png) { return WithSize(png, 0, 7); }, "en-tête invalide"},
    {"WiderThanPngAllows", [](auto png) { return WithSize(png, 0x80000000u, 7); },
     "dimension hors des limites du format"},
};

class PngDamage : public PngTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PngDamage, IsRejectedOnOneLineNamingTheFile) {
    const std::string path = Path("damaged.png");
    testing::WriteBytes(path, GetParam().apply(SmallRgb(path)));
    try {
        ReadPngFile(path, 160);
        FAIL() << "accepted";
    } catch (const BitmapError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind(path + " : PNG illisible", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Png, PngDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PngTest, HugeHeadersAreSizedWithoutDecoding) {
    const std::string path = Path("huge.png");
    const std::vector<std::uint8_t> small = SmallRgb(path);
    // The image data is the small picture's: decoding it at the header's size would fail.
    for (const auto& [width, height] :
         {std::pair<std::uint32_t, std::uint32_t>{161, 10}, {100000, 100000}, {0x7fffffff, 1}}) {
        testing::WriteBytes(path, WithSize(small, width, height));
        const RgbImage image = ReadPngFile(path, 160);
        EXPECT_EQ(std::uint32_t(image.width), width);
        EXPECT_EQ(std::uint32_t(image.height), height);
        EXPECT_FALSE(image.decoded());
    }
    // Within the allowed side but beyond any sensible decode.
    testing::WriteBytes(path, WithSize(small, 20000, 20000));
    EXPECT_THROW(ReadPngFile(path, 30000), BitmapError);
}

// What the zlib stream holds after the rows of a picture.
enum class Tail {
    None,
    Zeros,         // zeros, then the stream's end
    ZerosUnended,  // zeros, and the stream never ends
    NotDeflate,    // bytes no inflater can decode, then the chunk's end
};

// A grey picture of 16 x 16 pixels of level 77, its zlib stream going on after the
// rows with `tailBytes` bytes as `tail` says (zeros compress a thousandfold).
std::vector<std::uint8_t> GreyWithLongStream(Tail tail, std::size_t tailBytes) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < 16; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), 16, 77);
    }
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::vector<std::uint8_t> compressed(raw.size() + tailBytes / 500 + 4096);
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    // Flushed, so that the rows are whole before the tail starts.
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    const bool zeroTail = tail == Tail::Zeros || tail == Tail::ZerosUnended;
    for (std::size_t left = zeroTail ? tailBytes : 0; left > 0;) {
        const std::size_t n = std::min(left, zeros.size());
        z.next_in = const_cast<std::uint8_t*>(zeros.data());
        z.avail_in = uInt(n);
        EXPECT_EQ(deflate(&z, Z_NO_FLUSH), Z_OK);
        left -= n;
    }
    EXPECT_EQ(deflate(&z, tail == Tail::ZerosUnended ? Z_SYNC_FLUSH : Z_FINISH),
              tail == Tail::ZerosUnended ? Z_OK : Z_STREAM_END);
    compressed.resize(z.total_out);
    deflateEnd(&z);
    // A block of the reserved type 3: an inflater stops at its first bits.
    if (tail == Tail::NotDeflate) compressed.insert(compressed.end(), tailBytes, 0xff);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    testing::AppendChunk(png, "IHDR", {0, 0, 0, 16, 0, 0, 0, 16, 8, 0, 0, 0, 0});
    testing::AppendChunk(png, "IDAT", compressed);
    testing::AppendChunk(png, "IEND", {});
    return png;
}

// Nothing after the last row can change a pixel: the stream is not inflated past
// it, so a stream that goes on with megabytes of zeros costs nothing, whether it
// ends or not, and neither does one that goes on with bytes that are not deflate.
// Compressed data far longer than the rows can need is refused before, however
// little it weighs on disk.
TEST_F(PngTest, TheStreamIsInflatedUpToTheLastRowOnly) {
    const struct {
        Tail tail;
        std::size_t tailBytes;
        bool read;
    } cases[] = {
        {Tail::None, 0, true},
        {Tail::Zeros, 1 << 20, true},
        {Tail::ZerosUnended, 1 << 20, true},
        {Tail::NotDeflate, 100, true},
        {Tail::Zeros, std::size_t(96) << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.tail) << " " << c.tailBytes);
        const std::string path = Path("long.png");
        testing::WriteBytes(path, GreyWithLongStream(c.tail, c.tailBytes));
        try {
            const RgbImage image = ReadPngFile(path, 160);
            EXPECT_TRUE(c.read);
            EXPECT_EQ(image.rgb, std::vector<std::uint8_t>(16 * 16 * 3, 77));
        } catch (const BitmapError& e) {
            EXPECT_FALSE(c.read) << e.what();
            EXPECT_EQ(std::string(e.what()),
                      path + " : PNG illisible, trop de données d'image pour sa taille");
        }
    }
}

// The largest picture in the largest format, of noise that does not compress: the
// budget leaves room for what encoders write, and counts the image data, not the
// frames of its chunks, which may be as small as one byte each.
TEST_F(PngTest, TheLargestIncompressiblePictureIsReadInChunksOfAnySize) {
    PngPicture p;
    p.width = p.height = 160;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    p.bitDepth = 16;
    std::mt19937 noise(5);
    for (int i = 0; i < 160 * 160 * 4; ++i) p.samples.push_back(std::uint16_t(noise()));
    const std::string path = Path("noise.png");
    ASSERT_TRUE(testing::WritePng(path, p));
    EXPECT_GT(fs::file_size(path), std::uintmax_t(160 * 160 * 8));
    const RgbImage whole = ReadPngFile(path, 160);
    EXPECT_EQ(whole.rgb, ExpectedRgb(p));

    const std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    for (const std::size_t chunkSize : {1, 2, 4, 8192}) {
        SCOPED_TRACE(chunkSize);
        testing::WriteBytes(path, testing::WithImageDataIn(bytes, chunkSize));
        EXPECT_EQ(ReadPngFile(path, 160).rgb, whole.rgb);
    }
}

TEST_F(PngTest, MissingFileIsRejected) {
    EXPECT_THROW(ReadPngFile(Path("missing.png"), 160), BitmapError);
    fs::create_directories(Path("folder.png"));
    EXPECT_THROW(ReadPngFile(Path("folder.png"), 160), BitmapError);
}

// The import reads a PNG whatever the file is called, through the same size rules.
TEST_F(PngTest, ImportTakesPngsWithTheSizeRules) {
    AnnModel model;
    RandomSource random;
    const auto interval = [] { return 0.1f; };
    PngPicture p = Noise({"Rgba8", kRgba, 8, false, false});
    ASSERT_TRUE(testing::WritePng(Path("shape.bmp"), p));
    ASSERT_EQ(ImportBitmap(model, ListKind::Classes, Path("shape.bmp"), interval, random).outcome,
              ImportOutcome::Imported);
    const std::vector<std::uint8_t> rgb = ExpectedRgb(p);
    ASSERT_EQ(model.ClassImages.size(), 13u * 7);
    for (std::size_t i = 0; i < model.ClassImages.size(); ++i)
        EXPECT_EQ(model.ClassImages[i], GreyLevel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));

    p.width = 14;
    p.samples.resize(14 * 7 * 4, 9);
    ASSERT_TRUE(testing::WritePng(Path("wider.png"), p));
    EXPECT_EQ(ImportBitmap(model, ListKind::Shapes, Path("wider.png"), interval, random).outcome,
              ImportOutcome::DifferentSize);

    AnnModel empty;
    const std::string huge = Path("huge.png");
    testing::WriteBytes(huge, WithSize(SmallRgb(huge), 161, 10));
    const ImportResult result = ImportBitmap(empty, ListKind::Shapes, huge, interval, random);
    EXPECT_EQ(result.outcome, ImportOutcome::TooBig);
    EXPECT_TRUE(result.setSize);
    EXPECT_EQ(empty.ShapeWidth, 161);
    EXPECT_EQ(empty.ShapeHeight, 10);
}

}  // namespace
}  // namespace formes
