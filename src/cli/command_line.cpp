/*
 * Turns the argument list into CliOptions or throws UsageError with a message for the user.
 * ParseCommandLine looks up the command, takes the set of options it allows and walks the
 * arguments, handing each accepted option to ApplyOption and keeping the rest as positional
 * arguments. Rules that involve several options wait until the walk is over, so the order in which
 * options are typed does not matter to them. An option must appear in an allowed set and in
 * ApplyOption to have an effect, and in kFlags too if it takes no value.
 */
#include "command_line.h"

#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "worker_pool.h"

namespace formes::cli {
namespace {

// The keys are views of string literals, which live as long as the program, so the map owns no
// text.
const std::map<std::string_view, Command> kCommands = {
    {"recognize", Command::Recognize}, {"learn", Command::Learn},
    {"evaluate", Command::Evaluate},   {"auto", Command::Auto},
    {"grey", Command::Grey},           {"analyse", Command::Analyse},
    {"report", Command::Report},       {"crossval", Command::Crossval},
    {"sweep", Command::Sweep},
};

// Options every model command takes: the inputs and the window's fields.
const std::set<std::string_view> kModelOptions = {
    "--class",   "--shape",         "--classes",    "--shapes",         "--ann",
    "--seed",    "--init-interval", "--continuity", "--include-shapes", "--threads",
    "--dataset", "--idx-images",    "--idx-labels", "--per-class",      "--prototype",
};

// The options of an automatic run, which crossval and report's folds also take.
const std::set<std::string_view> kRunOptions = {"--order", "--stop", "--threshold", "--no-init",
                                                "--max-steps"};

// These stand alone: the parser does not take the next argument as their value, and refuses one
// given with an equals sign.
const std::set<std::string_view> kFlags = {"--include-shapes", "--no-init", "--merge"};

// Builds the set by adding to the shared model options and returning early for commands that need
// nothing more. An option missing here is reported as unknown for that command, even if another
// command takes it.
std::set<std::string_view> AllowedOptions(Command command) {
    std::set<std::string_view> allowed;
    // Grey works on one file and no model, so its set stays empty and any option is refused.
    if (command == Command::Grey) return allowed;
    allowed = kModelOptions;
    if (command == Command::Report)
        allowed.insert({"--html", "--csv", "--folds", "--test-share", "--sweep"});
    if (command == Command::Report || command == Command::Crossval)
        allowed.insert(kRunOptions.begin(), kRunOptions.end());
    if (command == Command::Crossval) allowed.insert({"--folds", "--test-share", "--fold"});
    if (command == Command::Sweep) {
        allowed.insert(kRunOptions.begin(), kRunOptions.end());
        allowed.insert(
            {"--grid", "--seeds", "--folds", "--test-share", "--plan", "--task", "--merge"});
        // Returning here keeps --save-ann out of a sweep, as the next return does for analyse,
        // report and crossval.
        return allowed;
    }
    if (command == Command::Analyse || command == Command::Report || command == Command::Crossval)
        return allowed;
    // Only recognize, learn, evaluate and auto get this far, so --save-ann goes to the last three.
    if (command != Command::Recognize) allowed.insert("--save-ann");
    if (command == Command::Learn) allowed.insert("--toward");
    if (command == Command::Auto) {
        allowed.insert(kRunOptions.begin(), kRunOptions.end());
        allowed.insert("--repeat");
    }
    return allowed;
}

constexpr std::int32_t kMostRepeats = 1000000;

template <typename Integer>
Integer ParseInteger(const std::string& option, const std::string& text, Integer min) {
    Integer value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars skips no spaces and takes no plus sign, and an overflow comes back as an error.
    // Comparing ptr with the end refuses trailing text: 12x stops at the x. A minus sign is read
    // only for signed types, where the minimum then decides.
    if (text.empty() || error != std::errc() || ptr != end || value < min) {
        throw UsageError(option + " needs a whole number of at least " + std::to_string(min) +
                         ", not \"" + text + "\"");
    }
    return value;
}

// A share strictly between 0 and 1, written with a point.
double ParseShare(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The range test is written as a negation so that NaN, which from_chars can read and which
    // fails both comparisons, is refused too. A decimal comma is refused as well: 0,2 stops at the
    // comma.
    if (text.empty() || error != std::errc() || ptr != end || !(value > 0 && value < 1))
        throw UsageError("--test-share needs a number between 0 and 1 (such as 0.2), not \"" +
                         text + "\"");
    return value;
}

// The inputs: either the lists' files and folders or one labelled data set.
void CheckInputs(const CliOptions& options) {
    // Without a data set, the options that choose from one would have no effect, so they are
    // refused rather than ignored.
    if (!options.HasDataset()) {
        if (options.perClass || options.prototype != PrototypeChoice::First)
            throw UsageError("--per-class and --prototype go with --dataset or --idx-images");
        return;
    }
    // A data set supplies classes and shapes at once, so even one file or folder beside it is a
    // conflict.
    if (!options.files.empty() || !options.classFolders.empty() || !options.shapeFolders.empty())
        throw UsageError(
            "a data set (--dataset, --idx-images) fills both lists: not with --class, --shape, "
            "--classes or --shapes");
    if (options.dataset && (options.idxImages || options.idxLabels))
        throw UsageError("--dataset or --idx-images with --idx-labels, not both");
    if (!options.dataset && (!options.idxImages || !options.idxLabels))
        throw UsageError("--idx-images and --idx-labels go together");
}

void CheckFolds(const CliOptions& options) {
    if (options.folds && options.testShare) throw UsageError("--folds or --test-share, not both");
    if (options.command == Command::Crossval && !options.folds && !options.testShare)
        throw UsageError("crossval needs --folds K (K >= 2) or --test-share P (0 < P < 1)");
    // The parsed fields cannot show whether a run option was typed or holds its default, so the
    // raw arguments are searched. Matching the start of each one also finds the --stop=margin
    // form. This needs options.arguments to be filled before the call.
    if (options.command == Command::Report && !options.folds && !options.testShare) {
        for (const std::string& arg : options.arguments)
            for (const std::string_view run : kRunOptions)
                if (arg.rfind(run, 0) == 0)
                    throw UsageError(std::string(run) + " goes with --folds or --test-share");
    }
    // Folds count from 0, so --folds 5 accepts 0 to 4, and a test share makes a single fold and
    // accepts only 0. The fallback of 0 is not reached: only crossval allows --fold, and it has
    // already been refused without one of the two.
    if (options.fold) {
        const std::int32_t count = options.testShare ? 1 : options.folds.value_or(0);
        if (*options.fold >= count)
            throw UsageError("--fold " + std::to_string(*options.fold) + ": the folds are 0 to " +
                             std::to_string(count - 1));
    }
}

EntryRef ParseEntry(const std::string& text) {
    // c12 gives class 12 and s0 the first shape. A lone letter, trailing text such as c3x and a
    // negative index such as s-1 all fall through to the error. Whether the list has such an entry
    // is not tested here.
    if (text.size() >= 2 && (text[0] == 'c' || text[0] == 's')) {
        std::int32_t index = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, error] = std::from_chars(text.data() + 1, end, index);
        if (error == std::errc() && ptr == end && index >= 0 && text[1] != '+') {
            return {text[0] == 'c' ? ListKind::Classes : ListKind::Shapes, index};
        }
    }
    throw UsageError("an entry is c<i> (class i) or s<j> (shape j), not \"" + text + "\"");
}

void ApplyOption(CliOptions& options, const std::string& name, const std::string& value,
                 bool& sawToward) {
    // The name has already been checked against the command's set. Files from --class and --shape
    // share one list, which keeps the order in which they were typed. The list options add up when
    // repeated, while for a single-valued one the last wins.
    if (name == "--class")
        options.files.push_back({ListKind::Classes, value});
    else if (name == "--shape")
        options.files.push_back({ListKind::Shapes, value});
    else if (name == "--classes")
        options.classFolders.push_back(value);
    else if (name == "--shapes")
        options.shapeFolders.push_back(value);
    else if (name == "--ann")
        options.annFile = value;
    else if (name == "--dataset")
        options.dataset = value;
    else if (name == "--idx-images")
        options.idxImages = value;
    else if (name == "--idx-labels")
        options.idxLabels = value;
    else if (name == "--per-class")
        options.perClass = ParseInteger<std::int64_t>(name, value, 0);
    else if (name == "--prototype") {
        if (value == "first")
            options.prototype = PrototypeChoice::First;
        else if (value == "mean")
            options.prototype = PrototypeChoice::Mean;
        else
            throw UsageError("--prototype is first or mean, not \"" + value + "\"");
    } else if (name == "--folds")
        options.folds = ParseInteger<std::int32_t>(name, value, 2);
    else if (name == "--fold")
        options.fold = ParseInteger<std::int32_t>(name, value, 0);
    else if (name == "--test-share")
        options.testShare = ParseShare(value);
    else if (name == "--save-ann")
        options.saveAnnFile = value;
    else if (name == "--seed")
        options.seed = ParseInteger<std::uint32_t>(name, value, 0);
    else if (name == "--threads") {
        // An empty result means the text was refused, and the message comes from the same module
        // that reads the count.
        options.threads = ParseThreadCount(value);
        if (!options.threads) throw UsageError(ThreadCountRefusal(name, value));
    } else if (name == "--init-interval")
        options.initInterval = value;
    else if (name == "--continuity") {
        // One option sets two fields: giving a limit is also what turns continuity on.
        options.continuityEnabled = true;
        options.continuityLimit = value;
    } else if (name == "--include-shapes")
        options.includeShapes = true;
    else if (name == "--toward") {
        options.toward = ParseInteger<std::int32_t>(name, value, 0);
        // Lets ParseCommandLine tell a learn command without --toward from one that names class 0.
        sawToward = true;
    } else if (name == "--order") {
        if (value == "sequential")
            options.order = PresentationOrder::Sequential;
        else if (value == "restart")
            options.order = PresentationOrder::RestartAfterFailure;
        else
            throw UsageError("--order is sequential or restart, not \"" + value + "\"");
    } else if (name == "--stop") {
        if (value == "correct")
            options.stopRule = StopRule::Correct;
        else if (value == "margin")
            options.stopRule = StopRule::Margin;
        else
            throw UsageError("--stop is correct or margin, not \"" + value + "\"");
    } else if (name == "--threshold")
        options.threshold = value;
    else if (name == "--no-init")
        options.initialize = false;
    else if (name == "--max-steps")
        options.maxSteps = ParseInteger<std::int64_t>(name, value, 1);
    else if (name == "--repeat") {
        // Every run's figures are kept for the summary: a count past any memory is refused
        // here rather than failing in the middle.
        options.repeat = ParseInteger<std::int32_t>(name, value, 1);
        // ParseInteger has already refused 0 and below, so only the upper bound is left; the
        // message still states the whole range.
        if (*options.repeat > kMostRepeats)
            throw UsageError("--repeat needs a whole number from 1 to " +
                             std::to_string(kMostRepeats) + ", not \"" + value + "\"");
    } else if (name == "--grid")
        options.grid.push_back(value);
    else if (name == "--seeds")
        options.seeds = value;
    else if (name == "--plan")
        options.planFile = value;
    else if (name == "--task")
        options.task = ParseInteger<std::int64_t>(name, value, 0);
    else if (name == "--merge")
        options.merge = true;
    else if (name == "--sweep")
        options.sweepFile = value;
    else if (name == "--html")
        options.htmlFile = value;
    else if (name == "--csv")
        options.csvFile = value;
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    // Help is looked for before anything else is checked, so it is found even beside an unknown
    // command or a bad option.
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") return options;  // Command::Help
    }
    // Must come before args[0] is read below.
    if (args.empty()) throw UsageError("no command given (see formes-cli --help)");
    const auto command = kCommands.find(args[0]);
    if (command == kCommands.end()) {
        throw UsageError("unknown command \"" + args[0] + "\" (see formes-cli --help)");
    }
    options.command = command->second;
    const auto allowed = AllowedOptions(options.command);

    std::vector<std::string> positional;
    bool sawToward = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        // Only a double dash starts an option. A single dash or a short form such as -x counts as
        // positional and is judged after the loop.
        if (name.size() < 2 || name.compare(0, 2, "--") != 0) {
            positional.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first equals sign, so --ann=a=b gives the name --ann and the value a=b.
        // The value is copied before the name is cut, since cutting first would lose it.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // Tested after the split, so both spellings of an option meet the same set.
        if (!allowed.contains(name)) {
            throw UsageError("unknown option " + name + " for " + args[0] +
                             " (see formes-cli --help)");
        }
        if (kFlags.contains(name)) {
            if (value) throw UsageError(name + " takes no value");
            ApplyOption(options, name, "", sawToward);
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            // Takes the next argument whatever it looks like, even one that starts with dashes,
            // and steps past it so that the loop does not read it again.
            value = args[++i];
        }
        ApplyOption(options, name, *value, sawToward);
    }

    const bool takesEntry =
        options.command == Command::Recognize || options.command == Command::Learn;
    const bool takesFile = options.command == Command::Grey;
    // Recognize and learn want one entry, grey wants one file, and the other commands want no
    // positional argument.
    const std::size_t wanted = takesEntry || takesFile ? 1 : 0;
    // Merging takes any number of files, so the count is not checked here.
    if (options.command == Command::Sweep && options.merge) {
        options.mergeFiles = positional;
    } else if (positional.size() != wanted) {
        // When none is wanted, a mismatch means at least one was given, so positional[0] exists.
        if (wanted == 0) throw UsageError("unexpected argument \"" + positional[0] + "\"");
        throw UsageError(std::string(args[0]) +
                         (takesEntry ? " needs one entry (c<i> or s<j>)" : " needs one file"));
    }
    // The count check above guarantees exactly one positional argument for these commands.
    if (takesEntry) options.entry = ParseEntry(positional[0]);
    if (takesFile) options.greyFile = positional[0];
    if (options.repeat && options.saveAnnFile) {
        throw UsageError("--save-ann cannot be used with --repeat: which run's network to save?");
    }
    if (options.command == Command::Learn && !sawToward) {
        throw UsageError("learn needs --toward K, the class to learn towards");
    }
    if (options.command == Command::Report && !options.htmlFile && !options.csvFile) {
        throw UsageError("report needs --html FILE or --csv FILE (or both)");
    }
    // Stored before CheckFolds, which searches these raw arguments for run options.
    options.arguments = args;
    CheckInputs(options);
    CheckFolds(options);
    return options;
}

}  // namespace formes::cli
