/*
 * Turns the start of a BMP file into one normalised description, whichever header flavour it
 * carries. The header's size selects the flavour, the flavour decides how the fields and the
 * compression value are read, and these together give the encoding, the colour masks and the
 * positions of palette and pixels. Sizes are checked before the bytes they cover are read. The
 * first broken rule throws through FailBmp, so a returned header has passed every check here; the
 * palette and pixels themselves are not read.
 */
#include "bmp_header.h"

#include <limits>

#include "bmp_bytes.h"
#include "errors.h"

namespace formes::bmp {

namespace {

// The second header follows these 14 bytes directly and opens with its own size in 4 bytes.
constexpr std::size_t kFileHeaderSize = 14;

// Core has 16-bit sides and 3-byte palette entries. The other two share one field layout and
// differ in what their compression values mean.
enum class HeaderKind { Core, Os2v2, Windows };

// The Windows header sizes are tried before the OS/2 2.x range that contains 40,
// 52 and 56: a 40-byte OS/2 2.x header reads the same as an info header except
// for compressions 3 and 4, which the OS/2 flavour uses for Huffman and RLE24.
bool KindOfHeaderSize(std::uint32_t size, HeaderKind& kind) {
    switch (size) {
        case 12:
            kind = HeaderKind::Core;
            return true;
        case 40:
        case 52:
        case 56:
        case 108:
        case 124:
            kind = HeaderKind::Windows;
            return true;
        default:
            break;
    }
    // Sixteen bytes is the least that holds the sides, the planes and the bit count, which are
    // read without Field32.
    if (size >= 16 && size <= 64) {
        kind = HeaderKind::Os2v2;
        return true;
    }
    return false;
}

// A field of the info-style header at byte `at` of the header; a shortened
// OS/2 2.x header leaves out its last fields, which then read as zero.
std::uint32_t Field32(const std::uint8_t* info, std::uint32_t headerSize, std::uint32_t at) {
    // In a 16-byte header the compression field at 16 would end at 20, so it reads as 0, which
    // means uncompressed.
    return at + 4 <= headerSize ? ReadU32(info + at) : 0;
}

bool IsSupportedBitCount(int bits) {
    switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

enum class Compression { Rgb, Rle8, Rle4, Bitfields, AlphaBitfields };

// Maps the compression field, or rejects the kinds we do not decode with their name.
Compression CompressionOf(std::uint32_t value, HeaderKind kind, const std::string& name) {
    // The same number can name different methods in the two flavours, so the flavour is needed to
    // accept a value or to name it in the message.
    const bool os2 = kind == HeaderKind::Os2v2;
    switch (value) {
        case 0:
            return Compression::Rgb;
        case 1:
            return Compression::Rle8;
        case 2:
            return Compression::Rle4;
        case 3:
            if (os2) FailBmp(name, "compression Huffman non prise en charge");
            return Compression::Bitfields;
        case 4:
            // FailBmp throws, so control does not run on into the next case.
            FailBmp(name, os2 ? "compression RLE24 non prise en charge"
                              : "compression JPEG non prise en charge");
        case 5:
            if (!os2) FailBmp(name, "compression PNG non prise en charge");
            // Values that only the Windows flavour defines leave the switch here and are refused
            // below as unknown.
            break;
        case 6:
            if (!os2) return Compression::AlphaBitfields;
            break;
        case 11:
        case 12:
        case 13:
            if (!os2) FailBmp(name, "compression CMJN non prise en charge");
            break;
        default:
            break;
    }
    FailBmp(name, "compression inconnue");
}

}  // namespace

// Never returns normally. The checks in this file rely on that: they have no else branch and carry
// on as if the condition held.
void FailBmp(const std::string& name, const char* reason) {
    throw BitmapError(name + " : " + reason);
}

BmpHeader ParseBmpHeader(const std::uint8_t* data, std::size_t size, const std::string& name) {
    // The signature is judged as soon as two bytes exist, so a 10-byte text is reported as not a
    // BMP, while a 10-byte file starting with BM is reported as truncated.
    if (size < 2) FailBmp(name, "données tronquées");
    if (data[0] != 'B' || data[1] != 'M') FailBmp(name, "pas un fichier BMP");
    if (size < kFileHeaderSize + 4) FailBmp(name, "données tronquées");

    const std::uint32_t headerSize = ReadU32(data + kFileHeaderSize);
    HeaderKind kind{};
    if (!KindOfHeaderSize(headerSize, kind)) FailBmp(name, "taille d'en-tête invalide");
    // KindOfHeaderSize has limited the size to 124 at most, so the sum cannot overflow, and from
    // here on every field inside the header can be read.
    if (size < kFileHeaderSize + headerSize) FailBmp(name, "données tronquées");
    const std::uint8_t* info = data + kFileHeaderSize;

    BmpHeader header;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint32_t compressionField = 0;
    std::uint32_t colorsUsed = 0;
    // The sides are unsigned here, so such an image is never top-down. Its compression stays 0, as
    // the header has no field for it.
    if (kind == HeaderKind::Core) {
        width = ReadU16(info + 4);
        height = ReadU16(info + 6);
        planes = ReadU16(info + 8);
        header.bitCount = ReadU16(info + 10);
        header.paletteEntrySize = 3;
    } else {
        // The cast to a signed 32-bit value comes before the widening, so that 0xFFFFFFF8 becomes
        // -8 and not a huge positive height.
        width = static_cast<std::int32_t>(ReadU32(info + 4));
        height = static_cast<std::int32_t>(ReadU32(info + 8));
        planes = ReadU16(info + 12);
        header.bitCount = ReadU16(info + 14);
        compressionField = Field32(info, headerSize, 16);
        colorsUsed = Field32(info, headerSize, 32);
        header.paletteEntrySize = 4;
    }

    if (planes != 1) FailBmp(name, "nombre de plans invalide");
    const Compression compression = CompressionOf(compressionField, kind, name);
    // Past this check the depth is one of the listed values, which keeps the palette shift further
    // down between 1 and 8.
    if (!IsSupportedBitCount(header.bitCount))
        FailBmp(name, "profondeur de couleur non prise en charge");
    const int bits = header.bitCount;
    switch (compression) {
        case Compression::Rgb:
            // Up to 8 bits a pixel is an index into the palette; above that it holds its colour
            // itself.
            header.encoding = bits <= 8 ? Encoding::Palette : Encoding::Direct;
            break;
        case Compression::Rle8:
            if (bits != 8) FailBmp(name, "compression incompatible avec la profondeur");
            header.encoding = Encoding::Rle8;
            break;
        case Compression::Rle4:
            if (bits != 4) FailBmp(name, "compression incompatible avec la profondeur");
            header.encoding = Encoding::Rle4;
            break;
        case Compression::Bitfields:
        case Compression::AlphaBitfields:
            if (bits != 16 && bits != 32)
                FailBmp(name, "compression incompatible avec la profondeur");
            header.encoding = Encoding::Direct;
            break;
    }

    if (width <= 0) FailBmp(name, "largeur invalide");
    // The most negative height has no positive counterpart in 32 bits.
    if (height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        FailBmp(name, "hauteur invalide");
    }
    // A negative height marks rows stored from the top: -8 gives 8 rows and topDown set. The sign
    // is kept only in this flag.
    header.topDown = height < 0;
    header.width = static_cast<std::int32_t>(width);
    header.height = static_cast<std::int32_t>(height < 0 ? -height : height);
    const bool rle = header.encoding == Encoding::Rle8 || header.encoding == Encoding::Rle4;
    if (rle && header.topDown) FailBmp(name, "image RLE de haut en bas invalide");

    std::size_t paletteOffset = kFileHeaderSize + headerSize;
    if (compression == Compression::Bitfields || compression == Compression::AlphaBitfields) {
        // CompressionOf lets only Windows headers through with masks, so the size is 40 or at
        // least 52, and 52 bytes just cover the three masks at 40 to 51.
        if (headerSize >= 52) {
            // v2 and later headers carry the masks themselves.
            for (int c = 0; c < 3; ++c) header.masks[c] = ReadU32(info + 40 + 4 * c);
        } else {
            // After an info header: red, green, blue, and alpha for the alpha variant.
            const std::size_t maskBytes = compression == Compression::AlphaBitfields ? 16 : 12;
            // These masks lie outside the header, so the earlier size check did not cover them.
            if (size < paletteOffset + maskBytes) FailBmp(name, "données tronquées");
            for (int c = 0; c < 3; ++c) header.masks[c] = ReadU32(data + paletteOffset + 4 * c);
            // The palette starts after the masks: 14 + 40 + 12 = 66 with three of them. A fourth,
            // for alpha, is skipped but not stored.
            paletteOffset += maskBytes;
        }
    } else if (bits == 16) {
        // Without masks in the file, 16 bits hold five bits each of red, green and blue, with the
        // top bit unused.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (bits == 32) {
        // The default for 32 bits is one byte per colour, blue lowest; the top byte belongs to no
        // mask.
        header.masks[0] = 0x00FF0000;
        header.masks[1] = 0x0000FF00;
        header.masks[2] = 0x000000FF;
    }

    if (bits <= 8) {
        const std::uint32_t fullPalette = 1u << bits;
        // Zero means a full palette, and a larger count is cut to what the depth can index: at 8
        // bits, 0 and 300 both give 256, while 16 stays 16.
        header.paletteCount =
            colorsUsed == 0 || colorsUsed > fullPalette ? fullPalette : colorsUsed;
    }
    header.paletteOffset = paletteOffset;
    header.pixelOffset = ReadU32(data + 10);
    // The pixels may not begin inside the headers or masks. The offset is compared with neither
    // the palette's end nor the file's size, so code that slices the file has to bound both parts
    // itself.
    if (header.pixelOffset < paletteOffset) FailBmp(name, "décalage des pixels invalide");
    return header;
}

}  // namespace formes::bmp
