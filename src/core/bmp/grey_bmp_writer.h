#pragma once
// Our own writer of 8-bit grey BMP files: an info header (40 bytes), a palette of
// the 256 grey levels (entry i is i, i, i) and one byte per pixel, rows bottom-up
// and each padded with zeros to a multiple of 4 bytes. Our reader gives back the
// exact levels.

#include <cstdint>
#include <string>
#include <vector>

#include "regular_file.h"

namespace formes {

// The whole file for width x height levels, row-major from the top row.
// Requires width, height >= 1 and grey.size() == width * height.
std::vector<std::uint8_t> EncodeGreyBmp(std::int32_t width, std::int32_t height,
                                        const std::vector<std::uint8_t>& grey);

// Writes the file as ReplaceRegularFile does (a temporary of a unique name beside
// `path`, flushed, renamed over it). The message names the path and the system's
// reason: "impossible d'écrire /x/dessin.bmp (No space left on device)".
SaveResult WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                        const std::vector<std::uint8_t>& grey);

// A drawing's new file: NAME.bmp in `folder`, else NAME-2.bmp, NAME-3.bmp ... up
// to NAME-kMostNumberedNames.bmp, the first that no file bears, created as
// CreateNewRegularFile does, so that two writers at the same moment never replace
// each other's file.
inline constexpr int kMostNumberedNames = 9999;

struct NewBmpResult {
    enum class Outcome { Written, AllNamesTaken, Refused };
    Outcome outcome = Outcome::Written;
    std::string path;     // Written: the file's path, `folder` / its name
    std::string message;  // Refused: as WriteGreyBmp's
};

NewBmpResult WriteNewGreyBmp(const std::string& folder, const std::string& name, std::int32_t width,
                             std::int32_t height, const std::vector<std::uint8_t>& grey);

}  // namespace formes
