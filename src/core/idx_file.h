#pragma once
// The MNIST-format (IDX) files of unsigned bytes, plain or gzip-compressed: the
// header's count and sizes, checked against the bytes the file holds before the
// data is allocated, then the data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formes {

struct IdxImages {
    std::int32_t count = 0;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<std::uint8_t> pixels;  // count images of rows x columns, as in the file
};

// Magic 0x00000803, then count, rows and columns (big-endian 32 bits); sides of 1 to
// maxSide. Throws DatasetError "<path> : reason".
IdxImages ReadIdxImages(const std::string& path, std::int32_t maxSide);

// Magic 0x00000801, then count (big-endian 32 bits) and one byte per label.
// Throws DatasetError "<path> : reason".
std::vector<std::uint8_t> ReadIdxLabels(const std::string& path);

enum class IdxKind { Images, Labels };

// What the file's magic number says it holds, plain or gzip-compressed; nothing when the
// file cannot be read or its first four bytes are neither magic. Never throws.
std::optional<IdxKind> ReadIdxKind(const std::string& path);

}  // namespace formes
