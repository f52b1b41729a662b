/*
 * Builds test models in memory, from seeded random numbers or from folders of BMP files, and
 * returns them by value. RawDigitsModel imports the digits, or takes DigitStandIn's model when
 * their shapes folder is absent; DigitsModel trains that result and then rebuilds its shape list.
 * Both rely on shapes lying in groups of ten in class order, so that shape j belongs to class j %
 * 10.
 */
#include "model_sets.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "auto_learning.h"
#include "bitmap_import.h"
#include "program_pool.h"
#include "random_weights.h"
#include "recognition.h"

namespace formes::testing {
namespace {

constexpr std::int32_t kDigitClasses = 10;
constexpr std::int32_t kDigitGroups = 174;

// Sorted because directory iteration has no specified order, while a picture's place in the import
// decides its index in the model. The extension is compared exactly, so a file ending in .BMP is
// passed over.
std::vector<std::string> BmpFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bmp") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ImportFolder(AnnModel& model, ListKind list, const std::string& folder, RandomSource& random) {
    for (const auto& path : BmpFiles(folder)) {
        const ImportResult result = ImportBitmap(
            model, list, path, [] { return 0.1f; }, random);
        // A refused file ends the whole import: skipping it would shift the index of every later
        // picture and break the class order of the groups.
        if (result.message()) throw std::runtime_error(path + ": " + result.message());
    }
}

// Shapes that resemble their class: the prototype with every pixel moved by up to
// 40 grey levels, so that a trained network can tell them apart.
AnnModel DigitStandIn() {
    // Asking for 0 shapes and adding them afterwards is sound because the weights are sized by
    // classes and pixels alone.
    AnnModel model = RandomModel(kDigitClasses, 8, 8, 0, 0.1f, 17);
    std::mt19937 engine(18);
    std::uniform_int_distribution<int> noise(-40, 40);
    model.ShapeCount = kDigitClasses * kDigitGroups;
    model.ShapeImages.resize(std::size_t(model.ShapeCount) * 64);
    for (std::int32_t j = 0; j < model.ShapeCount; ++j) {
        const std::uint8_t* prototype = model.Image(ListKind::Classes, j % kDigitClasses);
        for (std::int32_t p = 0; p < 64; ++p) {
            // Without the clamp the narrowing would wrap: 250 + 40 = 290 would be stored as 34,
            // nearly black, instead of 255.
            model.ShapeImages[std::size_t(j) * 64 + p] =
                std::uint8_t(std::clamp(prototype[p] + noise(engine), 0, 255));
        }
    }
    return model;
}

}  // namespace

AnnModel RandomModel(std::int32_t classes, std::int32_t width, std::int32_t height,
                     std::int32_t shapes, float r, std::uint32_t seed) {
    AnnModel model;
    model.ClassCount = classes;
    model.ShapeCount = shapes;
    model.ShapeWidth = width;
    model.ShapeHeight = height;
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> level(0, 255);
    const std::size_t pixels = std::size_t(width) * height;
    model.ClassImages.resize(pixels * classes);
    model.ShapeImages.resize(pixels * shapes);
    for (auto& g : model.ClassImages) g = std::uint8_t(level(engine));
    for (auto& g : model.ShapeImages) g = std::uint8_t(level(engine));
    // One value more than the pixels for each class, its Output: 10 classes of 8 x 8 take 10 * 65
    // = 650 floats.
    model.Weights.assign(std::size_t(classes) * (pixels + 1), 0.0f);
    // A generator apart from the one for the images, so the number of pixels drawn does not shift
    // the weights' draws.
    RandomSource random;
    random.Seed(seed);
    InitializeWeights(model, random, r);
    return model;
}

AnnModel RawDigitsModel(std::string& source) {
    const std::string folder = std::string(FORMES_SHARED_DIR) + "/datasets/digits8x8";
    // Only the shapes folder decides; if it exists but the classes folder does not, the import
    // throws.
    if (!std::filesystem::exists(folder + "/shapes")) {
        source = "random 8 x 8 stand-ins (no digits in " + folder + ")";
        return DigitStandIn();
    }
    source = "the digits of " + folder;
    AnnModel model;
    RandomSource random;
    random.Seed(3);
    ImportFolder(model, ListKind::Classes, folder + "/classes", random);
    ImportFolder(model, ListKind::Shapes, folder + "/shapes", random);
    return model;
}

AnnModel DigitsModel(std::string& source) {
    AnnModel model = RawDigitsModel(source);
    AutoLearningOptions options;
    options.includeShapes = true;
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [](std::int64_t step) { return step >= 100000; };
    RunAutoLearning(model, options, callbacks, testing::ProgramPool());

    // Keep the groups whose ten shapes are all recognised; fill up with their copies.
    const std::size_t groupBytes = std::size_t(kDigitClasses) * model.PixelCount();
    std::vector<std::int32_t> good;
    // The division drops an incomplete last group: 1,745 shapes give 174 groups.
    for (std::int32_t g = 0; g < model.ShapeCount / kDigitClasses; ++g) {
        bool all = true;
        for (std::int32_t k = 0; k < kDigitClasses && all; ++k) {
            all = Recognize(model, ListKind::Shapes, g * kDigitClasses + k,
                            testing::ProgramPool()) == k;
        }
        if (all) good.push_back(g);
    }
    // This also keeps the modulo below from dividing by zero.
    if (good.empty()) throw std::runtime_error("no group of digits is recognised after training");
    ImageStore shapes(groupBytes * kDigitGroups);
    for (std::int32_t g = 0; g < kDigitGroups; ++g) {
        // With 150 good groups, g = 150 takes good[0] again; beyond 174 good ones the rest are
        // left out. The copy needs its own buffer, since writing in place could overwrite a group
        // still to be repeated.
        std::copy_n(model.ShapeImages.begin() + std::ptrdiff_t(good[g % good.size()] * groupBytes),
                    groupBytes, shapes.begin() + std::ptrdiff_t(g * groupBytes));
    }
    model.ShapeImages = std::move(shapes);
    model.ShapeCount = kDigitClasses * kDigitGroups;
    return model;
}

AnnModel SamplesModel(std::uint32_t seed) {
    AnnModel model;
    RandomSource random;
    random.Seed(seed);
    ImportFolder(model, ListKind::Classes, std::string(FORMES_SAMPLES_DIR) + "/classes", random);
    ImportFolder(model, ListKind::Shapes, std::string(FORMES_SAMPLES_DIR) + "/shapes", random);
    return model;
}

}  // namespace formes::testing
