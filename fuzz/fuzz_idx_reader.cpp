// The IDX reader on any bytes: the first byte chooses which file of the pair the rest
// is (odd: the labels, beside a valid image file of three images; even: the images,
// beside labels as many as the header claims, when that is few) and whether it is
// written gzip-compressed (bit 1), so that the inflated path meets the same bytes. A
// set or a DatasetError naming its file, never a fault; a set holds every image.

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "idx_writer.h"
#include "labelled_set.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const formes::testing::TempFolder folder;
    return folder.path();
}

std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool labelsUnderTest = data[0] & 1;
    const bool gzip = data[0] & 2;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (gzip) bytes = formes::testing::Gzipped(bytes);

    std::vector<std::uint8_t> images;
    std::vector<std::uint8_t> labels;
    if (labelsUnderTest) {
        images = formes::testing::IdxImageBytes(3, 2, 2, std::vector<std::uint8_t>(12, 7));
        labels = bytes;
    } else {
        images = bytes;
        // Labels for as many images as the header says, when that is a reasonable count.
        const std::uint32_t count = size >= 9 ? Big32(data + 5) : 0;
        std::vector<std::uint8_t> values(count <= 4096 ? count : 0);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::uint8_t(i % 3);
        labels = formes::testing::IdxLabelBytes(values);
    }
    const std::string imagesPath = (Folder() / "images").string();
    const std::string labelsPath = (Folder() / "labels").string();
    formes::testing::WriteBytes(imagesPath, images);
    formes::testing::WriteBytes(labelsPath, labels);
    for (const auto prototype : {formes::PrototypeChoice::First, formes::PrototypeChoice::Mean}) {
        try {
            const formes::LabelledSet set = formes::ReadIdxPair(imagesPath, labelsPath, prototype);
            std::size_t examples = 0;
            for (const formes::LabelledClass& c : set.classes) {
                if (c.prototype.size() != set.Pixels()) std::abort();
                if (c.examples.size() != std::size_t(c.Count()) * set.Pixels()) std::abort();
                examples += std::size_t(c.Count());
            }
            const std::size_t images =
                examples + (prototype == formes::PrototypeChoice::First ? set.classes.size() : 0);
            if (set.classes.empty() || images == 0) std::abort();
        } catch (const formes::DatasetError& error) {
            const std::string message = error.what();
            if (message.rfind(imagesPath + " : ", 0) != 0 &&
                message.rfind(labelsPath + " : ", 0) != 0)
                std::abort();
        }
    }
    return 0;
}
