/*
 * Lists a folder's images by testing each entry's type and extension, then sorting the matches by
 * name, since directory iteration promises no order.
 */
#include "image_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace formes {

bool HasExtension(const std::string& path, const char* extension) {
    std::string found = std::filesystem::path(path).extension().string();
    std::transform(found.begin(), found.end(), found.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Only the path's extension was lowered, so the one passed in must be lower case with its dot:
    // ".PNG" would match nothing.
    return found == extension;
}

bool HasImageExtension(const std::string& path) {
    return HasExtension(path, ".bmp") || HasExtension(path, ".png");
}

std::vector<std::string> ImageFilesIn(const std::string& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    fs::directory_iterator entries(folder, error);
    if (error) return {};
    std::vector<std::pair<std::string, std::string>> found;  // file name, path
    for (const auto& entry : entries) {
        std::error_code typeError;
        // With the error_code overload, an entry whose type cannot be read counts as not regular
        // and is skipped, without an exception.
        if (!entry.is_regular_file(typeError) || !HasImageExtension(entry.path().string()))
            continue;
        found.emplace_back(entry.path().filename().string(), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [name, path] : found) paths.push_back(std::move(path));
    return paths;
}

}  // namespace formes
