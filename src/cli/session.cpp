/*
 * Builds the model a command works on, then evaluates, checks and saves it on request. The
 * constructor does its work in a fixed order: the random source, a labelled set, the single files,
 * the folders, and last the network file. Failures that arrive as results or error codes are
 * turned here into InputRejected with a text for the user.
 */
#include "session.h"

#include <system_error>

#include "bitmap_import.h"
#include "image_files.h"
#include "network_file.h"
#include "numbers.h"

namespace formes::cli {
namespace {

constexpr const char* kDecimalPoint = ".";

// Named like the readers' own messages: among a folder's hundreds of files the user
// must learn which one was refused.
void ThrowIfRejected(const std::string& path, const ImportResult& result) {
    if (const char* message = result.message()) throw InputRejected(path + " : " + message);
}

RunFields FieldsOf(const CliOptions& options) {
    RunFields fields;
    fields.initInterval = options.initInterval;
    fields.continuityLimit = options.continuityLimit;
    fields.continuityEnabled = options.continuityEnabled;
    fields.threshold = options.threshold;
    fields.includeShapes = options.includeShapes;
    fields.order = options.order;
    fields.stopRule = options.stopRule;
    fields.decimalSeparator = kDecimalPoint;
    return fields;
}

}  // namespace

std::vector<std::string> ImageFilesIn(const std::string& folder) {
    std::error_code error;
    // Qualified, because the plain name would find this function itself, which takes no error
    // code.
    std::vector<std::string> paths = formes::ImageFilesIn(folder, error);
    if (error) throw InputRejected("cannot read the folder " + folder + ": " + error.message());
    return paths;
}

// The session keeps a reference to the options, not a copy, so they must outlive it.
Session::Session(const CliOptions& options)
    : options_(options),
      fields_(FieldsOf(options)),
      pool_(options.threads.value_or(HardwareThreads())) {
    // One source serves all the imports in turn, so with a fixed seed the order of the imports
    // below decides which weights each entry draws.
    if (options.seed)
        random_.Seed(*options.seed);
    else
        SeedRandom(random_);

    if (options.HasDataset()) {
        // Read whole, then laid out: the lists are filled only once the set is good.
        const LabelledSet set =
            options.dataset
                ? ReadClassFolders(*options.dataset, options.prototype, pool_)
                : ReadIdxPair(*options.idxImages, *options.idxLabels, options.prototype);
        LeftOut leftOut;
        for (const LabelledClass& c : set.classes) leftOut.classes.push_back(c.name);
        leftOut.examples = lists_
                               .importLabelledSet(set, PlanArrangement(set, options.perClass),
                                                  InitInterval(), random_)
                               .leftOut;
        leftOut_ = std::move(leftOut);
    }
    // Each import is told how many of its list follow in its batch, so that the
    // store grows once per batch.
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        // For the files class, shape, class, the first is told 1 and the other two 0: only later
        // files of the same list count.
        const ListKind list = options.files[i].list;
        const auto later =
            std::count_if(options.files.begin() + std::ptrdiff_t(i) + 1, options.files.end(),
                          [list](const auto& file) { return file.list == list; });
        Import(list, options.files[i].path, std::size_t(later));
    }
    // Class folders come before shape folders, and each folder is a batch of its own.
    for (const auto& [list, folders] : {std::pair{ListKind::Classes, &options.classFolders},
                                        std::pair{ListKind::Shapes, &options.shapeFolders}}) {
        for (const auto& folder : *folders) {
            const std::vector<std::string> paths = ImageFilesIn(folder);
            BatchImportCallbacks callbacks;
            // The index counts within this folder's paths, which is how a refused file gets its
            // name in the message.
            callbacks.fileDone = [&paths](std::size_t index, const ImportResult& result) {
                ThrowIfRejected(paths[index], result);
            };
            // The interval goes in as a function, so that its text is parsed when the import asks
            // for it.
            lists_.importBatch(
                list, paths, [this] { return InitInterval(); }, random_, pool_, callbacks);
        }
    }
    // Last, because the imports draw weights too and would otherwise add theirs after the loaded
    // ones.
    if (options.annFile) LoadNetworkFile(*options.annFile);
}

void Session::Import(ListKind list, const std::string& path, std::size_t comingAfter) {
    ThrowIfRejected(path, lists_.importFile(
                              list, path, [this] { return InitInterval(); }, random_, comingAfter));
}

void Session::LoadNetworkFile(const std::string& path) {
    // Every outcome but a complete load leaves the model as it was and is reported
    // like the two size messages, without the evaluation that ends a load.
    const LoadResult result = LoadNetwork(model_, path);
    if (result.outcome != LoadOutcome::Loaded) {
        // An empty message gives way to a text with the path, so that the error line is not blank.
        throw InputRejected(result.message.empty() ? "cannot load " + path : result.message);
    }
    // The figures are not kept; EvaluateTexts evaluates again when a command wants them.
    Evaluate(model_, IncludeShapes(), pool_);
}

EvaluationTexts Session::EvaluateTexts() {
    return TextsOf(Evaluate(model_, IncludeShapes(), pool_));
}

EvaluationTexts Session::TextsOf(const std::optional<EvaluationFigures>& figures) {
    return figures ? FormatEvaluation(*figures, kDecimalPoint) : EvaluationTexts{};
}

void Session::CheckEntry(const EntryRef& entry) const {
    // Indexes count from 0: with 3 classes c2 is the last entry and c3 is refused.
    if (entry.index >= model_.Count(entry.list)) {
        const bool classes = entry.list == ListKind::Classes;
        throw UsageError(std::string("no entry ") + (classes ? "c" : "s") +
                         std::to_string(entry.index) + ": the " + (classes ? "class" : "shape") +
                         " list holds " + std::to_string(model_.Count(entry.list)) + " entries");
    }
}

void Session::SaveIfAsked() const {
    if (!options_.saveAnnFile) return;
    const SaveResult result = SaveNetwork(model_, *options_.saveAnnFile);
    if (!result.saved) {
        throw InputRejected(result.message.empty() ? "cannot write " + *options_.saveAnnFile
                                                   : result.message);
    }
}

}  // namespace formes::cli
