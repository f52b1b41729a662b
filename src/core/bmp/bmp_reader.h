#pragma once
// Our own BMP reader: core (OS/2 1.x), OS/2 2.x, info, v2, v3, v4 and v5 headers;
// 1, 2, 4 and 8-bit palettes (short palettes included); 16, 24 and 32 bits with
// the default layouts or any bitfield masks, each channel scaled to 0..255 by
// rounding; RLE4 and RLE8 (skipped pixels take palette colour 0); bottom-up and
// top-down rows. Alpha is ignored. Anything else is rejected with a BitmapError
// naming the file and the reason; no pixel is ever left undefined.
//
// Decisions where files disagree with the format: the palette holds the entries
// that lie between the header and the pixel data, at most the declared count
// (2^bits when it is 0 or above 2^bits), and an index beyond them is black; the file
// size, image size and density fields are not used; the last row may lack its
// padding; an RLE run or absolute run that passes the right edge is cut there (the
// stream goes on after it), a move or a run outside the picture's rows is rejected,
// and a stream may end without its end-of-bitmap code only once every row is closed.
//
// Only the header, the palette and the pixel data a picture of the header's size
// can use are read, whatever the file's size; the pixels of an uncompressed image
// must all be there before the picture is allocated.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rgb_image.h"

namespace formes {

// Reads a BMP file. The header is read and checked first; the pixels are decoded
// only when both sides are at most maxSide, so a huge image is sized without being
// decoded. Throws BitmapError naming the file when it cannot be read, is not a BMP
// we can decode (for a too-large image, only header faults are detected) or does
// not fit in memory.
RgbImage ReadBmpFile(const std::string& path, std::int32_t maxSide);

class RegularFileReader;

// The same on a file already open, read from its start whatever its position; `path`
// is used in the messages.
RgbImage ReadBmpFile(RegularFileReader& file, const std::string& path, std::int32_t maxSide);

// The same on bytes in memory; `name` is used in the messages.
RgbImage ReadBmp(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide);

}  // namespace formes
