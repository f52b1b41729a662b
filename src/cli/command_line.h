#pragma once
// The command line of formes-cli: a command, then its options in any order.
// Parsing checks only the form of the line; whether an entry or a class exists is
// known once the images are loaded (see commands.h).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ann_model.h"
#include "auto_learning.h"
#include "labelled_set.h"

namespace formes::cli {

// A wrong command line: unknown command or option, a missing or malformed value, an
// entry that names no entry. Exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Command {
    Help,
    Recognize,
    Learn,
    Evaluate,
    Auto,
    Grey,
    Analyse,
    Report,
    Crossval,
    Sweep
};

// c<i> or s<j>: entry i of the class list or entry j of the shape list.
struct EntryRef {
    ListKind list = ListKind::Classes;
    std::int32_t index = 0;
};

// One image source, applied in the order of the line for files, folders after them.
struct ImageSource {
    ListKind list = ListKind::Classes;
    std::string path;
};

struct CliOptions {
    // Whether the inputs are a labelled data set.
    bool HasDataset() const { return dataset || idxImages || idxLabels; }

    Command command = Command::Help;
    EntryRef entry;        // recognize, learn
    std::string greyFile;  // grey

    std::vector<ImageSource> files;         // --class, --shape, in the line's order
    std::vector<std::string> classFolders;  // --classes
    std::vector<std::string> shapeFolders;  // --shapes
    // A labelled data set in place of the four above: --dataset, or --idx-images
    // with --idx-labels; --per-class caps the examples of each class, --prototype
    // chooses the class images.
    std::optional<std::string> dataset;
    std::optional<std::string> idxImages;
    std::optional<std::string> idxLabels;
    std::optional<std::int64_t> perClass;
    PrototypeChoice prototype = PrototypeChoice::First;
    std::optional<std::string> annFile;      // --ann
    std::optional<std::string> saveAnnFile;  // --save-ann
    std::optional<std::uint32_t> seed;       // --seed; the clock when absent
    std::optional<int> threads;              // --threads; the hardware's when absent

    // The window's numeric fields, kept as text and read (with a point as the
    // decimal separator) where the window would read them.
    std::string initInterval = "0.1";
    bool continuityEnabled = false;
    std::string continuityLimit = "0.5";
    bool includeShapes = false;

    std::int32_t toward = 0;  // learn

    PresentationOrder order = PresentationOrder::Sequential;  // auto
    StopRule stopRule = StopRule::Correct;
    std::string threshold = "5";
    bool initialize = true;
    std::optional<std::int64_t> maxSteps;
    std::optional<std::int32_t> repeat;  // --repeat: runs from --seed, --seed + 1, ...

    // crossval, and report's folds: --folds K or --test-share P; --fold i alone.
    std::optional<std::int32_t> folds;
    std::optional<double> testShare;
    std::optional<std::int32_t> fold;

    // sweep: --grid NAME=V1,V2,.. in the line's order, --seeds A..B; --plan PLAN
    // alone or with --task I; --merge FILES...
    std::vector<std::string> grid;
    std::optional<std::string> seeds;
    std::optional<std::string> planFile;
    std::optional<std::int64_t> task;
    bool merge = false;
    std::vector<std::string> mergeFiles;
    std::optional<std::string> sweepFile;  // report --sweep FILE.jsonl

    std::optional<std::string> htmlFile;  // report
    std::optional<std::string> csvFile;   // report
    std::vector<std::string> arguments;   // the line as given, after the program's name
};

// Parses the arguments after the program name. Throws UsageError.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

}  // namespace formes::cli
