#include "bitmap_import.h"

#include <algorithm>
#include <new>

#include "bmp/bmp_reader.h"
#include "errors.h"
#include "grey.h"
#include "image_files.h"
#include "png/png_reader.h"
#include "regular_file.h"

namespace formes {

namespace {

// The room, in elements, for `images` blocks of `block` elements and `comingAfter`
// more, as far as the block can count them.
template <typename Block>
std::size_t RoomFor(const Block& store, std::size_t images, std::size_t comingAfter,
                    std::size_t block) {
    if (block == 0) return 0;
    const std::size_t most = store.max_size() / block;
    return (images + std::min(comingAfter, most > images ? most - images : 0)) * block;
}

}  // namespace

const char* ImportResult::message() const {
    switch (outcome) {
        case ImportOutcome::DifferentSize:
            return kMessageSameSize;
        case ImportOutcome::TooBig:
            return kMessageTooBig;
        case ImportOutcome::Imported:
            break;
    }
    return nullptr;
}

RgbImage ReadImageFile(const std::string& path, std::int32_t maxSide) {
    // Opened once and checked on the open file (a FIFO put in its place can block
    // nothing), and that open file goes to the reader its first bytes choose: what is
    // read is what was sniffed, whatever takes the name meanwhile.
    std::optional<RegularFileReader> file = RegularFileReader::Open(path);
    if (!file) throw BitmapError(path + " : fichier illisible");
    std::uint8_t start[8] = {};
    const std::size_t got = file->Read(start, sizeof start);
    // A file named .png is refused as a PNG when it starts as neither format (a
    // text, or nothing at all), and a PNG signature cut short as a PNG that is.
    const bool named = HasExtension(path, ".png");
    if (HasPngSignatureStart(start, got) && (got > 0 || named))
        return ReadPngFile(*file, path, maxSide);
    const bool bmpStart = got >= 2 && start[0] == 'B' && start[1] == 'M';
    if (named && !bmpStart) throw BitmapError(path + " : pas un fichier PNG");
    return ReadBmpFile(*file, path, maxSide);
}

GreyPicture ReadGreyPicture(const std::string& path) {
    // The reader decodes the pixels only when both sides fit; a larger image is
    // sized and then rejected by the import.
    const RgbImage image = ReadImageFile(path, kMaxImageSide);
    GreyPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    if (image.decoded()) picture.grey = ToGrey(image);
    return picture;
}

ImportResult ImportBitmap(AnnModel& model, ListKind list, const std::string& path,
                          const std::function<float()>& initInterval, RandomSource& random,
                          std::size_t comingAfter) {
    return AddGreyPicture(model, list, ReadGreyPicture(path), path, initInterval, random,
                          comingAfter);
}

ImportResult AddGreyPicture(AnnModel& model, ListKind list, const GreyPicture& picture,
                            const std::string& path, const std::function<float()>& initInterval,
                            RandomSource& random, std::size_t comingAfter) {
    ImportResult result;
    if (model.ClassCount == 0 && model.ShapeCount == 0) {
        model.ShapeWidth = picture.width;
        model.ShapeHeight = picture.height;
        result.setSize = true;
    } else if (picture.width != model.ShapeWidth || picture.height != model.ShapeHeight) {
        result.outcome = ImportOutcome::DifferentSize;
        return result;
    }
    if (model.ShapeWidth > kMaxImageSide || model.ShapeHeight > kMaxImageSide) {
        result.outcome = ImportOutcome::TooBig;
        return result;
    }

    const bool isClass = list == ListKind::Classes;
    // Read before anything changes, so that a field that is not a number leaves
    // the counts, the stores and the weights as they were.
    const float r = isClass ? ClampInitInterval(initInterval()) : 0.0f;

    const std::size_t pixels = std::size_t(model.PixelCount());
    const std::vector<std::uint8_t>& grey = picture.grey;
    const std::int32_t n = model.Count(list) + 1;
    ImageStore& store = model.Store(list);
    // Room first, for the files to come as well: an allocation failure then leaves
    // the model untouched, and a long import is neither quadratic nor copied.
    const std::size_t images = std::size_t(n);
    try {
        GrowCapacity(store, images * pixels, RoomFor(store, images, comingAfter, pixels));
        if (isClass) {
            const std::size_t block = std::size_t(model.BlockSize());
            GrowCapacity(model.Weights.Change(), images * block,
                         RoomFor(model.Weights.Values(), images, comingAfter, block));
        }
    } catch (const std::bad_alloc&) {
        throw PlatformError(path + " : mémoire insuffisante");
    }
    store.resize(std::size_t(n) * pixels);
    std::copy_n(grey.begin(), std::min(grey.size(), pixels),
                store.begin() + std::ptrdiff_t((n - 1) * pixels));
    if (isClass) {
        model.ClassCount = n;
        model.Weights.resize(std::size_t(n) * std::size_t(model.BlockSize()));
        float* block = model.NeuronBlock(n - 1);
        for (std::size_t j = 0; j < pixels; ++j) block[j] = RandomWeight(random, r);
        block[pixels] = 0.0f;
    } else {
        model.ShapeCount = n;
    }
    return result;
}

}  // namespace formes
