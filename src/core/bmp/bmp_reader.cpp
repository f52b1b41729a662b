#include "bmp_reader.h"

#include <algorithm>
#include <new>
#include <optional>

#include "bmp_bytes.h"
#include "bmp_header.h"
#include "bmp_palette.h"
#include "bmp_pixels.h"
#include "bmp_rle.h"
#include "regular_file.h"

namespace formes {

namespace {

// Beyond this many pixels a decode would need hundreds of megabytes: such a
// header is not taken at its word.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

bool FitsIn(const bmp::BmpHeader& header, std::int32_t maxSide) {
    return header.width <= maxSide && header.height <= maxSide;
}

bool IsRle(const bmp::BmpHeader& header) {
    return header.encoding == bmp::Encoding::Rle8 || header.encoding == bmp::Encoding::Rle4;
}

std::size_t PixelCount(const bmp::BmpHeader& header, const std::string& name) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    if (pixels > kMaxPixels) bmp::FailBmp(name, "dimensions déraisonnables");
    return static_cast<std::size_t>(pixels);
}

// The pixel bytes the decoders may look at: the rows of an uncompressed image, the
// longest stream an RLE picture of its size can use.
std::uint64_t PixelBytesUsed(const bmp::BmpHeader& header) {
    return IsRle(header) ? bmp::MaxRleStreamBytes(header) : bmp::UncompressedBytesPadded(header);
}

// Whether the file holds pixel data enough to start decoding, checked before the
// picture is allocated: every row of an uncompressed image, some stream for RLE.
bool PixelsPresent(const bmp::BmpHeader& header, std::uint64_t available) {
    return available >= (IsRle(header) ? 2 : bmp::UncompressedBytesNeeded(header));
}

[[noreturn]] void Truncated(const std::string& name) { bmp::FailBmp(name, "données tronquées"); }
[[noreturn]] void Unreadable(const std::string& path) { bmp::FailBmp(path, "fichier illisible"); }
[[noreturn]] void OutOfMemory(const std::string& name) {
    bmp::FailBmp(name, "mémoire insuffisante");
}

// The image of a checked header whose sides fit, decoded from its parts.
RgbImage Decode(const bmp::BmpHeader& header, const bmp::BmpData& file) {
    const std::size_t pixels = PixelCount(header, file.name);
    if (!PixelsPresent(header, file.pixels.size())) Truncated(file.name);
    const bmp::Palette palette = bmp::ReadPalette(header, file.palette);
    RgbImage image;
    image.width = header.width;
    image.height = header.height;
    std::vector<std::uint8_t> rgb(pixels * 3);
    if (IsRle(header)) {
        bmp::DecodeRle(header, palette, file, rgb.data());
    } else {
        bmp::DecodeUncompressed(header, palette, file, rgb.data());
    }
    image.rgb = std::move(rgb);
    return image;
}

RgbImage SizedOnly(const bmp::BmpHeader& header) {
    RgbImage image;
    image.width = header.width;
    image.height = header.height;
    return image;
}

// The bytes of data from `begin` up to `end` (both within it).
std::span<const std::uint8_t> Part(const std::uint8_t* data, std::uint64_t begin,
                                   std::uint64_t end) {
    return begin < end ? std::span<const std::uint8_t>(data + begin, std::size_t(end - begin))
                       : std::span<const std::uint8_t>();
}

// `count` bytes of the file from byte `offset`, which the file holds.
std::vector<std::uint8_t> ReadAt(RegularFileReader& in, std::uint64_t offset, std::uint64_t count,
                                 const std::string& path) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    if (in.ReadAt(offset, bytes.data(), bytes.size()) != bytes.size()) Unreadable(path);
    return bytes;
}

// Reads the header, then only the palette and the pixel data the picture can use,
// each from its own offset: the file's size beyond them costs nothing.
RgbImage ReadFile(RegularFileReader& in, const std::string& path, std::int32_t maxSide) {
    const std::optional<std::uint64_t> size = in.Size();
    if (!size) Unreadable(path);
    const std::uint64_t fileSize = *size;

    // The header alone says whether the pixels are wanted; a huge image is sized
    // from its first bytes.
    const std::vector<std::uint8_t> prefix =
        ReadAt(in, 0, std::min<std::uint64_t>(fileSize, bmp::kMaxHeaderBytes), path);
    const bmp::BmpHeader header = bmp::ParseBmpHeader(prefix.data(), prefix.size(), path);
    if (!FitsIn(header, maxSide)) return SizedOnly(header);
    PixelCount(header, path);  // an unreasonable size is refused before anything is loaded

    const std::uint64_t pixelOffset = std::min<std::uint64_t>(header.pixelOffset, fileSize);
    const std::uint64_t available = fileSize - pixelOffset;
    if (!PixelsPresent(header, available)) Truncated(path);
    const std::uint64_t paletteEnd = std::min<std::uint64_t>(
        pixelOffset,
        header.paletteOffset + std::uint64_t{header.paletteCount} * header.paletteEntrySize);
    const std::vector<std::uint8_t> palette =
        ReadAt(in, header.paletteOffset,
               paletteEnd > header.paletteOffset ? paletteEnd - header.paletteOffset : 0, path);
    const std::vector<std::uint8_t> pixels =
        ReadAt(in, pixelOffset, std::min(available, PixelBytesUsed(header)), path);
    return Decode(header, bmp::BmpData{palette, pixels, path});
}

}  // namespace

RgbImage ReadBmp(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide) {
    try {
        const bmp::BmpHeader header = bmp::ParseBmpHeader(data, size, name);
        if (!FitsIn(header, maxSide)) return SizedOnly(header);
        const std::uint64_t pixelOffset = std::min<std::uint64_t>(header.pixelOffset, size);
        const std::uint64_t pixelEnd =
            pixelOffset + std::min<std::uint64_t>(size - pixelOffset, PixelBytesUsed(header));
        const bmp::BmpData file{Part(data, header.paletteOffset, pixelOffset),
                                Part(data, pixelOffset, pixelEnd), name};
        return Decode(header, file);
    } catch (const std::bad_alloc&) {
        OutOfMemory(name);
    }
}

RgbImage ReadBmpFile(const std::string& path, std::int32_t maxSide) {
    // Opened, then checked on the open file: a FIFO put in its place can block nothing.
    std::optional<RegularFileReader> file = RegularFileReader::Open(path);
    if (!file) Unreadable(path);
    return ReadBmpFile(*file, path, maxSide);
}

RgbImage ReadBmpFile(RegularFileReader& file, const std::string& path, std::int32_t maxSide) {
    try {
        return ReadFile(file, path, maxSide);
    } catch (const std::bad_alloc&) {
        OutOfMemory(path);
    }
}

}  // namespace formes
