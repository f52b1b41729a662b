#pragma once
// The decoder of RLE8 and RLE4 streams. Internal to the BMP reader.

#include <cstdint>

#include "bmp_bytes.h"
#include "bmp_header.h"
#include "bmp_palette.h"

namespace formes::bmp {

// RLE8 and RLE4 streams. Writes width * height RGB pixels, row-major from the top
// row, into `rgb` (sized by the caller); throws BitmapError for a stream it cannot
// decode.
void DecodeRle(const BmpHeader& header, const Palette& palette, const BmpData& file,
               std::uint8_t* rgb);

// The longest stream a picture of the header's size can use: the decoder never
// looks further, so a reader need not load more.
std::uint64_t MaxRleStreamBytes(const BmpHeader& header);

}  // namespace formes::bmp
