// A folder of class folders read as a labelled data set. The images are read on the
// pool, contiguous runs of files per task, so that the first faulty file in the
// folders' order is the one reported, whatever the number of threads.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "bitmap_import.h"
#include "entry_lists.h"
#include "grey.h"
#include "image_files.h"
#include "labelled_set.h"
#include "worker_pool.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

// One class while the folder is being read; `prototype` indexes `images`, and stays 0, the first
// image, when no file is named as the class image.
struct ClassFolder {
    std::string name;
    std::vector<std::string> images;  // by file name
    std::size_t prototype = 0;        // which of the images is the class image
    bool namedPrototype = false;      // it is classe.bmp or classe.png
};

// The stem must be exactly "classe": classe.png qualifies, classe-2.png, whose stem is "classe-2",
// does not.
bool IsClassImageName(const std::string& path) {
    return fs::path(path).stem() == "classe" && HasImageExtension(path);
}

std::vector<ClassFolder> ListClassFolders(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) throw DatasetError(folder + " : dossier illisible (" + error.message() + ")");
    std::vector<ClassFolder> classes;
    for (const auto& entry : entries) {
        std::error_code typeError;
        const std::string name = entry.path().filename().string();
        // Names starting with a dot are skipped, and so is an entry whose type cannot be read,
        // since is_directory then gives false instead of throwing.
        if (name.empty() || name[0] == '.' || !entry.is_directory(typeError)) continue;
        classes.push_back({name, {}, 0, false});
    }
    if (classes.empty())
        throw DatasetError(folder + " : aucun dossier de classe (un dossier par classe)");
    // Directory iteration has no defined order, so sorting fixes the class order. Names compare as
    // strings: "10" comes before "2".
    std::sort(classes.begin(), classes.end(),
              [](const ClassFolder& a, const ClassFolder& b) { return a.name < b.name; });
    for (ClassFolder& c : classes) {
        const std::string path = (fs::path(folder) / c.name).string();
        c.images = ImageFilesIn(path, error);
        if (error) throw DatasetError(path + " : dossier illisible (" + error.message() + ")");
        if (c.images.empty()) throw DatasetError(path + " : aucune image BMP ou PNG");
        const auto named = std::find_if(c.images.begin(), c.images.end(), IsClassImageName);
        c.namedPrototype = named != c.images.end();
        c.prototype = c.namedPrototype ? std::size_t(named - c.images.begin()) : 0;
    }
    return classes;
}

// The size is kept even without levels, so that the size check can run before the too-big check.
struct ReadImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> grey;  // empty when too big to decode
};

// The files a run of the pool reads before the caller hears how far the read is.
constexpr std::size_t kFilesPerRun = 2048;

// Nothing when `between` asked to stop.
std::optional<std::vector<ReadImage>> ReadAll(const std::vector<const std::string*>& paths,
                                              WorkerPool& pool, const ReadProgress& between) {
    // One slot per path, sized beforehand: tasks write only to their own indices, so the vector
    // never moves and needs no lock.
    std::vector<ReadImage> images(paths.size());
    const std::size_t total = paths.size();
    for (std::size_t first = 0; first < total; first += kFilesPerRun) {
        const std::size_t count = std::min(kFilesPerRun, total - first);
        // Up to eight tasks per thread, but never more than files, so each task gets at least one.
        // With 4 threads and 100 files there are 32 tasks; task 0 takes files 0 to 2 and task 1
        // files 3 to 5.
        const std::size_t tasks =
            std::min<std::size_t>(count, std::size_t(std::max(pool.Threads(), 1)) * 8);
        pool.Run(int(tasks), [&](int task) {
            const std::size_t begin = first + count * std::size_t(task) / tasks;
            const std::size_t end = first + count * (std::size_t(task) + 1) / tasks;
            for (std::size_t i = begin; i < end; ++i) {
                const RgbImage rgb = ReadImageFile(*paths[i], kMaxImageSide);
                images[i].width = rgb.width;
                images[i].height = rgb.height;
                if (rgb.decoded()) images[i].grey = ToGrey(rgb);
            }
        });
        // Also asked after the last run, so a stop there still discards everything read.
        if (between && between(first + count, total)) return std::nullopt;
    }
    return images;
}

}  // namespace

// Images lying directly in the folder rule a tree out; otherwise one visible subfolder holding an
// image is enough.
bool IsClassFoldersTree(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error) || !ImageFilesIn(folder, error).empty() || error)
        return false;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code inner;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !entry.is_directory(inner)) continue;
        if (!ImageFilesIn(entry.path().string(), inner).empty()) return true;
    }
    return false;
}

LabelledSet ReadClassFolders(const std::string& folder, PrototypeChoice prototype,
                             WorkerPool& pool) {
    // Without a callback ReadAll cannot be stopped, so the optional holds a value.
    return *ReadClassFolders(folder, prototype, pool, {});
}

std::optional<LabelledSet> ReadClassFolders(const std::string& folder, PrototypeChoice prototype,
                                            WorkerPool& pool, const ReadProgress& between) {
    const std::vector<ClassFolder> folders = ListClassFolders(folder);
    // These pointers refer to strings inside `folders`, which must stay unchanged while they are
    // used.
    std::vector<const std::string*> paths;
    for (const ClassFolder& c : folders)
        for (const std::string& path : c.images) paths.push_back(&path);
    std::optional<std::vector<ReadImage>> read = ReadAll(paths, pool, between);
    if (!read) return std::nullopt;
    std::vector<ReadImage>& images = *read;

    LabelledSet set;
    // There is a first image, because ListClassFolders refuses an empty class or no class at all.
    set.width = images.front().width;
    set.height = images.front().height;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].width != set.width || images[i].height != set.height)
            throw DatasetError(*paths[i] + " : " + kMessageSameSize);
        if (images[i].grey.empty()) throw DatasetError(*paths[i] + " : " + kMessageTooBig);
    }

    const std::size_t pixels = set.Pixels();
    // Walks `images` in the order `paths` was filled; the loop header advances it, so a `continue`
    // keeps files and images paired.
    std::size_t next = 0;
    for (const ClassFolder& f : folders) {
        LabelledClass& c = set.classes.emplace_back();
        c.name = f.name;
        c.prototypeName = f.name;
        // The first image stays an example when the mean makes the class image.
        const bool prototypeIsExample = !f.namedPrototype && prototype == PrototypeChoice::Mean;
        c.examples.reserve(f.images.size() * pixels);
        for (std::size_t i = 0; i < f.images.size(); ++i, ++next) {
            std::vector<std::uint8_t>& grey = images[next].grey;
            // With a.bmp and b.bmp and no named class image, a.bmp is the prototype and b.bmp the
            // only example; with Mean both are examples.
            if (i == f.prototype) {
                c.prototype = grey;
                if (!prototypeIsExample) continue;
            } else if (IsClassImageName(f.images[i])) {
                continue;  // a second class image (classe.png beside classe.bmp)
            }
            c.examples.insert(c.examples.end(), grey.begin(), grey.end());
            c.exampleNames.push_back(EntryName(f.images[i]));
            // Swapping with an empty vector releases the buffer at once, where clear() would keep
            // its capacity, so copied examples do not stay in memory twice.
            std::vector<std::uint8_t>().swap(grey);
        }
    }
    if (prototype == PrototypeChoice::Mean) UseMeanPrototypes(set);
    return set;
}

}  // namespace formes
