#pragma once
// Conversion of colours to the stored grey levels.

#include <cstdint>
#include <vector>

#include "rgb_image.h"

namespace formes {

// Grey level of (R, G, B): a = R x 0.299 rounded to double; b = G x 0.587 + a in
// extended, rounded to double; v = (B x 0.114 + b) + 0.01 in extended; truncated.
std::uint8_t GreyLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The grey bytes of a decoded image, row-major from the top row.
std::vector<std::uint8_t> ToGrey(const RgbImage& image);

}  // namespace formes
