#pragma once
// The parts of a BMP file that the pixel decoders read, and the little-endian
// field readers. Internal to the BMP reader.

#include <cstdint>
#include <span>
#include <string>

namespace formes::bmp {

// What the decoders see of a file, each part as far as the file holds it: the
// palette bytes (from the end of the header towards the pixel data) and the pixel
// data from the header's pixel offset on. `name` is used in the messages.
struct BmpData {
    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> pixels;
    const std::string& name;
};

inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace formes::bmp
