#pragma once
// The decoder of uncompressed pixel rows. Internal to the BMP reader.

#include <cstdint>

#include "bmp_bytes.h"
#include "bmp_header.h"
#include "bmp_palette.h"

namespace formes::bmp {

// Uncompressed rows: palette indices of 1, 2, 4 or 8 bits, or direct colours.
// Writes width * height RGB pixels, row-major from the top row, into `rgb` (sized
// by the caller); throws BitmapError when the rows are cut short.
void DecodeUncompressed(const BmpHeader& header, const Palette& palette, const BmpData& file,
                        std::uint8_t* rgb);

// The pixel bytes that DecodeUncompressed reads: every row padded to 4 bytes but
// the last, which some writers leave unpadded.
std::uint64_t UncompressedBytesNeeded(const BmpHeader& header);

// The same with the last row's padding: nothing after it is ever looked at.
std::uint64_t UncompressedBytesPadded(const BmpHeader& header);

}  // namespace formes::bmp
