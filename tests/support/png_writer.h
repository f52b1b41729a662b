#pragma once
// Writes PNG fixtures for the tests through libpng's writer: every colour type and
// bit depth, with or without interlacing, a palette and a tRNS chunk; and edits
// of a file's chunks (a damaged CRC, a rewritten header) for the rejection cases.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_files.h"

namespace formes::testing {

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = PNG_COLOR_TYPE_GRAY;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    // width * height * channels samples, row-major from the top row, each below
    // 2^bitDepth (palette indices for a palette picture).
    std::vector<std::uint16_t> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette picture
    bool greyKey = false;                // tRNS of a grey or RGB picture: the first pixel
};

inline int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

namespace detail {
// Packs samples into rows as PNG stores them: big-endian 16-bit samples, and
// sub-byte samples from the high bits down.
inline std::vector<std::vector<png_byte>> PackRows(const PngPicture& p) {
    const std::size_t perRow = std::size_t(p.width) * Channels(p.colourType);
    std::vector<std::vector<png_byte>> rows(p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        std::vector<png_byte>& row = rows[y];
        row.assign((perRow * p.bitDepth + 7) / 8, 0);
        for (std::size_t i = 0; i < perRow; ++i) {
            const std::uint16_t v = p.samples[y * perRow + i];
            if (p.bitDepth == 16) {
                row[2 * i] = png_byte(v >> 8);
                row[2 * i + 1] = png_byte(v);
            } else if (p.bitDepth == 8) {
                row[i] = png_byte(v);
            } else {
                const std::size_t bit = i * p.bitDepth;
                row[bit / 8] |= png_byte(v << (8 - p.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

inline void WriteFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
}  // namespace detail

// Writes the picture; returns false when libpng refuses it.
inline bool WritePng(const std::string& path, const PngPicture& p) {
    std::vector<std::vector<png_byte>> rows = detail::PackRows(p);
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows) rowPointers.push_back(row.data());
    std::vector<png_color_16> key(1);
    if (p.greyKey) {
        key[0].gray = p.samples[0];
        key[0].red = p.samples[0];
        if (p.colourType == PNG_COLOR_TYPE_RGB) {
            key[0].green = p.samples[1];
            key[0].blue = p.samples[2];
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::WriteFailed, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.paletteAlpha.empty())
        png_set_tRNS(png, info, p.paletteAlpha.data(), int(p.paletteAlpha.size()), nullptr);
    if (p.greyKey) png_set_tRNS(png, info, nullptr, 0, key.data());
    png_write_info(png, info);
    if (p.interlaced) png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

inline std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// The offset of the first chunk of the given type (its length field), or 0.
inline std::size_t FindChunk(const std::vector<std::uint8_t>& png, const char* type) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        if (std::string(png.begin() + std::ptrdiff_t(at + 4),
                        png.begin() + std::ptrdiff_t(at + 8)) == type)
            return at;
        at += 12 + BigEndian32(&png[at]);
    }
    return 0;
}

// Recomputes the CRC of the chunk at `at` after an edit of its data.
inline void FixCrc(std::vector<std::uint8_t>& png, std::size_t at) {
    const std::uint32_t length = BigEndian32(&png[at]);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), &png[at + 4], uInt(length + 4));
    PutBigEndian32(&png[at + 8 + length], std::uint32_t(crc));
}

// Appends a whole chunk to `png`: its length, its type, `data` and its CRC.
inline void AppendChunk(std::vector<std::uint8_t>& png, const char* type,
                        const std::vector<std::uint8_t>& data) {
    const std::size_t at = png.size();
    png.resize(at + 12 + data.size());
    PutBigEndian32(&png[at], std::uint32_t(data.size()));
    std::copy_n(type, 4, &png[at + 4]);
    std::copy(data.begin(), data.end(), &png[at + 8]);
    FixCrc(png, at);
}

// The file with its image data in chunks of `size` bytes each (the last one
// shorter), as streaming encoders may write it; the other chunks as they were.
inline std::vector<std::uint8_t> WithImageDataIn(const std::vector<std::uint8_t>& png,
                                                 std::size_t size) {
    std::vector<std::uint8_t> before(png.begin(), png.begin() + 8), data, after;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = BigEndian32(&png[at]);
        const auto chunk = png.begin() + std::ptrdiff_t(at);
        if (std::equal(chunk + 4, chunk + 8, "IDAT")) {
            data.insert(data.end(), chunk + 8, chunk + 8 + std::ptrdiff_t(length));
        } else {
            std::vector<std::uint8_t>& to = data.empty() ? before : after;
            to.insert(to.end(), chunk, chunk + 12 + std::ptrdiff_t(length));
        }
        at += 12 + length;
    }
    for (std::size_t at = 0; at < data.size(); at += size) {
        const auto from = data.begin() + std::ptrdiff_t(at);
        AppendChunk(before, "IDAT",
                    {from, from + std::ptrdiff_t(std::min(size, data.size() - at))});
    }
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

}  // namespace formes::testing
