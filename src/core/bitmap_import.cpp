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

// The most a hint of files to come may reserve ahead: 4 GiB of images.
constexpr std::size_t kMaxBatchRoom = std::size_t{1} << 32;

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

ImportResult ImportBitmap(AnnModel& model, ListKind list, const std::string& path,
                          const std::function<float()>& initInterval, RandomSource& random,
                          std::size_t comingAfter) {
    // The reader decodes the pixels only when both sides fit; a larger image is
    // sized and then rejected below.
    const RgbImage image = ReadImageFile(path, kMaxImageSide);

    ImportResult result;
    if (model.ClassCount == 0 && model.ShapeCount == 0) {
        model.ShapeWidth = image.width;
        model.ShapeHeight = image.height;
        result.setSize = true;
    } else if (image.width != model.ShapeWidth || image.height != model.ShapeHeight) {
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
    const std::vector<std::uint8_t> grey = ToGrey(image);
    const std::int32_t n = model.Count(list) + 1;
    ImageStore& store = model.Store(list);
    // Room first, growing by more than one image: an allocation failure then
    // leaves the model untouched, and a long import is not quadratic.
    const std::size_t images = std::size_t(n);
    const std::size_t wanted = images + std::min(comingAfter, kMaxBatchRoom / pixels);
    try {
        GrowCapacity(store, images * pixels, wanted * pixels);
        if (isClass) {
            const std::size_t block = std::size_t(model.BlockSize());
            GrowCapacity(model.Weights, images * block, wanted * block);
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
