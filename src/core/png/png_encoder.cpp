/*
 * Builds a whole PNG in memory: the signature, then IHDR, a single IDAT and IEND, each written by
 * PutChunk with its length and CRC. The pixel rows are first gathered into one buffer, which
 * StoredZlib wraps without compressing.
 */
#include "png/png_encoder.h"

#include <array>
#include <cassert>
#include <string_view>

namespace formes {
namespace {

std::array<std::uint32_t, 256> CrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // The CRC takes the lowest bit first, hence the right shifts and the bit-reversed
        // polynomial.
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = CrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
    PutBigEndian(out, std::uint32_t(data.size()));
    // Marked after the length is written, because the CRC covers the type and the data but not the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
    // The zlib header, read as a big-endian number, must be a multiple of 31: 0x7801 is 30721 = 31
    // * 991.
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a deflate stream
    // needs.
    do {
        const std::size_t size = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(std::uint8_t(size));
        out.push_back(std::uint8_t(size >> 8));
        // The length is followed by its ones' complement, both low byte first: a size of 5 gives
        // 05 00 FA FF.
        out.push_back(std::uint8_t(~size));
        out.push_back(std::uint8_t(~size >> 8));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at),
                   raw.begin() + std::ptrdiff_t(at + size));
        at += size;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        // Reducing at every byte keeps both sums below 65521, so b fits the upper 16 bits. The
        // bytes 1, 2 take a to 2, 4 and b to 2, 6, giving 0x00060004.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::int32_t width, std::int32_t height,
                                    const std::vector<std::uint8_t>& rgb) {
    assert(width > 0 && height > 0 && rgb.size() == std::size_t(width) * height * 3);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, std::uint32_t(width));
    PutBigEndian(header, std::uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);

    const std::size_t row = std::size_t(width) * 3;
    std::vector<std::uint8_t> raw;
    // One extra byte per row for its filter type: a 2 x 2 image needs (6 + 1) * 2 = 14 bytes.
    raw.reserve((row + 1) * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgb.begin() + std::ptrdiff_t(row * std::size_t(y)),
                   rgb.begin() + std::ptrdiff_t(row * std::size_t(y + 1)));
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace formes
