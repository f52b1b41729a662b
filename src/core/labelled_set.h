#pragma once
// Labelled data sets: the examples of each class with the class's image, read from
// a folder of class folders or from a pair of MNIST-format (IDX) files, and laid out
// in the two lists so that shape j is an example of class j modulo the class count.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ann_model.h"
#include "errors.h"
#include "random_weights.h"
#include "worker_pool.h"

namespace formes {

// A data set that cannot be read: the message names the file or folder and why.
class DatasetError : public PlatformError {
  public:
    using PlatformError::PlatformError;
};

// What a class's image (its neuron's prototype) is made of.
enum class PrototypeChoice {
    First,  // classe.bmp/classe.png, else the first image by name (IDX: the first example)
    Mean,   // the mean grey of all the class's examples, per pixel, halves up
};

struct LabelledClass {
    std::string name;                       // the folder's name, or the label in decimal
    std::string prototypeName;              // the class list's text for its image
    ImageStore prototype;                   // one image
    ImageStore examples;                    // Count() images, in the order of exampleNames
    std::vector<std::string> exampleNames;  // the shape list's texts
    std::int64_t Count() const { return std::int64_t(exampleNames.size()); }
};

struct LabelledSet {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<LabelledClass> classes;  // in the classes' order
    std::size_t Pixels() const { return std::size_t(width) * std::size_t(height); }
};

// Each sub-folder of `folder` (not those whose name starts with a dot) is a class,
// named after it, in the order of the folders' names; its BMP and PNG files are the
// class's examples by file name. The class image is classe.bmp or classe.png when
// there is one, else the first image by name; neither is then an example. With
// PrototypeChoice::Mean every other image is an example and the class image their
// mean. Every image must have the size of the first, at most 160 x 160. Throws
// DatasetError (and BitmapError for an image that cannot be read), naming the file.
// Whether `folder` looks like a folder of class folders: no image of its own, and a
// sub-folder (not hidden) that holds one.
bool IsClassFoldersTree(const std::string& folder);

// The images are read on `pool`.
LabelledSet ReadClassFolders(const std::string& folder, PrototypeChoice prototype,
                             WorkerPool& pool);
// Told on the caller's thread, between runs of files, how many of how many files have
// been read; returns true to stop.
using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;
// The same, telling `between` how far the read is; nothing when it asked to stop.
std::optional<LabelledSet> ReadClassFolders(const std::string& folder, PrototypeChoice prototype,
                                            WorkerPool& pool, const ReadProgress& between);

// An IDX image file (magic 0x00000803: count, rows, columns, then the pixels, 255 =
// ink) and its label file (0x00000801: count, then one byte per image), each plain
// or gzip-compressed. Labels name the classes ("0".."9"), in the order of their
// values, only those that occur; an example is named after its label and its place
// in the file ("7-000042"); its grey level is 255 - value. The class image is the
// first example of its label (then not an example), or the mean. Every header field
// is checked against the file's size before anything is allocated. Throws
// DatasetError naming the file.
LabelledSet ReadIdxPair(const std::string& imagesPath, const std::string& labelsPath,
                        PrototypeChoice prototype);

// Replaces each class image by the mean of its examples, each pixel rounded to the
// nearest grey level, halves up, and names it "<class> (moyenne)". Throws
// DatasetError for a class without an example.
void UseMeanPrototypes(LabelledSet& set);

// How the examples go into the shape list: the same number of every class (the
// smallest count, or the cap when it is smaller), the rest left out.
struct Arrangement {
    std::int64_t perClass = 0;
    std::vector<std::int64_t> leftOut;  // per class, 0 included
};

// Throws DatasetError when the shape list would hold more than a list can.
Arrangement PlanArrangement(const LabelledSet& set, std::optional<std::int64_t> cap);

// The lists' texts after an import.
struct LabelledLists {
    std::vector<std::string> classes;     // each class's own name
    std::vector<std::string> classNames;  // the class list's texts
    std::vector<std::string> shapeNames;
    Arrangement arrangement;
};

// Replaces both lists of `model` by the set: the class images in order, each with a
// neuron whose weights are drawn as the import of its file would draw them (from
// `random`, interval `initInterval`, Output 0), then the examples round-robin, one of
// each class in turn, `arrangement.perClass` rounds. Winner and RunnerUp are left as
// they are. Throws DatasetError for a set without a class, std::bad_alloc with the
// model as it was when the lists do not fit in memory.
LabelledLists ImportLabelledSet(AnnModel& model, const LabelledSet& set,
                                const Arrangement& arrangement, float initInterval,
                                RandomSource& random);

}  // namespace formes
