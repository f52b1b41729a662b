#pragma once
// MNIST-format (IDX) files for the tests and benchmarks: an image file and a label
// file of unsigned bytes, and the gzip form of any bytes (through zlib).

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace formes::testing {

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// The header as given (count, rows, columns may lie), then the pixels (255 = ink).
inline std::vector<std::uint8_t> IdxImageBytes(std::uint32_t count, std::uint32_t rows,
                                               std::uint32_t columns,
                                               const std::vector<std::uint8_t>& pixels,
                                               std::uint32_t magic = 0x00000803) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t field : {magic, count, rows, columns}) PutBigEndian(bytes, field);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

inline std::vector<std::uint8_t> IdxLabelBytes(const std::vector<std::uint8_t>& labels) {
    std::vector<std::uint8_t> bytes;
    PutBigEndian(bytes, 0x00000801);
    PutBigEndian(bytes, std::uint32_t(labels.size()));
    bytes.insert(bytes.end(), labels.begin(), labels.end());
    return bytes;
}

// The bytes as one gzip member, as gzip(1) writes them.
inline std::vector<std::uint8_t> Gzipped(const std::vector<std::uint8_t>& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::vector<std::uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace formes::testing
