#pragma once
// Our PNG reader, on libpng: grey, grey with alpha, palette, RGB and RGBA at every
// bit depth PNG allows, interlaced or not. Palettes are expanded, alpha and
// transparency are ignored (the colours are taken as stored, as for BMP), 16-bit
// channels are scaled to 8 bits by rounding, gamma and other colour chunks are
// not applied. A damaged file is rejected with a BitmapError naming the file and
// libpng's reason.
//
// The file is read once, from its start, and what that costs follows the picture's
// size, not the file's: the chunks that cannot change a colour are skipped unread,
// every byte counts against a budget of the image data a picture of the header's
// size can need (its frames and the other chunks beside it), the compressed stream
// is not inflated past the last row, and the picture is allocated only once the
// file is found long enough to hold its rows.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rgb_image.h"

namespace formes {

// Whether the bytes start with the PNG signature, or are its start, as a file cut
// short within it begins (nothing at all included).
bool HasPngSignatureStart(const std::uint8_t* data, std::size_t size);

// Reads a PNG file. The header is read first; the pixels are decoded only when both
// sides are at most maxSide, so a huge image is sized without being decoded.
// Throws BitmapError when the file cannot be read or is not a PNG we can decode.
RgbImage ReadPngFile(const std::string& path, std::int32_t maxSide);

class RegularFileReader;

// The same on a file already open, read from its start whatever its position; `path`
// is used in the messages.
RgbImage ReadPngFile(RegularFileReader& file, const std::string& path, std::int32_t maxSide);

// The same on bytes in memory; `name` is used in the messages.
RgbImage ReadPng(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide);

}  // namespace formes
