#pragma once
// BMP files for the tests, built field by field: any header size (the OS/2 1.x
// layout for 12 bytes, the info layout cut or extended otherwise), any bit
// count, compression, masks, palette and pixel bytes, so that each case can set
// exactly the field it is about; and the plain 8-bit grey and 24-bit files most
// fixtures need, bottom-up rows as most writers store them.

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

namespace formes::testing {

struct BmpLayout {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative for top-down rows
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    // Written inside the header from 52 bytes on, after it for a 40-byte header.
    std::vector<std::uint32_t> masks;
    // 0xRRGGBB entries: 3 bytes each after a 12-byte header, 4 bytes otherwise.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> pixels;  // as stored in the file
    std::int64_t pixelOffset = -1;     // -1: right after the palette
};

namespace detail {
inline void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
}  // namespace detail

inline std::vector<std::uint8_t> BmpFileBytes(const BmpLayout& layout) {
    std::vector<std::uint8_t> header(layout.headerSize < 124 ? 124 : layout.headerSize, 0);
    detail::PutLe(header, 0, layout.headerSize, 4);
    if (layout.headerSize == 12) {
        detail::PutLe(header, 4, std::uint32_t(layout.width), 2);
        detail::PutLe(header, 6, std::uint32_t(layout.height), 2);
        detail::PutLe(header, 8, layout.planes, 2);
        detail::PutLe(header, 10, layout.bitCount, 2);
    } else {
        detail::PutLe(header, 4, std::uint32_t(layout.width), 4);
        detail::PutLe(header, 8, std::uint32_t(layout.height), 4);
        detail::PutLe(header, 12, layout.planes, 2);
        detail::PutLe(header, 14, layout.bitCount, 2);
        detail::PutLe(header, 16, layout.compression, 4);
        detail::PutLe(header, 20, layout.pixels.size(), 4);
        detail::PutLe(header, 24, 2835, 4);
        detail::PutLe(header, 28, 2835, 4);
        detail::PutLe(header, 32, layout.colorsUsed, 4);
        if (layout.headerSize >= 52) {
            for (std::size_t i = 0; i < layout.masks.size() && 40 + 4 * i + 4 <= layout.headerSize;
                 ++i) {
                detail::PutLe(header, 40 + 4 * i, layout.masks[i], 4);
            }
        }
    }
    header.resize(layout.headerSize);
    if (layout.headerSize == 40) {
        for (const std::uint32_t mask : layout.masks) {
            header.resize(header.size() + 4);
            detail::PutLe(header, header.size() - 4, mask, 4);
        }
    }

    std::vector<std::uint8_t> palette;
    const std::size_t entrySize = layout.headerSize == 12 ? 3 : 4;
    for (const std::uint32_t colour : layout.palette) {
        palette.push_back(std::uint8_t(colour));        // blue
        palette.push_back(std::uint8_t(colour >> 8));   // green
        palette.push_back(std::uint8_t(colour >> 16));  // red
        if (entrySize == 4) palette.push_back(0);
    }

    const std::size_t natural = 14 + header.size() + palette.size();
    const std::size_t offset = layout.pixelOffset < 0 ? natural : std::size_t(layout.pixelOffset);
    std::vector<std::uint8_t> out(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), palette.begin(), palette.end());
    if (out.size() < offset) out.resize(offset, 0);
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    detail::PutLe(out, 2, out.size(), 4);
    detail::PutLe(out, 10, offset, 4);
    return out;
}

// Stored rows from the rows of the picture, top row first: bottom-up unless
// topDown, each padded to 4 bytes. Values are palette indices up to 8 bits (the
// leftmost pixel in the high bits), the 16 or 32-bit word, or 0xRRGGBB for 24
// bits.
inline std::vector<std::uint8_t> PackRows(
    int bitCount, const std::vector<std::vector<std::uint32_t>>& rowsFromTop,
    bool topDown = false) {
    std::vector<std::uint8_t> out;
    for (std::size_t n = 0; n < rowsFromTop.size(); ++n) {
        const auto& row = rowsFromTop[topDown ? n : rowsFromTop.size() - 1 - n];
        std::vector<std::uint8_t> bytes;
        if (bitCount <= 8) {
            bytes.assign((row.size() * std::size_t(bitCount) + 7) / 8, 0);
            for (std::size_t x = 0; x < row.size(); ++x) {
                const std::size_t bit = x * std::size_t(bitCount);
                bytes[bit / 8] |= std::uint8_t(row[x] << (8 - bitCount - int(bit % 8)));
            }
        } else {
            for (const std::uint32_t v : row) {
                for (int i = 0; i < bitCount / 8; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
            }
        }
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The bytes of an 8-bit BMP with a 256-entry grey palette; grey holds width *
// height levels, row-major from the top row.
inline std::vector<std::uint8_t> GreyBmpBytes(std::int32_t width, std::int32_t height,
                                              const std::vector<std::uint8_t>& grey) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 8;
    layout.colorsUsed = 256;
    for (std::uint32_t i = 0; i < 256; ++i) layout.palette.push_back(i * 0x010101u);
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x)
            rows[std::size_t(y)].push_back(grey[std::size_t(y) * std::size_t(width) + x]);
    }
    layout.pixels = PackRows(8, rows);
    return BmpFileBytes(layout);
}

// The bytes of a 24-bit BMP; rgb holds width * height pixels of R, G, B,
// row-major from the top row.
inline std::vector<std::uint8_t> RgbBmpBytes(std::int32_t width, std::int32_t height,
                                             const std::vector<std::uint8_t>& rgb) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 24;
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t p = (std::size_t(y) * std::size_t(width) + x) * 3;
            rows[std::size_t(y)].push_back(std::uint32_t(rgb[p]) << 16 |
                                           std::uint32_t(rgb[p + 1]) << 8 | rgb[p + 2]);
        }
    }
    layout.pixels = PackRows(24, rows);
    return BmpFileBytes(layout);
}

inline void WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                         const std::vector<std::uint8_t>& grey) {
    WriteBytes(path, GreyBmpBytes(width, height, grey));
}

inline void WriteRgbBmp(const std::string& path, std::int32_t width, std::int32_t height,
                        const std::vector<std::uint8_t>& rgb) {
    WriteBytes(path, RgbBmpBytes(width, height, rgb));
}

// A uniform grey image of the given level.
inline void WriteUniformBmp(const std::string& path, std::int32_t width, std::int32_t height,
                            std::uint8_t level) {
    WriteGreyBmp(path, width, height,
                 std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), level));
}

}  // namespace formes::testing
