#pragma once
// The colour table of a palette image. Internal to the BMP reader.

#include <array>
#include <cstdint>
#include <span>

#include "bmp_header.h"

namespace formes::bmp {

// A full 256-entry palette of R, G, B: the entries the file holds, then black,
// so that every index a pixel can carry has a defined colour.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// The palette from the bytes that follow the header: at most header.paletteCount
// entries, as many whole entries as `bytes` holds.
Palette ReadPalette(const BmpHeader& header, std::span<const std::uint8_t> bytes);

}  // namespace formes::bmp
