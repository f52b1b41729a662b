#pragma once
// Our own writer of 8-bit grey BMP files: an info header (40 bytes), a palette of
// the 256 grey levels (entry i is i, i, i) and one byte per pixel, rows bottom-up
// and each padded with zeros to a multiple of 4 bytes. Our reader gives back the
// exact levels.

#include <cstdint>
#include <string>
#include <vector>

namespace formes {

// The whole file for width x height levels, row-major from the top row.
// Requires width, height >= 1 and grey.size() == width * height.
std::vector<std::uint8_t> EncodeGreyBmp(std::int32_t width, std::int32_t height,
                                        const std::vector<std::uint8_t>& grey);

struct BmpWriteResult {
    bool written = true;
    std::string message;  // why the file could not be written
};

// Writes the file as ReplaceRegularFile does (a temporary of a unique name beside
// `path`, flushed, renamed over it). The message names the path and the system's
// reason: "impossible d'écrire /x/dessin.bmp (No space left on device)".
BmpWriteResult WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                            const std::vector<std::uint8_t>& grey);

}  // namespace formes
