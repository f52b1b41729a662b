#pragma once
// The model a command works on, built from the command line's inputs as the window
// would build it: the images in order, then the network file and its evaluation.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ann_model.h"
#include "command_line.h"
#include "entry_lists.h"
#include "evaluation.h"
#include "labelled_set.h"
#include "learning.h"
#include "random_weights.h"
#include "run_fields.h"
#include "worker_pool.h"

namespace formes::cli {

// Input the program rejects with a message of its own (the window's message box):
// an import rejection, a network file of another shape, a missing class. Exit code 1.
class InputRejected : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Session {
  public:
    // Makes the pool of --threads threads (the hardware's without it), seeds the
    // random source (before any import: imports draw weights), imports the images
    // and loads the network file. Throws InputRejected and PlatformError.
    explicit Session(const CliOptions& options);

    AnnModel& Model() { return model_; }
    RandomSource& Random() { return random_; }
    // The lists' entries with their names, in the order they were imported.
    const EntryLists& Lists() const { return lists_; }
    // The threads the command's work is shared on.
    WorkerPool& Pool() { return pool_; }

    // The window's fields as the model reads them, each parsed when it is needed.
    const RunFields& Fields() const { return fields_; }
    float InitInterval() const { return fields_.InitInterval(); }
    Continuity ContinuityOption() const { return fields_.ContinuityOption(); }
    float Threshold() const { return fields_.Threshold(); }

    // "inclure formes" ticked and available: the shapes form whole groups.
    bool IncludeShapes() const { return fields_.ShapesTakePart(model_); }
    // The options of an automatic run, as "apprentissage auto" reads them.
    AutoLearningOptions AutoOptions() const { return fields_.AutoOptions(model_); }

    // Evaluate with "inclure formes" as the window would pass it, as the four texts;
    // empty texts with no class.
    EvaluationTexts EvaluateTexts();
    // The four texts of figures an evaluation gave.
    static EvaluationTexts TextsOf(const std::optional<EvaluationFigures>& figures);
    // Whether --ann replaced the weights the imports drew.
    bool LoadedNetwork() const { return options_.annFile.has_value(); }

    // What a labelled data set left out of the shape list, class by class, when one
    // was the input.
    struct LeftOut {
        std::vector<std::string> classes;  // the classes' own names
        std::vector<std::int64_t> examples;
    };
    const std::optional<LeftOut>& DatasetLeftOut() const { return leftOut_; }

    // Throws UsageError when the entry names no entry of its list.
    void CheckEntry(const EntryRef& entry) const;

    // Writes the network to --save-ann when it was given. Throws InputRejected.
    void SaveIfAsked() const;

  private:
    void Import(ListKind list, const std::string& path, std::size_t comingAfter);
    void LoadNetworkFile(const std::string& path);

    const CliOptions& options_;
    RunFields fields_;
    WorkerPool pool_;
    AnnModel model_;
    EntryLists lists_{model_};
    RandomSource random_;
    std::optional<LeftOut> leftOut_;
};

// The *.bmp and *.png files of a folder (any case of the extension), sorted by file
// name. Throws InputRejected when the folder cannot be read.
std::vector<std::string> ImageFilesIn(const std::string& folder);

}  // namespace formes::cli
