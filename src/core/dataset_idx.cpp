// A pair of IDX files (images and labels) read as a labelled data set.

#include <array>
#include <cstdio>

#include "bitmap_import.h"
#include "idx_file.h"
#include "labelled_set.h"

namespace formes {
namespace {

// "7-000042": the label, then the place in the file, six digits at least.
std::string EntryName(std::uint8_t label, std::size_t place) {
    // Room for three label digits, the hyphen, twenty digits of a 64-bit place and the final zero.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%u-%06zu", unsigned(label), place);
    return digits;
}

}  // namespace

// Works in two passes over the labels: the first counts them, so that the classes can be created
// in ascending label order, and the second hands each image to its class in file order.
LabelledSet ReadIdxPair(const std::string& imagesPath, const std::string& labelsPath,
                        PrototypeChoice prototype) {
    IdxImages images = ReadIdxImages(imagesPath, kMaxImageSide);
    const std::vector<std::uint8_t> labels = ReadIdxLabels(labelsPath);
    if (labels.size() != std::size_t(images.count))
        throw DatasetError(labelsPath + " : " + std::to_string(labels.size()) +
                           " étiquettes pour " + std::to_string(images.count) + " images (" +
                           imagesPath + ")");
    if (images.count == 0) throw DatasetError(imagesPath + " : aucune image");

    LabelledSet set;
    set.width = images.columns;
    set.height = images.rows;
    const std::size_t pixels = set.Pixels();
    std::array<std::size_t, 256> counts{};
    for (const std::uint8_t label : labels) ++counts[label];
    std::array<int, 256> classOf{};
    for (int label = 0; label < 256; ++label) {
        // Labels absent from the file keep -1 and get no class. With only labels 3 and 7 present,
        // 3 maps to class 0 and 7 to class 1; the second pass looks up only counted labels, so it
        // never meets -1.
        classOf[std::size_t(label)] = -1;
        if (counts[std::size_t(label)] == 0) continue;
        classOf[std::size_t(label)] = int(set.classes.size());
        LabelledClass& c = set.classes.emplace_back();
        c.name = std::to_string(label);
        c.prototypeName = c.name;
        c.examples.reserve(counts[std::size_t(label)] * pixels);
        c.exampleNames.reserve(counts[std::size_t(label)]);
    }
    // Ink on black: the grey level is 255 - value.
    for (std::uint8_t& value : images.pixels) value = std::uint8_t(255 - value);

    for (std::size_t i = 0; i < labels.size(); ++i) {
        LabelledClass& c = set.classes[std::size_t(classOf[labels[i]])];
        const auto image = images.pixels.begin() + std::ptrdiff_t(i * pixels);
        // An empty prototype means that this is the first image of its label; it becomes the class
        // image and is not repeated among the examples.
        if (prototype == PrototypeChoice::First && c.prototype.empty()) {
            c.prototype.assign(image, image + std::ptrdiff_t(pixels));
            continue;
        }
        c.examples.insert(c.examples.end(), image, image + std::ptrdiff_t(pixels));
        // `i` counts over the whole file, so the number leads back to the image whatever its
        // class.
        c.exampleNames.push_back(EntryName(labels[i], i));
    }
    if (prototype == PrototypeChoice::Mean) UseMeanPrototypes(set);
    return set;
}

}  // namespace formes
