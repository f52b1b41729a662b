#include "bmp_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bmp_decode.h"
#include "bmp_header.h"

namespace formes {

namespace {

// Beyond this many pixels a decode would need hundreds of megabytes: such a
// header is not taken at its word.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

bool FitsIn(const bmp::BmpHeader& header, std::int32_t maxSide) {
    return header.width <= maxSide && header.height <= maxSide;
}

std::size_t PixelCount(const bmp::BmpHeader& header, const std::string& name) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    if (pixels > kMaxPixels) bmp::FailBmp(name, "dimensions déraisonnables");
    return static_cast<std::size_t>(pixels);
}

// The bytes an uncompressed image is decoded from: nothing after its last row
// is looked at, so a file reader need not load more.
std::uint64_t UncompressedEnd(const bmp::BmpHeader& header) {
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t bits = static_cast<std::uint64_t>(header.bitCount);
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return header.pixelOffset + stride * static_cast<std::uint64_t>(header.height);
}

[[noreturn]] void Unreadable(const std::string& path) { bmp::FailBmp(path, "fichier illisible"); }

std::vector<std::uint8_t> ReadBytes(std::ifstream& in, std::uint64_t count,
                                    const std::string& path) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (!in || static_cast<std::uint64_t>(in.gcount()) != count) Unreadable(path);
    return bytes;
}

}  // namespace

RgbImage ReadBmp(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide) {
    const bmp::BmpHeader header = bmp::ParseBmpHeader(data, size, name);
    RgbImage image;
    image.width = header.width;
    image.height = header.height;
    if (!FitsIn(header, maxSide)) return image;
    const std::size_t pixels = PixelCount(header, name);

    const bmp::BmpBytes file{data, size, name};
    const bmp::Palette palette = bmp::ReadPalette(header, file);
    std::vector<std::uint8_t> rgb(pixels * 3);
    if (header.encoding == bmp::Encoding::Rle8 || header.encoding == bmp::Encoding::Rle4) {
        bmp::DecodeRle(header, palette, file, rgb.data());
    } else {
        bmp::DecodeUncompressed(header, palette, file, rgb.data());
    }
    image.rgb = std::move(rgb);
    return image;
}

RgbImage ReadBmpFile(const std::string& path, std::int32_t maxSide) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) Unreadable(path);
    const std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (error) Unreadable(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) Unreadable(path);

    // The header alone says whether the pixels are wanted; a huge image is sized
    // from its first bytes.
    const std::vector<std::uint8_t> prefix =
        ReadBytes(in, std::min<std::uint64_t>(fileSize, bmp::kMaxHeaderBytes), path);
    const bmp::BmpHeader header = bmp::ParseBmpHeader(prefix.data(), prefix.size(), path);
    if (!FitsIn(header, maxSide)) return ReadBmp(prefix.data(), prefix.size(), path, maxSide);
    PixelCount(header, path);  // an unreasonable size is refused before the body is loaded

    std::uint64_t wanted = fileSize;
    if (header.encoding != bmp::Encoding::Rle8 && header.encoding != bmp::Encoding::Rle4) {
        wanted = std::min(wanted, UncompressedEnd(header));
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(in, wanted, path);
    return ReadBmp(bytes.data(), bytes.size(), path, maxSide);
}

}  // namespace formes
