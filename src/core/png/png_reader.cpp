#include "png/png_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "errors.h"
#include "png/png_island.h"
#include "regular_file.h"

namespace formes {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Beyond this many pixels a decode would need hundreds of megabytes: such a
// header is not taken at its word.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw BitmapError(path + " : " + reason);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path) {
    // Opened, then checked on the open file: a FIFO put in its place can block nothing.
    std::optional<RegularFileReader> reader = RegularFileReader::Open(path);
    File file(reader ? reader->ReleaseToStream() : nullptr);
    if (!file) Fail(path, "fichier illisible");
    return file;
}

// libpng's reason in the words of our other messages, for the common ones; its own
// words follow in brackets, the others stand as they are.
std::string Reason(const char* libpngReason) {
    const std::string reason = libpngReason;
    if (reason == "Read Error") return "données tronquées";
    const struct {
        const char* part;  // of libpng's words
        const char* ours;
    } kReasons[] = {
        {"CRC error", "somme de contrôle fausse"},
        {"Invalid IHDR data", "en-tête invalide"},
        {"PNG unsigned integer out of range", "dimension hors des limites du format"},
        {"Not enough image data", "données d'image incomplètes"},
        {"bad adaptive filter value", "filtre de ligne inconnu"},
        {"Missing PLTE", "palette absente"},
        {"IDAT: ", "données d'image compressées invalides"},
    };
    for (const auto& known : kReasons)
        if (reason.find(known.part) != std::string::npos)
            return std::string(known.ours) + " (" + reason + ")";
    return reason;
}

void Rewind(std::FILE* file, const std::string& path) {
    if (std::fseek(file, 0, SEEK_SET) != 0) Fail(path, "fichier illisible");
}

}  // namespace

bool HasPngSignatureStart(const std::uint8_t* data, std::size_t size) {
    return std::memcmp(data, kSignature, std::min(size, sizeof kSignature)) == 0;
}

namespace {

// Reads from a file positioned at its start.
RgbImage ReadPngStream(std::FILE* file, const std::string& path, std::int32_t maxSide) {
    char message[png::kIslandMessageSize] = {};
    png::IslandHeader header;
    if (!png::IslandReadHeader(file, &header, message))
        Fail(path, "PNG illisible, " + Reason(message));

    RgbImage image;
    image.width = static_cast<std::int32_t>(header.width);
    image.height = static_cast<std::int32_t>(header.height);
    if (image.width > maxSide || image.height > maxSide) return image;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > kMaxPixels) Fail(path, "dimensions déraisonnables");

    // The buffers are made here, before the island runs: nothing inside it allocates
    // on the C++ side or can throw.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels) * 3);
    std::vector<std::uint8_t*> rows(header.height);
    for (std::uint32_t y = 0; y < header.height; ++y)
        rows[y] = rgb.data() + std::size_t{y} * header.width * 3;
    Rewind(file, path);
    if (!png::IslandReadRgb(file, header, rows.data(), message))
        Fail(path, "PNG illisible, " + Reason(message));
    image.rgb = std::move(rgb);
    return image;
}

}  // namespace

RgbImage ReadPngFile(const std::string& path, std::int32_t maxSide) {
    const File file = Open(path);
    return ReadPngStream(file.get(), path, maxSide);
}

RgbImage ReadPng(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide) {
    // An empty buffer cannot be opened as a stream: it is a file cut short.
    if (size == 0) Fail(name, "PNG illisible, données tronquées");
    const File file(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
    if (!file) Fail(name, "mémoire insuffisante");
    return ReadPngStream(file.get(), name, maxSide);
}

}  // namespace formes
