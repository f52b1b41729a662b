#include "png/png_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "errors.h"
#include "png/png_chunk_stream.h"
#include "png/png_island.h"
#include "regular_file.h"

namespace formes {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Beyond this many pixels a decode would need hundreds of megabytes: such a
// header is not taken at its word.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// The most bytes deflate can inflate one compressed byte to: a match of 258 bytes
// takes at least two bits.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

// A chunk's frame: its length, its type and, after its data, its CRC.
constexpr std::uint64_t kChunkFrame = 12;

// What the file may hold beside the image data: the chunks we skip (texts,
// profiles, private chunks) and the frames of every chunk but the image data's.
constexpr std::uint64_t kOtherChunksRoom = std::uint64_t{1} << 20;

[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
    throw BitmapError(name + " : " + reason);
}

[[noreturn]] void Unreadable(const std::string& name, const std::string& reason) {
    Fail(name, "PNG illisible, " + reason);
}

// libpng's reason in the words of our other messages, for the common ones; its own
// words follow in brackets, the others stand as they are.
std::string Reason(const char* libpngReason) {
    const std::string reason = libpngReason;
    const struct {
        const char* part;  // of libpng's words
        const char* ours;
    } kReasons[] = {
        {"CRC error", "somme de contrôle fausse"},
        {"Invalid IHDR data", "en-tête invalide"},
        {"Invalid IHDR length", "en-tête invalide"},
        {"PNG unsigned integer out of range", "dimension hors des limites du format"},
        {"Not enough compressed data", "données d'image incomplètes"},
        {"bad adaptive filter value", "filtre de ligne inconnu"},
        {"Missing PLTE", "palette absente"},
        {"Decompression error in IDAT", "données d'image compressées invalides"},
    };
    for (const auto& known : kReasons)
        if (reason.find(known.part) != std::string::npos)
            return std::string(known.ours) + " (" + reason + ")";
    return reason;
}

// The bytes of one row in the file's own format, before its filter byte.
std::uint64_t RowBytes(const png::IslandHeader& header) {
    const int channels = header.colourType == 2   ? 3
                         : header.colourType == 4 ? 2
                         : header.colourType == 6 ? 4
                                                  : 1;
    return (std::uint64_t{header.width} * std::uint64_t(channels * header.bitDepth) + 7) / 8;
}

// The image data a picture can need: its rows in the file's own format, each with
// its filter byte, twice over, and room for the stream's own bytes. No encoder
// writes more.
std::uint64_t ImageDataBudget(const png::IslandHeader& header) {
    return 2 * std::uint64_t{header.height} * (RowBytes(header) + 1) + 64 * 1024;
}

// The fewest bytes the rows can take before compression: the pixels' bits alone,
// without the filter bytes and the padding of interlaced passes.
std::uint64_t LeastRawBytes(const png::IslandHeader& header) {
    return std::uint64_t{header.height} * (RowBytes(header) - 1);
}

// Every byte of the file counts, from its first: the image data in chunks of one
// byte each with their frames, and room for the other chunks. A file that claims
// gigabytes of chunks before its picture is refused before they are walked.
std::uint64_t FileBudget(std::uint64_t imageData) {
    return (kChunkFrame + 1) * imageData + kOtherChunksRoom;
}

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsImageData(std::span<const std::uint8_t> type) {
    return std::memcmp(type.data(), "IDAT", 4) == 0;
}

// An ancillary chunk (lower-case first letter) with a well-formed name: none of
// them changes the colour values we take (alpha and transparency are dropped,
// gamma and colour profiles not applied), so libpng never sees them, and their
// compressed texts and profiles are never inflated.
bool IsSkippable(std::span<const std::uint8_t> type) {
    return std::all_of(type.begin(), type.end(), IsLetter) && (type[0] & 0x20) != 0;
}

// A critical chunk (upper-case first letter) that no PNG reader knows: the file
// cannot be read, and libpng would take all of it in before saying so.
bool IsUnknownCritical(std::span<const std::uint8_t> type) {
    if (!std::all_of(type.begin(), type.end(), IsLetter) || (type[0] & 0x20) != 0) return false;
    for (const char* known : {"IHDR", "PLTE", "IDAT", "IEND"})
        if (std::memcmp(type.data(), known, 4) == 0) return false;
    return true;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct DecoderDeleter {
    void operator()(png::IslandDecoder* decoder) const { png::IslandDestroy(decoder); }
};

// One pass through the file: libpng is fed the chunks it needs, one after the
// other, and the picture is allocated once the header has said its size and the
// file has been found long enough to hold it.
class PngDecode {
  public:
    PngDecode(png::ReadAtFn readAt, std::uint64_t fileSize, const std::string& name)
        : in_(std::move(readAt)), fileSize_(fileSize), name_(name) {
        decoder_.reset(png::IslandCreate());
        if (!decoder_) Fail(name_, "mémoire insuffisante");
    }

    RgbImage Run(std::int32_t maxSide) {
        ReadSignature();
        ReadHeader();
        RgbImage image;
        image.width = std::int32_t(header_.width);
        image.height = std::int32_t(header_.height);
        if (image.width > maxSide || image.height > maxSide) return image;
        const std::uint64_t pixels = std::uint64_t{header_.width} * header_.height;
        if (pixels > kMaxPixels) Fail(name_, "dimensions déraisonnables");
        imageDataBudget_ = ImageDataBudget(header_);
        fileBudget_ = FileBudget(imageDataBudget_);

        while (!png::IslandEnded(decoder_.get())) ReadChunk(image);
        if (!png::IslandRowsComplete(decoder_.get())) {
            std::string warning = png::IslandLastWarning(decoder_.get());
            // libpng names the chunk in front of a reason that already does.
            if (warning.rfind("IDAT: IDAT: ", 0) == 0) warning.erase(0, 6);
            if (!warning.empty())
                Unreadable(name_, "données d'image compressées invalides (" + warning + ")");
            Unreadable(name_, "données d'image incomplètes");
        }
        return image;
    }

  private:
    void Feed(std::span<const std::uint8_t> bytes) {
        if (bytes.empty()) return;
        char message[png::kIslandMessageSize] = {};
        if (!png::IslandFeed(decoder_.get(), bytes.data(), bytes.size(), message))
            Unreadable(name_, Reason(message));
    }

    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::span<const std::uint8_t> bytes = in_.Take(count);
        if (bytes.empty()) Unreadable(name_, "données tronquées");
        return bytes;
    }

    void ReadSignature() {
        const std::span<const std::uint8_t> signature = in_.TakeSome(sizeof kSignature);
        Feed(signature);  // libpng judges what there is
        if (signature.size() < sizeof kSignature) Unreadable(name_, "données tronquées");
    }

    // The header chunk, which must come first and says how much the rest may hold.
    void ReadHeader() {
        const std::span<const std::uint8_t> frame = Take(8);
        if (std::memcmp(frame.data() + 4, "IHDR", 4) != 0) Unreadable(name_, "en-tête absent");
        std::uint8_t chunk[8 + 13 + 4];
        std::memcpy(chunk, frame.data(), 8);
        if (BigEndian32(chunk) != 13) {
            Feed({chunk, 8});  // libpng says what is wrong with it
            Unreadable(name_, "en-tête invalide");
        }
        std::memcpy(chunk + 8, Take(13 + 4).data(), 13 + 4);
        Feed(chunk);
        if (!png::IslandHeaderRead(decoder_.get(), &header_)) Unreadable(name_, "en-tête invalide");
    }

    void ReadChunk(RgbImage& image) {
        const std::uint64_t start = in_.Position();
        const std::span<const std::uint8_t> frameBytes = Take(8);
        std::uint8_t frame[8];
        std::memcpy(frame, frameBytes.data(), 8);
        const std::uint32_t length = BigEndian32(frame);
        const std::span<const std::uint8_t> type(frame + 4, 4);
        if (length > 0x7fffffffu) {
            Feed({frame, 8});  // libpng refuses the length in its words
            Unreadable(name_, "longueur de bloc invalide");
        }
        if (start + kChunkFrame + length > fileBudget_)
            Unreadable(name_, "fichier trop long pour la taille de son image");

        if (IsSkippable(type)) {
            in_.Skip(std::uint64_t{length} + 4);
            return;
        }
        if (IsUnknownCritical(type))
            Unreadable(name_, "bloc critique inconnu " + std::string(type.begin(), type.end()));
        if (IsImageData(type)) {
            imageData_ += length;
            if (imageData_ > imageDataBudget_)
                Unreadable(name_, "trop de données d'image pour sa taille");
            if (rows_.empty()) AllocatePicture(image);
        }
        Feed({frame, 8});
        for (std::uint64_t left = std::uint64_t{length} + 4; left > 0;) {
            const std::span<const std::uint8_t> piece = in_.TakeSome(left);
            if (piece.empty()) Unreadable(name_, "données tronquées");
            Feed(piece);
            left -= piece.size();
        }
    }

    // At the first image data, before any row is decoded: the rest of the file must be
    // able to hold the picture, however well compressed.
    void AllocatePicture(RgbImage& image) {
        const std::uint64_t left = fileSize_ - std::min(fileSize_, in_.Position());
        if (left * kMostInflatedPerByte < LeastRawBytes(header_))
            Unreadable(name_, "données tronquées");
        try {
            image.rgb.resize(std::size_t{header_.width} * header_.height * 3);
            rows_.resize(header_.height);
        } catch (const std::bad_alloc&) {
            Fail(name_, "mémoire insuffisante");
        }
        for (std::uint32_t y = 0; y < header_.height; ++y)
            rows_[y] = image.rgb.data() + std::size_t{y} * header_.width * 3;
        png::IslandSetRows(decoder_.get(), rows_.data());
    }

    png::ChunkStream in_;
    const std::uint64_t fileSize_;
    const std::string& name_;
    std::unique_ptr<png::IslandDecoder, DecoderDeleter> decoder_;
    png::IslandHeader header_;
    std::uint64_t imageDataBudget_ = 0;
    std::uint64_t fileBudget_ = 0;
    std::uint64_t imageData_ = 0;
    std::vector<std::uint8_t*> rows_;
};

}  // namespace

bool HasPngSignatureStart(const std::uint8_t* data, std::size_t size) {
    return std::memcmp(data, kSignature, std::min(size, sizeof kSignature)) == 0;
}

RgbImage ReadPngFile(const std::string& path, std::int32_t maxSide) {
    // Opened, then checked on the open file: a FIFO put in its place can block nothing.
    std::optional<RegularFileReader> file = RegularFileReader::Open(path);
    if (!file) Fail(path, "fichier illisible");
    return ReadPngFile(*file, path, maxSide);
}

RgbImage ReadPngFile(RegularFileReader& file, const std::string& path, std::int32_t maxSide) {
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) Fail(path, "fichier illisible");
    PngDecode decode([&file](std::uint64_t offset, std::uint8_t* data,
                             std::size_t count) { return file.ReadAt(offset, data, count); },
                     *size, path);
    return decode.Run(maxSide);
}

RgbImage ReadPng(const std::uint8_t* data, std::size_t size, const std::string& name,
                 std::int32_t maxSide) {
    PngDecode decode(
        [data, size](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
            if (offset >= size) return std::size_t{0};
            const std::size_t n = std::min<std::uint64_t>(count, size - offset);
            std::memcpy(to, data + offset, n);
            return n;
        },
        size, name);
    return decode.Run(maxSide);
}

}  // namespace formes
