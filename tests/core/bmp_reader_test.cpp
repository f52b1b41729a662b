// Our BMP reader on small files built in memory: each header kind, bit depth,
// mask layout, palette form and RLE escape, the row orders, every rejection with
// its message, every truncation, and the sizing of an image too big to decode.

#include "bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

using testing::BmpFileBytes;
using testing::BmpLayout;
using testing::PackRows;
using Rows = std::vector<std::vector<std::uint32_t>>;
using Colours = std::vector<std::uint32_t>;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;
// Lifts the caller's limit on the sides, so that the reader's own bound on the size is what
// answers.
constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

// The pixels as 0xRRGGBB, row-major from the top row.
Colours ColoursOf(const RgbImage& image) {
    Colours colours;
    // Three bytes per pixel, red first. Testing i + 2 keeps the loop inside the buffer, and an
    // image left undecoded with no bytes gives an empty list.
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        colours.push_back(std::uint32_t(image.rgb[i]) << 16 | std::uint32_t(image.rgb[i + 1]) << 8 |
                          image.rgb[i + 2]);
    }
    return colours;
}

Colours Decode(const std::vector<std::uint8_t>& bytes) {
    // The limit of 160 is far above the small pictures built here, so they are decoded and not
    // merely sized. The byte count is checked too, because ColoursOf would silently drop an
    // incomplete last pixel.
    const RgbImage image = ReadBmp(bytes.data(), bytes.size(), "t.bmp", 160);
    EXPECT_TRUE(image.decoded());
    EXPECT_EQ(image.rgb.size(), std::size_t(image.width) * std::size_t(image.height) * 3);
    return ColoursOf(image);
}

Colours Decode(const BmpLayout& layout) { return Decode(BmpFileBytes(layout)); }

// The message of the rejection, or "decoded".
std::string Outcome(const std::vector<std::uint8_t>& bytes, std::size_t size,
                    std::int32_t maxSide = 160) {
    // Only BitmapError becomes text. Any other exception escapes and fails the test, so a wrong
    // exception type cannot pass for a rejection.
    try {
        ReadBmp(bytes.data(), size, "t.bmp", maxSide);
        return "decoded";
    } catch (const BitmapError& e) {
        return e.what();
    }
}

std::string Outcome(const BmpLayout& layout) {
    const auto bytes = BmpFileBytes(layout);
    return Outcome(bytes, bytes.size());
}

// A 2 x 2 picture in a 256-entry palette (red, green / blue, white from the top).
BmpLayout Palette8(std::uint32_t headerSize) {
    BmpLayout layout;
    layout.headerSize = headerSize;
    layout.width = 2;
    layout.height = 2;
    layout.bitCount = 8;
    // The 252 entries not set below stay grey, a colour absent from the expected picture, so a
    // wrong index shows up at once.
    layout.palette = Colours(256, kGrey);
    layout.palette[0] = kRed;
    layout.palette[1] = kGreen;
    layout.palette[2] = kBlue;
    layout.palette[3] = kWhite;
    // Rows are given from the top; PackRows stores them bottom-up unless its third argument is
    // true.
    layout.pixels = PackRows(8, {{0, 1}, {2, 3}});
    return layout;
}

// ---------------------------------------------------------------- headers

class BmpHeaderKinds : public ::testing::TestWithParam<std::uint32_t> {};

// The header size changes where the palette starts and how wide its entries are, but the picture
// must not change.
TEST_P(BmpHeaderKinds, PaletteImageDecodesTheSameUnderEveryHeader) {
    EXPECT_EQ(Decode(Palette8(GetParam())), (Colours{kRed, kGreen, kBlue, kWhite}));
}

TEST_P(BmpHeaderKinds, DirectColourImageDecodesTheSameUnderEveryHeader) {
    BmpLayout layout;
    layout.headerSize = GetParam();
    layout.width = 3;
    layout.height = 1;
    // Three pixels take 9 bytes, padded to 12. The middle colour has three different bytes, so
    // swapped channels would be noticed.
    layout.pixels = PackRows(24, {{kRed, 0x123456, kBlue}});
    EXPECT_EQ(Decode(layout), (Colours{kRed, 0x123456, kBlue}));
}

// OS/2 1.x, OS/2 2.x shortened to 16 and 24 bytes and full at 64, and the
// Windows info, v2, v3, v4 and v5 headers.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpHeaderKinds,
                         ::testing::Values(12u, 16u, 24u, 40u, 52u, 56u, 64u, 108u, 124u),
                         [](const auto& info) { return "Header" + std::to_string(info.param); });

TEST(BmpHeader, CoreHeaderPaletteHasThreeByteEntries) {
    // A 12-byte header whose palette holds only the four entries the offset
    // leaves room for (3 bytes each), though 8 bits imply 256.
    BmpLayout layout = Palette8(12);
    // Four entries take 12 bytes. Stepping through them by 4 bytes would shift each colour after
    // the first.
    layout.palette.resize(4);
    EXPECT_EQ(Decode(layout), (Colours{kRed, kGreen, kBlue, kWhite}));
}

// ---------------------------------------------------------------- bit depths

struct DepthCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    BmpLayout layout;
    Colours expected;
};
// Lets GoogleTest print a failing case by name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const DepthCase& c) { return out << c.name; }

// Builds an uncompressed picture from rows given top first. The height must equal the number of
// rows, since nothing here checks it.
BmpLayout Depth(int bits, std::int32_t width, std::int32_t height, const Rows& rows,
                Colours palette = {}) {
    BmpLayout layout;
    layout.bitCount = std::uint16_t(bits);
    layout.width = width;
    layout.height = height;
    layout.palette = std::move(palette);
    layout.pixels = PackRows(bits, rows);
    return layout;
}

std::vector<DepthCase> DepthCases() {
    const Colours four = {kBlack, kRed, kGreen, kBlue};
    Colours sixteen(16, kGrey);
    std::copy(four.begin(), four.end(), sixteen.begin());
    sixteen[15] = kWhite;
    return {
        // Widths that end inside a byte and need row padding.
        {"OneBit",
         Depth(1, 9, 2, {{1, 0, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
               {kBlue, kWhite}),
         {kWhite, kBlue, kWhite, kWhite, kBlue, kBlue, kBlue, kBlue, kWhite, kBlue, kWhite, kBlue,
          kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
        {"TwoBits", Depth(2, 5, 1, {{3, 2, 1, 0, 3}}, four), {kBlue, kGreen, kRed, kBlack, kBlue}},
        {"FourBits",
         Depth(4, 3, 2, {{15, 1, 2}, {3, 0, 15}}, sixteen),
         {kWhite, kRed, kGreen, kBlue, kBlack, kWhite}},
        {"EightBits", Depth(8, 3, 1, {{2, 0, 3}}, four), {kGreen, kBlack, kBlue}},
        // 5-5-5, top bit unused: 31 is 255, 16 is 16 x 255 / 31 = 131.6.
        {"SixteenBitsDefault",
         Depth(16, 3, 1, {{0x7C00, 0x83E0, 0x4210}}),
         {kRed, kGreen, 0x848484}},
        {"TwentyFourBits",
         Depth(24, 2, 2, {{0x010203, 0xA0B0C0}, {kWhite, kBlack}}),
         {0x010203, 0xA0B0C0, kWhite, kBlack}},
        // x-R-G-B: the top byte is not alpha and is ignored.
        {"ThirtyTwoBitsDefault", Depth(32, 2, 1, {{0xFF123456, 0x00ABCDEF}}), {0x123456, 0xABCDEF}},
    };
}

class BmpDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepths, DecodesEveryPixel) { EXPECT_EQ(Decode(GetParam().layout), GetParam().expected); }

// The generator turns each case's name into the test name, so a failure reads as OneBit or
// FourBits rather than as an index.
INSTANTIATE_TEST_SUITE_P(Bits, BmpDepths, ::testing::ValuesIn(DepthCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRows, TopDownAndBottomUpGiveTheSamePicture) {
    const Rows rows = {{kRed, kGreen}, {kBlue, kWhite}, {0x010203, 0x040506}};
    BmpLayout bottomUp = Depth(24, 2, 3, rows);
    BmpLayout topDown = bottomUp;
    // A negative height means the first stored row is the top one. The height and the packing
    // order must change together, or the picture comes out upside down.
    topDown.height = -3;
    topDown.pixels = PackRows(24, rows, true);
    const Colours expected = {kRed, kGreen, kBlue, kWhite, 0x010203, 0x040506};
    EXPECT_EQ(Decode(bottomUp), expected);
    EXPECT_EQ(Decode(topDown), expected);
}

TEST(BmpRows, LastRowMayLackItsPadding) {
    // One 24-bit pixel is 3 bytes, so each row ends in a single pad byte. Losing the last one
    // costs no pixel data.
    BmpLayout layout = Depth(24, 1, 2, {{kRed}, {kBlue}});
    auto bytes = BmpFileBytes(layout);
    bytes.pop_back();  // one pad byte of the top row, which is stored last
    EXPECT_EQ(Decode(bytes), (Colours{kRed, kBlue}));
}

// ---------------------------------------------------------------- bitfields

struct MaskCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t compression;  // 3 bitfields, 6 with alpha
    int bits;
    // In the order red, green, blue, with alpha as an optional fourth. A mask of 0 means the
    // channel is absent.
    std::vector<std::uint32_t> masks;
    std::uint32_t pixel;
    std::uint32_t expected;
};
std::ostream& operator<<(std::ostream& out, const MaskCase& c) { return out << c.name; }

class BmpBitfields : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpBitfields, ScalesEachChannelByRounding) {
    const MaskCase& c = GetParam();
    BmpLayout layout;
    layout.headerSize = c.headerSize;
    layout.compression = c.compression;
    layout.bitCount = std::uint16_t(c.bits);
    // Whether the masks go into the header or after it depends on the header size, and
    // BmpFileBytes takes care of that.
    layout.masks = c.masks;
    layout.pixels = PackRows(c.bits, {{c.pixel}});
    // The streamed part is evaluated only on a mismatch and prints the decoded pixel in
    // hexadecimal, to compare with the table.
    EXPECT_EQ(Decode(layout), (Colours{c.expected})) << std::hex << Decode(layout)[0];
}

const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
INSTANTIATE_TEST_SUITE_P(
    Masks, BmpBitfields,
    ::testing::Values(
        // 5-6-5: 31 and 63 are 255; 3 of 31 is 24.7, which shifting would make 24.
        MaskCase{"RGB565Full", 40, 3, 16, k565, 0xFFFF, kWhite},
        MaskCase{"RGB565Rounds", 40, 3, 16, k565, (3u << 11) | (32u << 5) | 1u, 0x198208},
        // The same masks carried by a v3 and a v5 header instead of after the info header.
        MaskCase{"MasksInV3Header", 56, 3, 16, k565, (3u << 11) | (32u << 5) | 1u, 0x198208},
        MaskCase{"MasksInV5Header", 124, 3, 16, k565, 0xF800, kRed},
        // Red in the top byte, blue in the second: any order.
        MaskCase{"ThirtyTwoBitsReordered",
                 40,
                 3,
                 32,
                 {0xFF000000, 0x0000FF00, 0x00FF0000},
                 0x12AB5600,
                 0x1256AB},
        // 10-bit channels: 1023 is 255, 512 is 127.6, 1 is 0.25.
        MaskCase{"TenBitChannels",
                 40,
                 3,
                 32,
                 {0x3FF00000, 0x000FFC00, 0x000003FF},
                 (1023u << 20) | (512u << 10) | 1u,
                 0xFF8000},
        // A 16-bit green channel: 32768 x 255 / 65535 = 127.502 is 128.
        MaskCase{"SixteenBitChannel", 40, 3, 32, {0xFF, 0xFFFF00, 0}, 0x00800001, 0x018000},
        // One-bit channels, and a zero mask that always gives 0.
        MaskCase{"OneBitAndZeroMask", 40, 3, 16, {0x1, 0x2, 0x0}, 0x3, 0xFFFF00},
        // A mask with a gap keeps its bits in place: 0b101 spans 0..5, 4 is 204.
        MaskCase{"MaskWithGap", 40, 3, 16, {0x5, 0, 0}, 0x4, 0xCC0000},
        // The alpha mask after the info header is skipped, and alpha is ignored.
        MaskCase{"AlphaBitfieldsAfterInfoHeader",
                 40,
                 6,
                 32,
                 {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                 0x00102030,
                 0x102030},
        // Masks in the header but no bitfield compression: the default layout.
        MaskCase{"V5HeaderMasksUnusedWithoutBitfields", 124, 0, 16, k565, 0x7C00, kRed}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- palettes

TEST(BmpPalette, IndexBeyondAShortPaletteIsBlack) {
    // Index 200 fits in 8 bits but has no entry. It must give black, neither an error nor a read
    // beyond the palette.
    BmpLayout layout = Depth(8, 3, 1, {{0, 1, 200}}, {kRed, kGreen});
    layout.colorsUsed = 2;
    EXPECT_EQ(Decode(layout), (Colours{kRed, kGreen, kBlack}));
}

TEST(BmpPalette, DeclaredCountIsCutToTheEntriesBeforeThePixels) {
    // Says 256 entries (colorsUsed 0) and 5000, but only two lie before the pixels.
    for (const std::uint32_t declared : {0u, 5000u}) {
        // The pixels follow directly after the two entries. Trusting the declared count would make
        // index 2 read the pixel bytes as a colour; cutting it leaves index 2 without an entry,
        // hence black.
        BmpLayout layout = Depth(8, 3, 1, {{0, 1, 2}}, {kRed, kGreen});
        layout.colorsUsed = declared;
        EXPECT_EQ(Decode(layout), (Colours{kRed, kGreen, kBlack})) << declared;
    }
}

TEST(BmpPalette, EntriesBeyondTheBitCountAreNeverUsed) {
    // 1 bit per pixel with a 3-entry palette: index 1 is the second entry.
    BmpLayout layout = Depth(1, 2, 1, {{1, 0}}, {kRed, kGreen, kBlue});
    // The third entry still takes up room before the pixels, though one bit can only reach entries
    // 0 and 1.
    layout.colorsUsed = 3;
    EXPECT_EQ(Decode(layout), (Colours{kGreen, kRed}));
}

TEST(BmpPalette, DirectColoursIgnoreAPalette) {
    // The pixels must be found through the offset. Reading straight after the header would return
    // the first palette entry, red, instead.
    BmpLayout layout = Depth(24, 1, 1, {{0x102030}}, {kRed, kGreen});
    layout.colorsUsed = 2;
    EXPECT_EQ(Decode(layout), (Colours{0x102030}));
}

TEST(BmpPalette, GapBetweenPaletteAndPixelsIsSkipped) {
    BmpLayout layout = Depth(8, 2, 1, {{1, 0}}, {kRed, kGreen});
    layout.colorsUsed = 2;
    // File header 14, info header 40, two 4-byte entries 8, then 100 bytes of gap: the pixels
    // start at 162.
    layout.pixelOffset = 14 + 40 + 8 + 100;
    EXPECT_EQ(Decode(layout), (Colours{kGreen, kRed}));
}

// ---------------------------------------------------------------- RLE

// A width x height RLE picture over a palette whose colour 0 is grey, so that
// skipped pixels show.
BmpLayout Rle(int bits, std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    BmpLayout layout;
    layout.bitCount = std::uint16_t(bits);
    // In the file format 1 stands for RLE8 and 2 for RLE4; any depth other than 8 given here is
    // taken as RLE4.
    layout.compression = bits == 8 ? 1 : 2;
    layout.width = width;
    layout.height = height;
    layout.palette = {kGrey, kRed, kGreen, kBlue};
    layout.colorsUsed = 4;
    // The stream is stored as given, without PackRows, because RLE rows end by escape codes and
    // not by padding.
    layout.pixels = std::move(stream);
    return layout;
}

struct RleCase {
    const char* name;
    BmpLayout layout;
    Colours expected;  // from the top row
};
std::ostream& operator<<(std::ostream& out, const RleCase& c) { return out << c.name; }

// One-letter colours keep the expected pictures short. G is taken by grey, so green is N.
constexpr std::uint32_t G = kGrey, R = kRed, N = kGreen, B = kBlue;

std::vector<RleCase> RleCases() {
    return {
        // Rows go bottom-up: the first row of the stream is the bottom row.
        {"Rle8RunsAndEndOfLine", Rle(8, 3, 2, {3, 1, 0, 0, 2, 2, 1, 3, 0, 1}), {N, N, B, R, R, R}},
        // An absolute run of 3 is padded to 4 bytes.
        {"Rle8AbsoluteRunIsPadded", Rle(8, 4, 1, {0, 3, 1, 2, 3, 0xEE, 1, 1, 0, 1}), {R, N, B, R}},
        // A delta moves right 1 and up 1; the pixels it passes keep colour 0.
        {"Rle8DeltaSkipsPixels", Rle(8, 3, 2, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}), {G, G, N, R, G, G}},
        // An early end of line, then an early end of bitmap.
        {"Rle8EarlyEndsLeaveColourZero",
         Rle(8, 3, 3, {1, 3, 0, 0, 2, 1, 0, 1}),
         {G, G, G, R, R, G, B, G, G}},
        // A stream that closes every row needs no end-of-bitmap code.
        {"Rle8EndsAfterTheLastRow", Rle(8, 2, 1, {2, 3, 0, 0}), {B, B}},
        // RLE4: a run alternates the two nibbles; an odd absolute run of 3 takes 2
        // bytes, padded to 2; a delta skips.
        {"Rle4RunAlternatesNibbles", Rle(4, 5, 1, {5, 0x12, 0, 1}), {R, N, R, N, R}},
        {"Rle4AbsoluteRun", Rle(4, 4, 1, {0, 3, 0x31, 0x20, 1, 0x30, 0, 1}), {B, R, N, B}},
        {"Rle4DeltaSkipsPixels", Rle(4, 4, 1, {0, 2, 2, 0, 2, 0x23, 0, 1}), {G, G, N, B}},
        // Runs that pass the right edge are cut there and the stream stays in step,
        // as ImageMagick's rows encoded over their padded length need: a row of 3
        // as a run of 3 and a run of padding starting at the edge, then one run of 4.
        {"Rle8RowsEncodedOverTheirPadding",
         Rle(8, 3, 2, {3, 1, 1, 0, 0, 0, 4, 2, 0, 0, 0, 1}),
         {N, N, N, R, R, R}},
        {"Rle8RunPastTheRowEndIsCut", Rle(8, 2, 1, {3, 1, 0, 1}), {R, R}},
        // An absolute run of 3 in a row of 2: its third pixel and its padding byte
        // are skipped; the next row starts after them.
        {"Rle8AbsoluteRunPastTheRowEndIsCut",
         Rle(8, 2, 2, {0, 3, 1, 2, 3, 0, 0, 0, 2, 3, 0, 1}),
         {B, B, R, N}},
        {"Rle4RunPastTheRowEndIsCut", Rle(4, 3, 1, {4, 0x12, 0, 1}), {R, N, R}},
        // Five nibbles take 3 bytes, padded to 4.
        {"Rle4AbsoluteRunPastTheRowEndIsCut",
         Rle(4, 3, 2, {0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 3, 0x33, 0, 1}),
         {B, B, B, R, N, B}},
    };
}

class BmpRle : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRle, DecodesTheStream) { EXPECT_EQ(Decode(GetParam().layout), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Streams, BmpRle, ::testing::ValuesIn(RleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rejections

struct RejectCase {
    const char* name;
    BmpLayout layout;
    // The reason alone; the test puts the file name in front.
    const char* reason;
};
std::ostream& operator<<(std::ostream& out, const RejectCase& c) { return out << c.name; }

// Works on its own copy, so one base picture serves many cases. The change is a plain function
// pointer, which accepts only lambdas without captures.
BmpLayout With(BmpLayout layout, void (*change)(BmpLayout&)) {
    change(layout);
    return layout;
}

std::vector<RejectCase> RejectCases() {
    const BmpLayout plain = Depth(24, 2, 2, {{kRed, kGreen}, {kBlue, kWhite}});
    const BmpLayout palette = Palette8(40);
    const char* badRle = "données RLE invalides";
    return {
        {"HeaderSize66", With(plain, [](BmpLayout& l) { l.headerSize = 66; }),
         "taille d'en-tête invalide"},
        {"HeaderSize15", With(plain, [](BmpLayout& l) { l.headerSize = 15; }),
         "taille d'en-tête invalide"},
        {"HeaderSize0", With(plain, [](BmpLayout& l) { l.headerSize = 0; }),
         "taille d'en-tête invalide"},
        {"TwoPlanes", With(plain, [](BmpLayout& l) { l.planes = 2; }), "nombre de plans invalide"},
        {"ZeroPlanes", With(plain, [](BmpLayout& l) { l.planes = 0; }), "nombre de plans invalide"},
        {"ThreeBits", With(plain, [](BmpLayout& l) { l.bitCount = 3; }),
         "profondeur de couleur non prise en charge"},
        {"SixtyFourBits", With(plain, [](BmpLayout& l) { l.bitCount = 64; }),
         "profondeur de couleur non prise en charge"},
        {"ZeroBits", With(plain, [](BmpLayout& l) { l.bitCount = 0; }),
         "profondeur de couleur non prise en charge"},
        {"Jpeg",
         With(plain,
              [](BmpLayout& l) {
                  l.headerSize = 124;
                  l.compression = 4;
                  l.bitCount = 0;
              }),
         "compression JPEG non prise en charge"},
        {"Png",
         With(plain,
              [](BmpLayout& l) {
                  l.headerSize = 124;
                  l.compression = 5;
                  l.bitCount = 0;
              }),
         "compression PNG non prise en charge"},
        {"Os2Huffman",
         With(plain,
              [](BmpLayout& l) {
                  l.headerSize = 64;
                  l.compression = 3;
                  l.bitCount = 1;
              }),
         "compression Huffman non prise en charge"},
        {"Os2Rle24",
         With(plain,
              [](BmpLayout& l) {
                  l.headerSize = 64;
                  l.compression = 4;
              }),
         "compression RLE24 non prise en charge"},
        {"Cmyk", With(plain, [](BmpLayout& l) { l.compression = 11; }),
         "compression CMJN non prise en charge"},
        {"UnknownCompression", With(plain, [](BmpLayout& l) { l.compression = 7; }),
         "compression inconnue"},
        {"Os2AlphaBitfields",
         With(plain,
              [](BmpLayout& l) {
                  l.headerSize = 64;
                  l.compression = 6;
              }),
         "compression inconnue"},
        {"Rle8WithFourBits",
         With(palette,
              [](BmpLayout& l) {
                  l.compression = 1;
                  l.bitCount = 4;
              }),
         "compression incompatible avec la profondeur"},
        {"Rle4WithEightBits", With(palette, [](BmpLayout& l) { l.compression = 2; }),
         "compression incompatible avec la profondeur"},
        {"BitfieldsWith24Bits",
         With(plain,
              [](BmpLayout& l) {
                  l.compression = 3;
                  l.masks = {1, 2, 4};
              }),
         "compression incompatible avec la profondeur"},
        {"ZeroWidth", With(plain, [](BmpLayout& l) { l.width = 0; }), "largeur invalide"},
        {"NegativeWidth", With(plain, [](BmpLayout& l) { l.width = -2; }), "largeur invalide"},
        {"ZeroHeight", With(plain, [](BmpLayout& l) { l.height = 0; }), "hauteur invalide"},
        {"MostNegativeHeight",
         With(plain, [](BmpLayout& l) { l.height = std::numeric_limits<std::int32_t>::min(); }),
         "hauteur invalide"},
        {"TopDownRle", With(Rle(8, 2, 1, {2, 1, 0, 1}), [](BmpLayout& l) { l.height = -1; }),
         "image RLE de haut en bas invalide"},
        {"PixelsInsideTheHeader", With(plain, [](BmpLayout& l) { l.pixelOffset = 50; }),
         "décalage des pixels invalide"},
        {"PixelsInsideTheMasks",
         With(plain,
              [](BmpLayout& l) {
                  l.bitCount = 16;
                  l.compression = 3;
                  l.masks = {1, 2, 4};
                  l.pixelOffset = 60;
              }),
         "décalage des pixels invalide"},
        {"PixelsPastTheEnd", With(plain, [](BmpLayout& l) { l.pixels.resize(8); }),
         "données tronquées"},
        {"MasksPastTheEnd",
         With(plain,
              [](BmpLayout& l) {
                  l.bitCount = 16;
                  l.compression = 3;
                  l.masks = {1};
                  l.pixels = {};
                  l.pixelOffset = 0;
              }),
         "données tronquées"},
        // RLE moves, and runs outside the picture's rows, are errors.
        {"RleRunAfterTheLastRow", Rle(8, 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}), badRle},
        {"RleAbsoluteRunAfterTheLastRow", Rle(8, 2, 1, {2, 1, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1}),
         badRle},
        {"RleDeltaPastTheRowEnd", Rle(8, 2, 1, {0, 2, 3, 0, 0, 1}), badRle},
        {"RleDeltaAfterACutRun", Rle(8, 2, 2, {3, 1, 0, 2, 1, 0, 0, 1}), badRle},
        {"RleDeltaPastTheTop", Rle(8, 2, 1, {0, 2, 0, 2, 0, 1}), badRle},
        {"RleEndOfLinePastTheTop", Rle(8, 2, 1, {0, 0, 0, 0, 0, 1}), badRle},
        {"RleWithoutEndOfBitmap", Rle(8, 2, 2, {2, 1, 0, 0}), "données tronquées"},
        {"RleAbsoluteRunCutShort", Rle(8, 4, 1, {0, 4, 1, 2}), "données tronquées"},
        {"RleDeltaCutShort", Rle(8, 4, 1, {0, 2, 1}), "données tronquées"},
    };
}

class BmpRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(BmpRejects, NamesTheFileAndTheReason) {
    // The whole message is compared, so the wording, the accents and the spaces around the colon
    // are part of what the reader must keep.
    EXPECT_EQ(Outcome(GetParam().layout), std::string("t.bmp : ") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Faults, BmpRejects, ::testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRejects, NotABmp) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(Outcome(png, png.size()), "t.bmp : pas un fichier BMP");
    // With a size of 0 no byte may be looked at, so the complaint is about missing data and not
    // about the signature.
    EXPECT_EQ(Outcome(png, 0), "t.bmp : données tronquées");
}

// ---------------------------------------------------------------- truncation

// Cut at every length, a file is rejected as truncated (or, past its header, for
// a reason its cut header gives) or decodes to the full picture when only the
// final padding is missing; the same way each time.
TEST(BmpTruncation, EveryPrefixIsRejectedOrDecodesTheSame) {
    std::vector<BmpLayout> files = {
        Palette8(12),
        Palette8(40),
        Palette8(124),
        Depth(1, 9, 2, {{1, 0, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}}, {kBlue, kWhite}),
        Depth(24, 3, 2, {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGrey}}),
        Rle(8, 3, 3, {1, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
        Rle(4, 4, 1, {0, 3, 0x31, 0x20, 1, 0x30, 0, 1}),
        Rle(8, 2, 2, {0, 3, 1, 2, 3, 0, 0, 0, 4, 3, 0, 1}),
    };
    BmpLayout bitfields;
    bitfields.bitCount = 16;
    bitfields.compression = 3;
    bitfields.masks = k565;
    bitfields.width = 3;
    bitfields.pixels = PackRows(16, {{0xF800, 0x07E0, 0x001F}});
    files.push_back(bitfields);

    const std::set<std::string> reasons = {"t.bmp : données tronquées",
                                           "t.bmp : pas un fichier BMP",
                                           "t.bmp : décalage des pixels invalide"};
    for (std::size_t f = 0; f < files.size(); ++f) {
        const auto bytes = BmpFileBytes(files[f]);
        const Colours whole = Decode(bytes);
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE("file " + std::to_string(f) + " cut to " + std::to_string(size));
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + std::ptrdiff_t(size));
            const std::string outcome = Outcome(cut, cut.size());
            EXPECT_EQ(outcome, Outcome(cut, cut.size()));
            if (outcome == "decoded") {
                EXPECT_EQ(Decode(cut), whole);
                EXPECT_GE(size + 3, bytes.size());
            } else {
                EXPECT_TRUE(reasons.count(outcome)) << outcome;
            }
        }
    }
}

// ---------------------------------------------------------------- too big

std::vector<std::uint8_t> HeaderOnly(std::int32_t width, std::int32_t height) {
    // Since the file ends before its pixels, any attempt to decode it would be rejected as
    // truncated. An image that comes back proves the reader stopped at the header.
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    return BmpFileBytes(layout);  // no pixel bytes at all
}

TEST(BmpTooBig, IsSizedFromTheHeaderWithoutDecoding) {
    // The negative height marks a top-down picture. The reported height is its absolute value,
    // 70000.
    const auto bytes = HeaderOnly(100000, -70000);
    const RgbImage image = ReadBmp(bytes.data(), bytes.size(), "t.bmp", 160);
    EXPECT_FALSE(image.decoded());
    EXPECT_EQ(image.width, 100000);
    EXPECT_EQ(image.height, 70000);
}

TEST(BmpTooBig, OneSideOverTheLimitIsEnough) {
    // One pixel over the limit on one side only, once for each side, so a check that needed both
    // or compared the area would fail.
    for (const auto& [width, height] : {std::pair{161, 1}, std::pair{1, 161}}) {
        const auto bytes = HeaderOnly(width, height);
        const RgbImage image = ReadBmp(bytes.data(), bytes.size(), "t.bmp", 160);
        EXPECT_FALSE(image.decoded());
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
    }
}

TEST(BmpTooBig, SidesAtTheLimitDecode) {
    // The limit itself is allowed. Equal grey levels give the same byte in all three channels, 160
    // x 160 x 3 = 76800 bytes of 7.
    const auto bytes = testing::GreyBmpBytes(160, 160, std::vector<std::uint8_t>(160 * 160, 7));
    const RgbImage image = ReadBmp(bytes.data(), bytes.size(), "t.bmp", 160);
    ASSERT_TRUE(image.decoded());
    EXPECT_EQ(image.rgb, std::vector<std::uint8_t>(160 * 160 * 3, 7));
}

TEST(BmpTooBig, HeaderFaultsAreStillFound) {
    BmpLayout layout;
    layout.width = 100000;
    layout.height = 100000;
    // The plane count must be checked before the reader returns early for size, or this header
    // would count as a valid big image.
    layout.planes = 3;
    EXPECT_EQ(Outcome(layout), "t.bmp : nombre de plans invalide");
}

TEST(BmpTooBig, UnreasonableSizeIsNotDecodedEvenWithoutALimit) {
    // Ten billion pixels do not fit a 32-bit count. The file holds no pixels either, so getting
    // this message rather than the truncation one shows that the size is judged before the data
    // length.
    const auto bytes = HeaderOnly(100000, 100000);
    EXPECT_EQ(Outcome(bytes, bytes.size(), kNoLimit), "t.bmp : dimensions déraisonnables");
}

// ---------------------------------------------------------------- files

class BmpFile : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) { return folder_.File(name); }

    testing::TempFolder folder_;
};

TEST_F(BmpFile, ReadsTheSamePictureAsFromMemory) {
    const std::string path = PathOf("grey.bmp");
    testing::WriteGreyBmp(path, 3, 2, {0, 50, 100, 150, 200, 250});
    const RgbImage image = ReadBmpFile(path, 160);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{0, 0, 0, 50, 50, 50, 100, 100, 100, 150, 150,
                                                    150, 200, 200, 200, 250, 250, 250}));
}

TEST_F(BmpFile, HugeImageIsSizedFromTheStartOfTheFile) {
    // The header claims 3 GB of pixels that the file does not hold.
    const std::string path = PathOf("huge.bmp");
    testing::WriteBytes(path, HeaderOnly(40000, 25000));
    const RgbImage image = ReadBmpFile(path, 160);
    EXPECT_FALSE(image.decoded());
    EXPECT_EQ(image.width, 40000);
    EXPECT_EQ(image.height, 25000);
}

TEST_F(BmpFile, MessagesNameThePathAsGiven) {
    const std::string path = PathOf("short.bmp");
    auto bytes = BmpFileBytes(Palette8(40));
    bytes.resize(bytes.size() - 4);
    testing::WriteBytes(path, bytes);
    try {
        ReadBmpFile(path, 160);
        ADD_FAILURE() << "a cut file was read";
    } catch (const BitmapError& e) {
        EXPECT_EQ(std::string(e.what()), path + " : données tronquées");
    }
}

TEST_F(BmpFile, EmptyFileIsTruncated) {
    const std::string path = PathOf("empty.bmp");
    testing::WriteBytes(path, {});
    try {
        ReadBmpFile(path, 160);
        ADD_FAILURE() << "an empty file was read";
    } catch (const BitmapError& e) {
        EXPECT_EQ(std::string(e.what()), path + " : données tronquées");
    }
}

TEST_F(BmpFile, MissingFileOrFolderIsUnreadable) {
    for (const std::string& path : {PathOf("missing.bmp"), folder_.path().string()}) {
        try {
            ReadBmpFile(path, 160);
            ADD_FAILURE() << path << " was read";
        } catch (const BitmapError& e) {
            EXPECT_EQ(std::string(e.what()), path + " : fichier illisible");
        }
    }
}

}  // namespace
}  // namespace formes
