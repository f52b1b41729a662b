#include "command_line.h"

#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "worker_pool.h"

namespace formes::cli {
namespace {

const std::map<std::string_view, Command> kCommands = {
    {"recognize", Command::Recognize}, {"learn", Command::Learn}, {"evaluate", Command::Evaluate},
    {"auto", Command::Auto},           {"grey", Command::Grey},   {"analyse", Command::Analyse},
    {"report", Command::Report},
};

// Options every model command takes: the inputs and the window's fields.
const std::set<std::string_view> kModelOptions = {
    "--class", "--shape",         "--classes",    "--shapes",         "--ann",
    "--seed",  "--init-interval", "--continuity", "--include-shapes", "--threads",
};

const std::set<std::string_view> kFlags = {"--include-shapes", "--no-init"};

std::set<std::string_view> AllowedOptions(Command command) {
    std::set<std::string_view> allowed;
    if (command == Command::Grey) return allowed;
    allowed = kModelOptions;
    if (command == Command::Report) allowed.insert({"--html", "--csv"});
    if (command == Command::Analyse || command == Command::Report) return allowed;
    if (command != Command::Recognize) allowed.insert("--save-ann");
    if (command == Command::Learn) allowed.insert("--toward");
    if (command == Command::Auto) {
        allowed.insert(
            {"--order", "--stop", "--threshold", "--no-init", "--max-steps", "--repeat"});
    }
    return allowed;
}

constexpr std::int32_t kMostRepeats = 1000000;

template <typename Integer>
Integer ParseInteger(const std::string& option, const std::string& text, Integer min) {
    Integer value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || value < min) {
        throw UsageError(option + " needs a whole number of at least " + std::to_string(min) +
                         ", not \"" + text + "\"");
    }
    return value;
}

EntryRef ParseEntry(const std::string& text) {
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
    else if (name == "--save-ann")
        options.saveAnnFile = value;
    else if (name == "--seed")
        options.seed = ParseInteger<std::uint32_t>(name, value, 0);
    else if (name == "--threads") {
        options.threads = ParseThreadCount(value);
        if (!options.threads) throw UsageError(ThreadCountRefusal(name, value));
    } else if (name == "--init-interval")
        options.initInterval = value;
    else if (name == "--continuity") {
        options.continuityEnabled = true;
        options.continuityLimit = value;
    } else if (name == "--include-shapes")
        options.includeShapes = true;
    else if (name == "--toward") {
        options.toward = ParseInteger<std::int32_t>(name, value, 0);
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
        if (*options.repeat > kMostRepeats)
            throw UsageError("--repeat needs a whole number from 1 to " +
                             std::to_string(kMostRepeats) + ", not \"" + value + "\"");
    } else if (name == "--html")
        options.htmlFile = value;
    else if (name == "--csv")
        options.csvFile = value;
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") return options;  // Command::Help
    }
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
        if (name.size() < 2 || name.compare(0, 2, "--") != 0) {
            positional.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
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
            value = args[++i];
        }
        ApplyOption(options, name, *value, sawToward);
    }

    const bool takesEntry =
        options.command == Command::Recognize || options.command == Command::Learn;
    const bool takesFile = options.command == Command::Grey;
    const std::size_t wanted = takesEntry || takesFile ? 1 : 0;
    if (positional.size() != wanted) {
        if (wanted == 0) throw UsageError("unexpected argument \"" + positional[0] + "\"");
        throw UsageError(std::string(args[0]) +
                         (takesEntry ? " needs one entry (c<i> or s<j>)" : " needs one file"));
    }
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
    options.arguments = args;
    return options;
}

}  // namespace formes::cli
