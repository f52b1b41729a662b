#pragma once
// Writes small BMP fixtures for the tests: 8-bit grey-palette and 24-bit files,
// bottom-up rows as most writers store them.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace formes::testing {

namespace detail {
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline std::vector<std::uint8_t> Header(std::int32_t width, std::int32_t height, int bitCount,
                                        std::uint32_t paletteEntries, std::uint32_t imageBytes) {
    std::vector<std::uint8_t> out;
    const std::uint32_t offset = 14 + 40 + 4 * paletteEntries;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, std::uint32_t(bitCount));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteEntries);
    Put32(out, 0);
    return out;
}
inline void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace detail

// The bytes of an 8-bit BMP with a 256-entry grey palette; grey holds width * height
// levels, row-major from the top row.
inline std::vector<std::uint8_t> GreyBmpBytes(std::int32_t width, std::int32_t height,
                                              const std::vector<std::uint8_t>& grey) {
    const std::uint32_t stride = (std::uint32_t(width) + 3) & ~3u;
    auto out = detail::Header(width, height, 8, 256, stride * std::uint32_t(height));
    for (std::uint32_t i = 0; i < 256; ++i) detail::Put32(out, i * 0x010101u);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) out.push_back(grey[std::size_t(y) * width + x]);
        for (std::uint32_t x = std::uint32_t(width); x < stride; ++x) out.push_back(0);
    }
    return out;
}

// The bytes of a 24-bit BMP; rgb holds width * height pixels of R, G, B, row-major
// from the top row.
inline std::vector<std::uint8_t> RgbBmpBytes(std::int32_t width, std::int32_t height,
                                             const std::vector<std::uint8_t>& rgb) {
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
    auto out = detail::Header(width, height, 24, 0, stride * std::uint32_t(height));
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t p = (std::size_t(y) * width + x) * 3;
            out.push_back(rgb[p + 2]);
            out.push_back(rgb[p + 1]);
            out.push_back(rgb[p]);
        }
        for (std::uint32_t x = std::uint32_t(width) * 3; x < stride; ++x) out.push_back(0);
    }
    return out;
}

inline void WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                         const std::vector<std::uint8_t>& grey) {
    detail::Save(path, GreyBmpBytes(width, height, grey));
}

inline void WriteRgbBmp(const std::string& path, std::int32_t width, std::int32_t height,
                        const std::vector<std::uint8_t>& rgb) {
    detail::Save(path, RgbBmpBytes(width, height, rgb));
}

// A uniform grey image of the given level.
inline void WriteUniformBmp(const std::string& path, std::int32_t width, std::int32_t height,
                            std::uint8_t level) {
    WriteGreyBmp(path, width, height,
                 std::vector<std::uint8_t>(std::size_t(width) * height, level));
}

}  // namespace formes::testing
