#include "png/png_island.h"

#include <png.h>

#include <cstdio>
#include <new>

namespace formes::png {

// Everything here is trivially destructible: a longjmp from libpng back to
// setjmp() in IslandFeed skips no destructor.
struct IslandDecoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint8_t* const* rows = nullptr;
    bool ended = false;
    char message[kIslandMessageSize] = {};
    char warning[kIslandMessageSize] = {};
};

namespace {

void Copy(char (&to)[kIslandMessageSize], const char* from) {
    std::snprintf(to, kIslandMessageSize, "%s", from);
}

void OnError(png_structp png, png_const_charp reason) {
    auto* decoder = static_cast<IslandDecoder*>(png_get_error_ptr(png));
    Copy(decoder->message, reason ? reason : "erreur inconnue");
    png_longjmp(png, 1);
}

// Warnings do not stop the read: compressed data after the last row, or a damaged
// stream that ends the rows early (which the caller finds), whose reason is kept.
void OnWarning(png_structp png, png_const_charp reason) {
    auto* decoder = static_cast<IslandDecoder*>(png_get_error_ptr(png));
    Copy(decoder->warning, reason ? reason : "");
}

IslandDecoder* DecoderOf(png_structp png) {
    return static_cast<IslandDecoder*>(png_get_progressive_ptr(png));
}

// PNG allows sides up to 2^31 - 1; libpng's own default limit is lower. Our caller
// makes the size decision itself, so every valid header gets through.
constexpr png_uint_32 kLargestSide = 0x7fffffff;

// Called at the first image data, with every chunk before it read: the
// transformations to 8-bit RGB.
void OnHeaderDone(png_structp png, png_infop info) {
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
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(png_get_image_width(png, info)) * 3)
        png_error(png, "format de pixels inattendu");
    if (DecoderOf(png)->rows == nullptr) png_error(png, "image sans place pour ses lignes");
}

// Called for every row of every pass; `row` is null for a row the pass leaves as
// it was.
void OnRow(png_structp png, png_bytep row, png_uint_32 y, int) {
    IslandDecoder* decoder = DecoderOf(png);
    if (y >= png_get_image_height(png, decoder->info)) png_error(png, "ligne hors de l'image");
    png_progressive_combine_row(png, decoder->rows[y], row);
}

void OnEnd(png_structp png, png_infop) { DecoderOf(png)->ended = true; }

}  // namespace

IslandDecoder* IslandCreate() {
    auto* decoder = new (std::nothrow) IslandDecoder;
    if (decoder == nullptr) return nullptr;
    decoder->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, decoder, OnError, OnWarning);
    if (decoder->png) decoder->info = png_create_info_struct(decoder->png);
    if (decoder->png == nullptr || decoder->info == nullptr) {
        IslandDestroy(decoder);
        return nullptr;
    }
    png_set_user_limits(decoder->png, kLargestSide, kLargestSide);
    png_set_progressive_read_fn(decoder->png, decoder, OnHeaderDone, OnRow, OnEnd);
    return decoder;
}

void IslandDestroy(IslandDecoder* decoder) {
    if (decoder == nullptr) return;
    png_destroy_read_struct(&decoder->png, &decoder->info, nullptr);
    delete decoder;
}

void IslandSetRows(IslandDecoder* decoder, std::uint8_t* const* rows) { decoder->rows = rows; }

bool IslandFeed(IslandDecoder* decoder, const std::uint8_t* data, std::size_t size,
                char (&message)[kIslandMessageSize]) {
    if (setjmp(png_jmpbuf(decoder->png))) {
        Copy(message, decoder->message);
        return false;
    }
    png_process_data(decoder->png, decoder->info, const_cast<png_bytep>(data), size);
    return true;
}

bool IslandHeaderRead(const IslandDecoder* decoder, IslandHeader* header) {
    // libpng refuses a header with a side of 0: a width of 0 means none yet.
    const png_uint_32 width = png_get_image_width(decoder->png, decoder->info);
    if (width == 0) return false;
    header->width = width;
    header->height = png_get_image_height(decoder->png, decoder->info);
    header->bitDepth = png_get_bit_depth(decoder->png, decoder->info);
    header->colourType = png_get_color_type(decoder->png, decoder->info);
    return true;
}

bool IslandRowsComplete(const IslandDecoder* decoder) {
    // libpng's own test for "after the last row": past the last pass of an
    // interlaced picture, or past the last row of a plain one.
    return png_get_current_pass_number(decoder->png) > 6 ||
           png_get_current_row_number(decoder->png) >=
               png_get_image_height(decoder->png, decoder->info);
}

bool IslandEnded(const IslandDecoder* decoder) { return decoder->ended; }

const char* IslandLastWarning(const IslandDecoder* decoder) { return decoder->warning; }

}  // namespace formes::png
