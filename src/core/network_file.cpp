/*
 * Moves a network's weights between memory and a little-endian file. Loading compares the header
 * with the model field by field and returns at the first mismatch or short read, before the model
 * is touched. Saving builds the same layout in memory, header first, and hands all the bytes over
 * in one call.
 */
#include "network_file.h"

#include <bit>
#include <cerrno>
#include <vector>

#include "regular_file.h"

namespace formes {

namespace {

// The file is little-endian whatever the host's order.
std::uint32_t ReadLittle32(const std::uint8_t* p) {
    // Each byte is widened before its shift: left as a promoted int, a byte of 128 or more shifted
    // by 24 would reach the sign bit. The bytes 0x2C, 0x01, 0, 0 give 44 + 256 = 300.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void WriteLittle32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 24));
}

bool ReadExactly(RegularFileReader& in, std::uint8_t* data, std::size_t count) {
    return in.Read(data, count) == count;
}

LoadResult Rejected(LoadOutcome outcome, std::string message) {
    return {outcome, std::move(message)};
}

}  // namespace

LoadResult LoadNetwork(AnnModel& model, const std::string& path) {
    // Only a regular file is opened: a FIFO would block, a device never end.
    std::optional<RegularFileReader> file = RegularFileReader::Open(path);
    if (!file) return Rejected(LoadOutcome::Unreadable, "impossible de lire " + path);
    RegularFileReader& in = *file;

    // The class count is checked before the size is even read.
    std::uint8_t header[12];
    if (!ReadExactly(in, header, 4))
        return Rejected(LoadOutcome::Unreadable, "impossible de lire " + path);
    const std::int32_t classes = std::int32_t(ReadLittle32(header));
    if (classes != model.ClassCount)
        return Rejected(LoadOutcome::WrongClassCount,
                        "il faut " + std::to_string(classes) + " classes");
    if (!ReadExactly(in, header + 4, 8))
        return Rejected(LoadOutcome::Unreadable, "impossible de lire " + path);
    const std::int32_t width = std::int32_t(ReadLittle32(header + 4));
    const std::int32_t height = std::int32_t(ReadLittle32(header + 8));
    if (width != model.ShapeWidth || height != model.ShapeHeight) {
        return Rejected(LoadOutcome::WrongSize,
                        "il faut taille " + std::to_string(width) + " x " + std::to_string(height));
    }

    // The whole block is read aside first, so that a short file changes nothing.
    const std::size_t floats = std::size_t(model.ClassCount) * std::size_t(model.BlockSize());
    // Four bytes per float: 10 classes with blocks of 401 floats make 4010 floats, so 16040 bytes.
    std::vector<std::uint8_t> block(floats * 4);
    if (!ReadExactly(in, block.data(), block.size()))
        return Rejected(LoadOutcome::Truncated, "fichier incomplet : " + path);

    model.Weights.resize(floats);
    // The bits are taken over as they stand, with no numeric conversion, so the host's byte order
    // plays no part.
    for (std::size_t i = 0; i < floats; ++i)
        model.Weights[i] = std::bit_cast<float>(ReadLittle32(&block[4 * i]));
    // The defaults of LoadResult stand for success: Loaded, with an empty message.
    return {};
}

SaveResult SaveNetwork(const AnnModel& model, const std::string& path) {
    const std::size_t floats = std::size_t(model.ClassCount) * std::size_t(model.BlockSize());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(12 + 4 * floats);
    WriteLittle32(bytes, std::uint32_t(model.ClassCount));
    WriteLittle32(bytes, std::uint32_t(model.ShapeWidth));
    WriteLittle32(bytes, std::uint32_t(model.ShapeHeight));
    // Weights must already hold ClassCount * BlockSize() values, since the loop indexes by that
    // product and not by the vector's size.
    for (std::size_t i = 0; i < floats; ++i)
        WriteLittle32(bytes, std::bit_cast<std::uint32_t>(model.Weights[i]));

    return SaveRegularFile(path, bytes);
}

}  // namespace formes
