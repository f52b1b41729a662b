#pragma once
// Turning one BMP or PNG file into a stored grey image of one of the two lists.

#include <cstdint>
#include <functional>
#include <string>

#include "ann_model.h"
#include "bmp/bmp_reader.h"
#include "random_weights.h"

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

// Imports one file into the list. The first image into two empty lists sets the
// common size; later images must have it; no side may exceed 160. For the class
// list, initInterval() is read (only then) and the new neuron's weights are drawn.
// `comingAfter` is how many more files the caller will import into the same list
// right after this one: the store (and the weights) grow for all of them at once,
// so a batch is copied no more than once. Throws BitmapError for an unreadable
// file, PlatformError "<path> : mémoire insuffisante" when the stores cannot grow,
// and whatever initInterval() throws, with the counts, the stores and the weights
// unchanged.
ImportResult ImportBitmap(AnnModel& model, ListKind list, const std::string& path,
                          const std::function<float()>& initInterval, RandomSource& random,
                          std::size_t comingAfter = 0);

}  // namespace formes
