#pragma once
// The pixel decoders of the BMP reader. Each writes width * height RGB pixels,
// row-major from the top row, into a buffer the caller has sized, and throws
// BitmapError for data it cannot decode. Internal to the BMP reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bmp_header.h"

namespace formes::bmp {

// A full 256-entry palette of R, G, B: the entries the file holds, then black,
// so that every index a pixel can carry has a defined colour.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// The file's bytes with the name used in messages.
struct BmpBytes {
    const std::uint8_t* data;
    std::size_t size;
    const std::string& name;
};

// Reads the palette entries that lie between the header and the pixel data, at
// most header.paletteCount of them.
Palette ReadPalette(const BmpHeader& header, const BmpBytes& file);

// Uncompressed rows: palette indices of 1, 2, 4 or 8 bits, or direct colours.
void DecodeUncompressed(const BmpHeader& header, const Palette& palette, const BmpBytes& file,
                        std::uint8_t* rgb);

// RLE8 and RLE4 streams.
void DecodeRle(const BmpHeader& header, const Palette& palette, const BmpBytes& file,
               std::uint8_t* rgb);

}  // namespace formes::bmp
