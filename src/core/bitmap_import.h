#pragma once
// Turning one BMP or PNG file into a stored grey image of one of the two lists.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ann_model.h"
#include "random_weights.h"
#include "rgb_image.h"

namespace formes {

inline constexpr std::int32_t kMaxImageSide = 160;
inline constexpr const char* kMessageSameSize = "images must have the same size";
inline constexpr const char* kMessageTooBig = "image too big";

enum class ImportOutcome {
    Imported,
    DifferentSize,  // kMessageSameSize
    TooBig,         // kMessageTooBig
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Imported;
    // The image was the first into two empty lists and set ShapeWidth x ShapeHeight
    // (also when it was then rejected as too big); the window updates its size label.
    bool setSize = false;
    const char* message() const;  // the message for a rejection, nullptr when imported
};

// Reads a BMP or a PNG file, told apart by their first bytes whatever the file's
// name, with the reader's header-first size check (see ReadBmpFile).
RgbImage ReadImageFile(const std::string& path, std::int32_t maxSide);

// A file read and turned grey, not yet in either list: the part of an import that
// depends on the file alone, which a batch reads on several threads at once.
struct GreyPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width * height grey levels, row-major from the top row; empty when a side is
    // above kMaxImageSide and the pixels were not decoded.
    std::vector<std::uint8_t> grey;
};

// Reads the file as the import does (ReadImageFile with sides up to kMaxImageSide)
// and converts its pixels to grey. Throws what ReadImageFile throws.
GreyPicture ReadGreyPicture(const std::string& path);

// Imports one file into the list. The first image into two empty lists sets the
// common size; later images must have it; no side may exceed 160. For the class
// list, initInterval() is read (only then) and the new neuron's weights are drawn.
// `comingAfter` is how many more files the caller will import into the same list
// right after this one: the store (and the weights) grow for all of them at once
// when memory allows, so that a batch is placed once and never copied. Throws BitmapError for an
// unreadable file, PlatformError "<path> : mémoire insuffisante" when the stores cannot grow, and
// whatever initInterval() throws, with the counts, the stores and the weights unchanged.
ImportResult ImportBitmap(AnnModel& model, ListKind list, const std::string& path,
                          const std::function<float()>& initInterval, RandomSource& random,
                          std::size_t comingAfter = 0);

// ImportBitmap of a file already read by ReadGreyPicture: the same checks, messages,
// draws and errors, in the same order.
ImportResult AddGreyPicture(AnnModel& model, ListKind list, const GreyPicture& picture,
                            const std::string& path, const std::function<float()>& initInterval,
                            RandomSource& random, std::size_t comingAfter = 0);

}  // namespace formes
