#include "analysis_commands.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <span>

#include "analysis.h"
#include "analysis_json.h"
#include "analysis_report.h"
#include "baseline.h"
#include "crossval_command.h"
#include "json_output.h"
#include "regular_file.h"
#include "utf8_sequence.h"

namespace formes::cli {
namespace {

std::vector<EntryVerdict> AnalyseSession(Session& session) {
    if (session.Model().ClassCount == 0)
        throw InputRejected("the analysis needs at least one class");
    return AnalyseEntries(session.Model());
}

// One argument as a POSIX shell reads it back. A byte that is not UTF-8 goes in as
// "$(printf '\NNN')", so that the line stays text that a page or a terminal shows
// whole and still gives the byte back.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./=,:+-@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (std::size_t at = 0; at < word.size();) {
        const std::size_t length = Utf8SequenceLength(std::string_view(word).substr(at));
        if (length == 0) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%03o",
                          unsigned(static_cast<unsigned char>(word[at])));
            quoted.append("'\"$(printf '\\").append(octal).append("')\"'");
            ++at;
        } else {
            quoted += word[at] == '\'' ? std::string("'\\''") : word.substr(at, length);
            at += length;
        }
    }
    return quoted + "'";
}

std::string ReproducingLine(const CliOptions& options) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    std::string line;
    if (!error) line.append("cd ").append(ShellWord(here.string())).append(" && ");
    line.append("formes-cli");
    for (const std::string& argument : options.arguments)
        line.append(1, ' ').append(ShellWord(argument));
    return line;
}

}  // namespace

void WriteReportFile(const std::string& path, const std::string& text) {
    // Saved as the network file is: a failed or killed write leaves the old file whole,
    // and nothing beside the target is touched.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!ReplaceRegularFile(path, std::span<const std::uint8_t>(bytes, text.size())))
        throw InputRejected(WithSystemReason("cannot write " + path, errno));
}

namespace {

// Whether two paths name one file: where both exist, the same file whatever the
// spelling (links, "..", another case on a folder that ignores it); otherwise the
// same place once made absolute with the links of its existing part resolved.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    const bool aExists = fs::exists(a, error);
    const bool bExists = fs::exists(b, error);
    if (aExists && bExists) return fs::equivalent(a, b, error);
    if (aExists || bExists) return false;
    const fs::path first = fs::weakly_canonical(a, error);
    if (error) return a == b;
    const fs::path second = fs::weakly_canonical(b, error);
    return error ? a == b : first == second;
}

}  // namespace

void RefuseOneFileForBoth(const CliOptions& options) {
    if (options.htmlFile && options.csvFile && SameFile(*options.htmlFile, *options.csvFile))
        throw UsageError("--html " + *options.htmlFile + " and --csv " + *options.csvFile +
                         " name the same file: the table would replace the page");
}

CliOptions WithExplicitSeed(const CliOptions& options) {
    CliOptions seeded = options;
    if (!seeded.seed) {
        // The same seed as the clock would give the session.
        seeded.seed = std::uint32_t(std::time(nullptr));
        seeded.arguments.push_back("--seed");
        seeded.arguments.push_back(std::to_string(*seeded.seed));
    }
    return seeded;
}

void RunAnalyse(Session& session, std::ostream& out) {
    const std::vector<EntryVerdict> entries = AnalyseSession(session);
    const std::int32_t classCount = session.Model().ClassCount;
    const std::vector<EntryVerdict> baseline = BaselineEntries(session.Model(), session.Pool());
    std::vector<std::string> verdicts;
    for (const EntryVerdict& entry : entries) {
        verdicts.push_back(
            JsonObject()
                .Field("entry", JsonString(EntryLabel(entry)))
                .Field("name", JsonString(session.Lists().name(entry.list, entry.index)))
                .Field("expected", JsonInteger(entry.expected))
                .Field("winner", JsonInteger(entry.winner))
                .Field("runner_up", JsonInteger(entry.runnerUp))
                .Field("margin", JsonDouble(entry.margin))
                .Field("right", JsonBool(entry.right))
                .Text());
    }
    out << JsonObject()
               .Field("rates", RatesJson(entries))
               .Field("per_class", PerClassJson(PerClassRates(entries, classCount, EntrySet::All)))
               .Field("confusion", ConfusionJson(Confusion(entries, classCount, EntrySet::All)))
               .Field("baseline", JsonObject()
                                      .Field("rates", RatesJson(baseline))
                                      .Field("per_class", PerClassJson(PerClassRates(
                                                              baseline, classCount, EntrySet::All)))
                                      .Text())
               .Field("entries", JsonArray(verdicts))
               .Text()
        << '\n';
}

void RunReport(Session& session, const CliOptions& options, std::ostream& out) {
    const std::vector<EntryVerdict> entries = AnalyseSession(session);
    ReportInput input;
    input.model = &session.Model();
    input.entries = &entries;
    input.classNames = session.Lists().names(ListKind::Classes);
    input.shapeNames = session.Lists().names(ListKind::Shapes);
    input.commandLine = ReproducingLine(options);
    const std::vector<EntryVerdict> baseline = BaselineEntries(session.Model(), session.Pool());
    input.baseline = &baseline;
    std::optional<CrossValidation> folds;
    if (options.folds || options.testShare) folds = CrossValidate(session, options);
    if (folds) input.folds = &*folds;
    if (options.htmlFile) WriteReportFile(*options.htmlFile, ReportHtml(input));
    // Asked again now that the page exists: a spelling that only the file system
    // knows for the same file (a folder that ignores case) shows now.
    RefuseOneFileForBoth(options);
    if (options.csvFile) WriteReportFile(*options.csvFile, ReportCsv(input));
    out << JsonObject()
               .Field("rates", RatesJson(entries))
               .Field("html", options.htmlFile ? JsonString(*options.htmlFile) : "null")
               .Field("csv", options.csvFile ? JsonString(*options.csvFile) : "null")
               .Text()
        << '\n';
}

}  // namespace formes::cli
