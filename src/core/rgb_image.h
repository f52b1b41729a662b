#pragma once
// A picture as the file readers give it: its size, and its pixels as 8-bit R, G, B
// when it was decoded.

#include <cstdint>
#include <vector>

namespace formes {

struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width * height pixels, row-major from the top row, 3 bytes each: R, G, B.
    // Empty when the image was not decoded (a reader sizes a picture too big for
    // the caller without decoding it).
    std::vector<std::uint8_t> rgb;
    bool decoded() const { return !rgb.empty(); }
};

}  // namespace formes
