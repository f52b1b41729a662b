// The network file reader on any bytes, written to a file and loaded into a model:
// a load or a rejection, never a fault; a rejected file leaves the weights as they
// were, and a loaded one saves back to the bytes it was read from.
// The first byte chooses the model: odd, the one the file's header names (when the
// header is within the window's limits), so that the weights are read; even, three
// classes of 8 x 8.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ann_model.h"
#include "fuzz_target.h"
#include "network_file.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// One folder per process for the file under test and its saved copy, removed at exit
// (scripts/fuzz.sh points the temporary folder at memory: a save flushes to disk).
const fs::path& Folder() {
    static const formes::testing::TempFolder folder;
    return folder.path();
}

std::int32_t Little32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                        (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

formes::AnnModel Model(std::int32_t classes, std::int32_t width, std::int32_t height) {
    formes::AnnModel model;
    model.ClassCount = classes;
    model.ShapeWidth = width;
    model.ShapeHeight = height;
    model.ClassImages.assign(std::size_t(classes) * std::size_t(width * height), 255);
    model.Weights.assign(std::size_t(classes) * std::size_t(model.BlockSize()), 0.5f);
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;

    formes::AnnModel model = Model(3, 8, 8);
    if ((data[0] & 1) && fileSize >= 12) {
        const std::int32_t classes = Little32(file);
        const std::int32_t width = Little32(file + 4);
        const std::int32_t height = Little32(file + 8);
        if (classes >= 0 && classes <= 64 && width >= 1 && width <= 160 && height >= 1 &&
            height <= 160)
            model = Model(classes, width, height);
    }
    const std::vector<float> before = model.Weights;

    const fs::path path = Folder() / "net.ann";
    formes::testing::WriteBytes(path, std::vector<std::uint8_t>(file, file + fileSize));
    const formes::LoadResult result = formes::LoadNetwork(model, path.string());
    if (result.outcome != formes::LoadOutcome::Loaded) {
        if (result.message.empty()) std::abort();
        if (std::memcmp(before.data(), model.Weights.data(), before.size() * sizeof(float)) != 0)
            std::abort();
        return 0;
    }
    const fs::path saved = Folder() / "saved.ann";
    if (!formes::SaveNetwork(model, saved.string()).saved) std::abort();
    const std::vector<std::uint8_t> back = formes::testing::ReadBytes(saved);
    if (back.size() > fileSize || std::memcmp(back.data(), file, back.size()) != 0) std::abort();
    return 0;
}
