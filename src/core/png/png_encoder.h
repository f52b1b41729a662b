#pragma once
// A PNG encoder for pictures the program writes (the report's inline images):
// 8-bit RGB, no interlace, the image data in stored (uncompressed) deflate blocks,
// which every PNG reader accepts and which needs no compression library.

#include <cstdint>
#include <vector>

namespace formes {

// `rgb` holds height rows of width pixels, 3 bytes each (red, green, blue), from
// the top row. Requires width, height > 0 and rgb.size() == width * height * 3.
std::vector<std::uint8_t> EncodePng(std::int32_t width, std::int32_t height,
                                    const std::vector<std::uint8_t>& rgb);

}  // namespace formes
