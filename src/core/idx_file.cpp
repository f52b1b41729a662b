/*
 * Reads IDX image and label files through one byte source that hides whether the file is
 * gzip-compressed. Each reader opens the source, checks the magic, takes the big-endian counts,
 * then asks for exactly the payload they imply and requires the data to end there. The source is
 * read forward, so header, payload and end test must come in that order. Failures are thrown as
 * DatasetError with the path in front; the kind probe turns them into an empty result.
 */
#include "idx_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "labelled_set.h"
#include "regular_file.h"

namespace formes {
namespace {

constexpr std::uint32_t kImagesMagic = 0x00000803;
constexpr std::uint32_t kLabelsMagic = 0x00000801;
constexpr std::size_t kChunk = 1 << 16;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw DatasetError(path + " : " + reason);
}

// The file's bytes as the IDX reader sees them: a gzip stream inflated (its members
// one after another), any other file as it is.
class IdxSource {
  public:
    explicit IdxSource(const std::string& path)
        : path_(path), file_(RegularFileReader::Open(path)) {
        if (!file_) Fail(path, "fichier illisible");
        std::uint8_t start[2] = {};
        const std::size_t got = file_->ReadAt(0, start, 2);
        // A file shorter than two bytes counts as plain and fails later, at the header.
        gzip_ = got == 2 && start[0] == 0x1f && start[1] == 0x8b;
        if (gzip_) {
            // Adding 16 to the window bits makes zlib expect a gzip wrapper and check its trailer.
            if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) Fail(path, "mémoire insuffisante");
            inflating_ = true;
        }
    }
    ~IdxSource() {
        if (inflating_) inflateEnd(&stream_);
    }
    // A copy would call inflateEnd a second time on the same zlib state.
    IdxSource(const IdxSource&) = delete;
    IdxSource& operator=(const IdxSource&) = delete;

    bool Compressed() const { return gzip_; }
    std::optional<std::uint64_t> PlainSize() const { return file_->Size(); }

    // Up to `count` bytes; fewer only at the end of the data.
    std::size_t Read(std::uint8_t* data, std::size_t count) {
        if (!gzip_) return file_->Read(data, count);
        std::size_t produced = 0;
        while (produced < count) {
            // Refills when the input buffer is used up. A read of 0 bytes marks the end of the
            // file, though inflate may still have output pending from earlier input.
            if (stream_.avail_in == 0 && !inputEnded_) {
                stream_.next_in = input_.data();
                stream_.avail_in = uInt(file_->Read(input_.data(), input_.size()));
                inputEnded_ = stream_.avail_in == 0;
            }
            if (memberEnded_) {
                // Another member may follow; nothing but the end of the file may else.
                if (stream_.avail_in == 0 && inputEnded_) break;
                // The reset keeps next_in and avail_in, so bytes already buffered after one member
                // start the next. Trailing bytes that are no gzip header make inflate fail.
                if (inflateReset(&stream_) != Z_OK) Fail(path_, "données compressées invalides");
                memberEnded_ = false;
            }
            // Output is asked for in pieces of at most 65536 bytes, so the size fits zlib's uInt
            // whatever the caller's count.
            const std::size_t want = std::min<std::size_t>(count - produced, kChunk);
            stream_.next_out = data + produced;
            stream_.avail_out = uInt(want);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // Added before the status is looked at, since the call that ends a member can also
            // deliver its last bytes.
            produced += want - stream_.avail_out;
            if (status == Z_STREAM_END) {
                memberEnded_ = true;
            } else if (status == Z_BUF_ERROR && inputEnded_) {
                // Z_BUF_ERROR means no progress was possible. Before the end of the file the loop
                // just refills; after it, the member can never be completed.
                Fail(path_, "fichier gzip tronqué");
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                Fail(path_, "données compressées invalides");
            }
        }
        return produced;
    }

  private:
    std::string path_;
    std::optional<RegularFileReader> file_;
    bool gzip_ = false;
    bool inflating_ = false;
    bool inputEnded_ = false;
    bool memberEnded_ = false;
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own, and
    // because avail_in = 0 triggers the first refill.
    z_stream stream_{};
    std::array<std::uint8_t, kChunk> input_{};
};

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    // Each byte is widened before the shift: as a promoted int, 0x80 << 24 would not fit. Bytes 00
    // 00 08 03 give 2051.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    // Shifts from 28 down to 0 always give eight digits, leading zeros included: 2051 becomes
    // 0x00000803.
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
    return text;
}

// Reads the header's `fields` 32-bit numbers after the magic, which must be `magic`.
std::vector<std::uint32_t> ReadHeader(IdxSource& source, const std::string& path,
                                      std::uint32_t magic, std::size_t fields, const char* kind) {
    std::array<std::uint8_t, 16> header{};
    // The magic counts as one more number: 3 fields make 16 bytes, the whole buffer, and 1 field
    // makes 8. The callers pass these same sizes to ReadPayload as headerSize.
    const std::size_t size = 4 * (fields + 1);
    if (source.Read(header.data(), size) != size) Fail(path, "en-tête IDX tronqué");
    const std::uint32_t found = BigEndian(header.data());
    if (found != magic)
        Fail(path, std::string("pas un fichier IDX ") + kind + " (nombre magique " + Hex(found) +
                       ", attendu " + Hex(magic) + ")");
    std::vector<std::uint32_t> values;
    for (std::size_t i = 1; i <= fields; ++i) values.push_back(BigEndian(header.data() + 4 * i));
    return values;
}

// The `payload` bytes after a header of `headerSize`, all there and nothing after.
// A plain file's size is checked before the data is allocated; a compressed one's
// data is allocated only as it arrives.
std::vector<std::uint8_t> ReadPayload(IdxSource& source, const std::string& path,
                                      std::uint64_t headerSize, std::uint64_t payload) {
    const std::string announced =
        "l'en-tête annonce " + std::to_string(payload) + " octets de données";
    if (!source.Compressed()) {
        const std::optional<std::uint64_t> size = source.PlainSize();
        if (!size) Fail(path, "taille du fichier inconnue");
        if (*size != headerSize + payload)
            Fail(path, announced + ", le fichier en a " +
                           std::to_string(*size >= headerSize ? *size - headerSize : 0));
    }
    std::vector<std::uint8_t> data;
    std::uint64_t got = 0;
    while (got < payload) {
        // Steps of at most 1 MiB: a payload of 47040000 bytes takes 44 full steps and one of
        // 902656. A compressed file that announces far more than it holds costs at most one step
        // beyond its real data.
        const std::size_t step = std::size_t(std::min<std::uint64_t>(payload - got, kChunk * 16));
        data.resize(std::size_t(got) + step);
        const std::size_t read = source.Read(data.data() + got, step);
        got += read;
        if (read < step) Fail(path, announced + ", le fichier en a " + std::to_string(got));
    }
    std::uint8_t extra = 0;
    // For gzip input this read also drives inflate through the trailer, so a wrong checksum right
    // after the last payload byte is still caught. It returns 0 only once the last member is
    // complete and the file has ended.
    if (source.Read(&extra, 1) != 0) Fail(path, announced + ", le fichier en a davantage");
    return data;
}

std::int32_t Count(const std::string& path, std::uint32_t value) {
    // 2147483647 passes and 2147483648 is refused, so the cast cannot turn negative. Zero passes
    // and leads to an empty payload.
    if (value > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        Fail(path, "nombre d'entrées déraisonnable (" + std::to_string(value) + ")");
    return std::int32_t(value);
}

}  // namespace

IdxImages ReadIdxImages(const std::string& path, std::int32_t maxSide) {
    IdxSource source(path);
    const std::vector<std::uint32_t> header = ReadHeader(source, path, kImagesMagic, 3, "d'images");
    IdxImages images;
    images.count = Count(path, header[0]);
    // The header holds rows before columns, while the message prints columns first, as width x
    // height. With zero sides refused, a count of zero is what makes a valid payload empty.
    for (const std::uint32_t side : {header[1], header[2]}) {
        if (side == 0) Fail(path, "images de taille nulle");
        if (side > std::uint32_t(maxSide))
            Fail(path, "image too big (" + std::to_string(header[2]) + " x " +
                           std::to_string(header[1]) + ")");
    }
    images.rows = std::int32_t(header[1]);
    images.columns = std::int32_t(header[2]);
    const std::uint64_t payload =
        std::uint64_t(images.count) * std::uint64_t(images.rows) * std::uint64_t(images.columns);
    images.pixels = ReadPayload(source, path, 16, payload);
    return images;
}

std::optional<IdxKind> ReadIdxKind(const std::string& path) {
    try {
        IdxSource source(path);
        std::array<std::uint8_t, 4> magic{};
        // Four bytes decide, so a file cut off after its magic still gets a kind here and fails in
        // the full readers.
        if (source.Read(magic.data(), magic.size()) != magic.size()) return std::nullopt;
        switch (BigEndian(magic.data())) {
            case kImagesMagic:
                return IdxKind::Images;
            case kLabelsMagic:
                return IdxKind::Labels;
            default:
                return std::nullopt;
        }
    } catch (const DatasetError&) {
        return std::nullopt;
    }
}

std::vector<std::uint8_t> ReadIdxLabels(const std::string& path) {
    IdxSource source(path);
    const std::vector<std::uint32_t> header =
        ReadHeader(source, path, kLabelsMagic, 1, "d'étiquettes");
    // The 8 is the magic plus the count; one byte per label makes the count itself the payload.
    return ReadPayload(source, path, 8, std::uint64_t(Count(path, header[0])));
}

}  // namespace formes
