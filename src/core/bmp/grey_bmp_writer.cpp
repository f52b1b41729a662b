/*
 * Builds an 8-bit greyscale BMP in memory and saves it. EncodeGreyBmp lays out the headers, a
 * 256-level palette and the padded rows in one buffer, and both writers pass that buffer on whole.
 * WriteGreyBmp saves to the given path, while WriteNewGreyBmp tries a series of names and reports
 * which one was created or why none was.
 */
#include "grey_bmp_writer.h"

#include <cassert>
#include <cerrno>

#include "regular_file.h"

namespace formes {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPaletteSize = 256 * 4;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Low half first, so the offset 1078 (0x0436) is written as 36 04 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeGreyBmp(std::int32_t width, std::int32_t height,
                                        const std::vector<std::uint8_t>& grey) {
    assert(width >= 1 && height >= 1);
    // One byte per pixel, top row first: the row copies below rely on this size.
    assert(grey.size() == std::size_t(width) * std::size_t(height));
    // Rounds the row up to a multiple of 4: a width of 5 gives 8.
    const std::uint32_t stride = (std::uint32_t(width) + 3u) & ~3u;
    const std::uint32_t pixelBytes = stride * std::uint32_t(height);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

    std::vector<std::uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + pixelBytes);
    Put32(out, 0);  // reserved
    Put32(out, offset);

    Put32(out, kInfoHeaderSize);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height));  // positive: bottom-up rows
    Put16(out, 1);                      // planes
    Put16(out, 8);                      // bits per pixel
    Put32(out, 0);                      // no compression
    Put32(out, pixelBytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 256);  // palette entries used
    Put32(out, 0);    // every entry matters

    // Entry n is the grey n, so pixels are stored unchanged as indices: level 0x80 becomes the
    // bytes 80 80 80 00, the last being the reserved one.
    for (std::uint32_t level = 0; level < 256; ++level) Put32(out, level * 0x010101u);

    // The last row goes first, as the positive height in the header announces.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const auto row = grey.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
        out.resize(out.size() + (stride - std::uint32_t(width)), 0);
    }
    return out;
}

SaveResult WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                        const std::vector<std::uint8_t>& grey) {
    return SaveRegularFile(path, EncodeGreyBmp(width, height, grey));
}

NewBmpResult WriteNewGreyBmp(const std::string& folder, const std::string& name, std::int32_t width,
                             std::int32_t height, const std::vector<std::uint8_t>& grey) {
    const std::vector<std::uint8_t> bytes = EncodeGreyBmp(width, height, grey);
    // Gives name.bmp for 0, name-2.bmp for 1 and so on, then an empty name once the number would
    // pass kMostNumberedNames.
    const auto nameAt = [&name](int i) -> std::string {
        if (i == 0) return name + ".bmp";
        if (i + 1 > kMostNumberedNames) return {};
        return name + "-" + std::to_string(i + 1) + ".bmp";
    };
    // Failures are told apart by errno below, so no call that may change it belongs between here
    // and those tests.
    const std::optional<std::string> created = CreateNewRegularFile(folder, nameAt, bytes);
    NewBmpResult result;
    if (created) {
        result.path = folder + "/" + *created;
    } else if (errno == EEXIST) {
        result.outcome = NewBmpResult::Outcome::AllNamesTaken;
    } else {
        result.outcome = NewBmpResult::Outcome::Refused;
        // The message names the first, unnumbered candidate, whichever name was being tried.
        result.message = WriteRefusal(folder + "/" + nameAt(0), errno);
    }
    return result;
}

}  // namespace formes
