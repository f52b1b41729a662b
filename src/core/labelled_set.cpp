/*
 * Turns a labelled set into the model's two lists. The class images may first be replaced by means
 * of the examples, then a plan settles how many examples every class gives, and the import copies
 * that many rounds and draws the weights. The plan must come from the same set, since the import
 * reads each class's examples up to the planned count.
 */
#include "labelled_set.h"

#include <algorithm>
#include <limits>

namespace formes {

void UseMeanPrototypes(LabelledSet& set) {
    const std::size_t pixels = set.Pixels();
    std::vector<std::uint64_t> sums(pixels);
    for (LabelledClass& c : set.classes) {
        const std::uint64_t count = std::uint64_t(c.Count());
        // Also keeps the division below from a zero divisor. Classes earlier in the list already
        // have their mean image when this throws.
        if (count == 0) throw DatasetError(c.name + " : aucun exemple dont faire la moyenne");
        std::fill(sums.begin(), sums.end(), 0);
        for (std::size_t e = 0; e < count; ++e) {
            const std::uint8_t* image = c.examples.data() + e * pixels;
            for (std::size_t p = 0; p < pixels; ++p) sums[p] += image[p];
        }
        // Nearest level, halves up: floor((2 sum + count) / (2 count)), in integers.
        c.prototype.resize(pixels);
        // Levels 10 and 11 give sum 21 and count 2: (42 + 2) / 4 = 11, so 10.5 goes up.
        for (std::size_t p = 0; p < pixels; ++p)
            c.prototype[p] = std::uint8_t((2 * sums[p] + count) / (2 * count));
        c.prototypeName = c.name + " (moyenne)";
    }
}

Arrangement PlanArrangement(const LabelledSet& set, std::optional<std::int64_t> cap) {
    Arrangement arrangement;
    if (set.classes.empty()) return arrangement;
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const LabelledClass& c : set.classes) smallest = std::min(smallest, c.Count());
    // A negative cap counts as 0: no rounds, and every example left out.
    if (cap) smallest = std::min(smallest, std::max<std::int64_t>(*cap, 0));
    const std::int64_t classes = std::int64_t(set.classes.size());
    // Dividing the limit avoids overflowing smallest * classes: with 10 classes, at most 214748364
    // examples each. The total then fits the 32-bit ShapeCount.
    if (smallest > std::numeric_limits<std::int32_t>::max() / classes)
        throw DatasetError("trop d'exemples pour la liste des formes");
    arrangement.perClass = smallest;
    for (const LabelledClass& c : set.classes) arrangement.leftOut.push_back(c.Count() - smallest);
    return arrangement;
}

LabelledLists ImportLabelledSet(AnnModel& model, const LabelledSet& set,
                                const Arrangement& arrangement, float initInterval,
                                RandomSource& random) {
    if (set.classes.empty()) throw DatasetError("le jeu de données n'a aucune classe");
    const std::size_t pixels = set.Pixels();
    const std::int32_t classes = std::int32_t(set.classes.size());
    const std::int64_t rounds = arrangement.perClass;

    // Everything is built aside first: a failed allocation leaves the model whole.
    ImageStore classImages(std::size_t(classes) * pixels);
    ImageStore shapeImages(std::size_t(rounds) * std::size_t(classes) * pixels);
    std::vector<float> weights(std::size_t(classes) * (pixels + 1));
    LabelledLists lists;
    lists.arrangement = arrangement;
    lists.shapeNames.reserve(std::size_t(rounds) * std::size_t(classes));

    const float r = ClampInitInterval(initInterval);
    for (std::int32_t k = 0; k < classes; ++k) {
        const LabelledClass& c = set.classes[std::size_t(k)];
        std::copy_n(c.prototype.begin(), pixels, classImages.begin() + std::ptrdiff_t(k * pixels));
        lists.classes.push_back(c.name);
        lists.classNames.push_back(c.prototypeName);
        // One draw per pixel, class after class, as each class file's import draws.
        float* block = weights.data() + std::size_t(k) * (pixels + 1);
        // The draw order is part of the result: the same random state gives the same weights only
        // if classes and pixels keep this order.
        for (std::size_t j = 0; j < pixels; ++j) block[j] = RandomWeight(random, r);
        block[pixels] = 0.0f;
    }
    std::size_t shape = 0;
    for (std::int64_t round = 0; round < rounds; ++round) {
        for (const LabelledClass& c : set.classes) {
            // Shape is round * classes + class index here: with 3 classes, round 2 of class 1
            // lands at 7, and 7 % 3 gives the class back.
            std::copy_n(c.examples.begin() + std::ptrdiff_t(std::size_t(round) * pixels), pixels,
                        shapeImages.begin() + std::ptrdiff_t(shape * pixels));
            lists.shapeNames.push_back(c.exampleNames[std::size_t(round)]);
            ++shape;
        }
    }

    // First write to the model, after the copies and draws. Dimensions and buffers change together
    // because the buffers are laid out by them.
    model.ShapeWidth = set.width;
    model.ShapeHeight = set.height;
    model.ClassCount = classes;
    model.ShapeCount = std::int32_t(shape);
    model.ClassImages = std::move(classImages);
    model.ShapeImages = std::move(shapeImages);
    model.Weights = std::move(weights);
    return lists;
}

}  // namespace formes
