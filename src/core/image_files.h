#pragma once
// Which files of a folder are images to import: the *.bmp and *.png files, in
// either case of the extension.

#include <string>
#include <system_error>
#include <vector>

namespace formes {

// Whether the file name ends in this extension (".png"), in any case.
bool HasExtension(const std::string& path, const char* extension);
// Whether the file name ends in .bmp or .png, in any case.
bool HasImageExtension(const std::string& path);

// The image files of a folder (regular files only, not its sub-folders), sorted
// by file name byte by byte. Sets error and returns nothing when the folder
// cannot be read.
std::vector<std::string> ImageFilesIn(const std::string& folder, std::error_code& error);

}  // namespace formes
