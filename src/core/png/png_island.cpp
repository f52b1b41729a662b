#include "png/png_island.h"

#include <png.h>

#include <cstdio>

namespace formes::png {
namespace {

// Everything here is trivially destructible: a longjmp from libpng back to
// setjmp() below skips no destructor.
struct ErrorSink {
    char message[kIslandMessageSize];
};

void Copy(char (&to)[kIslandMessageSize], const char* from) {
    std::snprintf(to, kIslandMessageSize, "%s", from);
}

void OnError(png_structp png, png_const_charp reason) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    Copy(sink->message, reason ? reason : "erreur inconnue");
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, which libpng skips) do not stop the read.
void OnWarning(png_structp, png_const_charp) {}

// PNG allows sides up to 2^31 - 1; libpng's own default limit is lower. Our caller
// makes the size decision itself, so every valid header gets through.
constexpr png_uint_32 kLargestSide = 0x7fffffff;

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool Open(Reader& reader, ErrorSink& sink, char (&message)[kIslandMessageSize]) {
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (reader.png) reader.info = png_create_info_struct(reader.png);
    if (reader.png && reader.info) return true;
    png_destroy_read_struct(&reader.png, nullptr, nullptr);
    Copy(message, "mémoire insuffisante");
    return false;
}

// The file as libpng reads it. Once `budget` is set, the bytes read from there on
// (the image data: nothing else may stand between its chunks) are counted against
// it: compressed data can stand for a thousand times as much, all of which libpng
// inflates at the end of the last row, so a few megabytes of compressed zeros after
// the pixels would keep it busy for seconds. No encoder writes more than about the
// size of the rows themselves.
struct Source {
    std::FILE* file = nullptr;
    bool counting = false;
    std::uint64_t budget = 0;
};

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->counting) {
        if (length > source->budget) png_error(png, "trop de données d'image pour sa taille");
        source->budget -= length;
    }
    // libpng's own reader's words for a file that ends early.
    if (std::fread(data, 1, length, source->file) != length) png_error(png, "Read Error");
}

// The rows' bytes in the file's own format, each with its filter byte, twice over,
// and room for the stream's own bytes and the chunks' frames.
std::uint64_t ImageDataBudget(png_structp png, png_infop info) {
    const std::uint64_t rows = png_get_image_height(png, info);
    return 2 * rows * (std::uint64_t(png_get_rowbytes(png, info)) + 1) + 64 * 1024;
}

// Every ancillary chunk libpng knows. None of them changes the colour values we
// take (alpha and transparency are dropped, gamma and colour profiles not applied),
// and the texts and the profile are compressed: a thousand text chunks of a few
// kilobytes, each inflating to megabytes, kept libpng busy for a minute.
constexpr png_byte kAncillaryChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0"
    "pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0"
    "tRNS\0zTXt\0";
constexpr int kAncillaryChunkCount = int(sizeof kAncillaryChunks / 5);

void Prepare(Reader& reader, Source& source) {
    png_set_read_fn(reader.png, &source, ReadFromSource);
    png_set_user_limits(reader.png, kLargestSide, kLargestSide);
    // Skipped unread (only their checksums are checked), and so are unknown ones.
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, kAncillaryChunks,
                                kAncillaryChunkCount);
}

}  // namespace

bool IslandReadHeader(std::FILE* file, IslandHeader* header, char (&message)[kIslandMessageSize]) {
    ErrorSink sink{};
    Reader reader;
    Source source{file};
    if (!Open(reader, sink, message)) return false;
    if (setjmp(png_jmpbuf(reader.png))) {
        png_destroy_read_struct(&reader.png, &reader.info, nullptr);
        Copy(message, sink.message);
        return false;
    }
    Prepare(reader, source);
    png_read_info(reader.png, reader.info);
    header->width = png_get_image_width(reader.png, reader.info);
    header->height = png_get_image_height(reader.png, reader.info);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    return true;
}

bool IslandReadRgb(std::FILE* file, IslandHeader expected, std::uint8_t* const* rows,
                   char (&message)[kIslandMessageSize]) {
    ErrorSink sink{};
    Reader reader;
    Source source{file};
    if (!Open(reader, sink, message)) return false;
    if (setjmp(png_jmpbuf(reader.png))) {
        png_destroy_read_struct(&reader.png, &reader.info, nullptr);
        Copy(message, sink.message);
        return false;
    }
    Prepare(reader, source);
    png_read_info(reader.png, reader.info);
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (png_get_image_width(png, info) != expected.width ||
        png_get_image_height(png, info) != expected.height)
        png_error(png, "en-tête changé pendant la lecture");

    const png_byte colour = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // round(v * 255 / 65535), not the high byte alone.
    if (depth == 16) png_set_scale_16(png);
    // Alpha, and the alpha a tRNS chunk may add while expanding, is dropped: the
    // colour values are taken as they are stored.
    png_set_strip_alpha(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Before the transformations are applied to it, the row size is the file's.
    const std::uint64_t budget = ImageDataBudget(png, info);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(expected.width) * 3)
        png_error(png, "format de pixels inattendu");

    source.budget = budget;
    source.counting = true;
    png_read_image(png, const_cast<png_bytepp>(rows));
    png_read_end(png, nullptr);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    return true;
}

}  // namespace formes::png
