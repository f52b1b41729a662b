/*
 * Carries out one parsed command and writes its JSON on the given stream. RunCommand first takes
 * aside grey, sweep and the report of a sweep; for the rest it builds one Session and lets RunOn
 * pick the handler. Handlers given a session work on its one model, so a recognition or a learning
 * step changes what later calls read, and the order of calls inside a handler matters. When the
 * session has a data set's left-out counts, the handler writes into a buffer first and WithLeftOut
 * adds them to the finished object.
 */
#include "commands.h"

#include <sstream>
#include <string>
#include <vector>

#include "analysis_commands.h"
#include "auto_learning.h"
#include "bitmap_import.h"
#include "crossval_command.h"
#include "grey.h"
#include "json_output.h"
#include "learning.h"
#include "numbers.h"
#include "progress_line.h"
#include "random_weights.h"
#include "recognition.h"
#include "repeated_runs.h"
#include "run_json.h"
#include "seeded_start.h"
#include "session.h"
#include "sweep_command.h"
#include "sweep_report.h"

namespace formes::cli {
namespace {

// The largest side `grey` decodes; larger images are refused before their pixels
// are read.
constexpr std::int32_t kGreyMaxSide = 4096;

// The fields the results list shows after a recognition.
JsonObject RecognitionJson(const AnnModel& model, std::int32_t winner) {
    // The winner comes from the caller, but the outputs and the runner-up are read from the model
    // as it stands, so this has to follow the recognition it describes, with no other one in
    // between. Position k is class k in both arrays; with no class both are empty.
    std::vector<std::string> outputs;
    std::vector<std::string> rows;
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        outputs.push_back(JsonFloat(model.Output(k)));
        rows.push_back(JsonString(FormatResultRow(model.Output(k), ".")));
    }
    JsonObject json;
    json.Field("winner", JsonInteger(winner))
        .Field("runner_up", JsonInteger(model.RunnerUp))
        .Field("outputs", JsonArray(outputs))
        .Field("rows", JsonArray(rows));
    return json;
}

void RunRecognize(Session& session, const CliOptions& options, std::ostream& out) {
    // The parser checks only the form of c<i> or s<j>, so the entry is checked here, before its
    // index reaches Recognize.
    session.CheckEntry(options.entry);
    const std::int32_t winner =
        Recognize(session.Model(), options.entry.list, options.entry.index, session.Pool());
    out << RecognitionJson(session.Model(), winner).Text() << '\n';
}

void RunLearn(Session& session, const CliOptions& options, std::ostream& out) {
    AnnModel& model = session.Model();
    // This test comes first: with no class even the default --toward 0 would fail the range test
    // below and be reported as a wrong command line (exit 2) instead of rejected input (exit 1).
    if (model.ClassCount == 0) throw InputRejected("learning needs at least one class");
    session.CheckEntry(options.entry);
    // Classes count from 0: with 4 classes, 3 is the last one accepted and 4 is refused.
    if (options.toward >= model.ClassCount) {
        throw UsageError("--toward " + std::to_string(options.toward) + ": there are " +
                         std::to_string(model.ClassCount) + " classes");
    }
    const auto [list, index] = options.entry;
    // The winner returned here is not used; the one printed comes from the recognition after the
    // learning step.
    Recognize(model, list, index, session.Pool());
    LearnStep(model, list, index, options.toward, session.ContinuityOption(), session.Pool());
    const EvaluationTexts evaluation = session.EvaluateTexts();
    // RecognitionJson reads the model's current outputs and runner-up, so the entry is recognised
    // again after the evaluation, and the printed figures show the effect of the learning step on
    // it.
    const std::int32_t winner = Recognize(model, list, index, session.Pool());
    // Saving comes before printing, so if it throws, no result has been written yet.
    session.SaveIfAsked();
    out << RecognitionJson(model, winner).Field("evaluation", EvaluationJson(evaluation)).Text()
        << '\n';
}

void RunEvaluate(Session& session, std::ostream& out) {
    // Unlike learn and auto, an empty class list is not refused here: the evaluation's texts are
    // then empty strings.
    const EvaluationTexts evaluation = session.EvaluateTexts();
    session.SaveIfAsked();
    out << JsonObject().Field("evaluation", EvaluationJson(evaluation)).Text() << '\n';
}

// --repeat N: the runs from seeds S, S + 1, ..., each from the weights that
// `auto --seed s` alone starts with, side by side on the session's threads.
void RunAutoRepeated(Session& session, const CliOptions& options, AutoLearningOptions run,
                     std::ostream& out) {
    RepeatedRunsOptions repeat;
    // Without --seed the runs start from 1 and not from the clock, so the same line gives the same
    // runs: --repeat 3 alone takes seeds 1, 2 and 3.
    repeat.firstSeed = options.seed.value_or(1);
    // RunAuto comes here only when --repeat was given, so the optional holds a value.
    repeat.runs = *options.repeat;
    repeat.run = run;
    repeat.maxSteps = options.maxSteps;
    repeat.includeShapesInEvaluation = session.IncludeShapes();
    RepeatedRunsCallbacks callbacks;
    callbacks.prepare = SeededStart(session, options);
    // The limit is read when the runs ask for it, not up front, as in a single run. The lambda
    // holds the session by reference, which is sound because StreamRepeated is done with it before
    // this function returns.
    callbacks.continuity = [&] { return session.ContinuityOption(); };
    // Each run is written as soon as it and the runs before it are done, and then
    // forgotten: a million runs take no more memory than ten. An error after some
    // runs leaves them on stdout, on a line ended unfinished.
    bool any = false;
    // The first run opens the object and each later one starts with a comma: two runs give
    // {"runs":[{..},{..} and the closing bracket waits for the summary. Neither the flag nor the
    // stream is locked here, so runs must be handed over one at a time, in the order of their
    // seeds.
    const auto write = [&](RepeatedRun&& r) {
        out << (any ? "," : "{\"runs\":[")
            << JsonObject()
                   .Field("seed", JsonInteger(r.seed))
                   .Field("learnings", JsonInteger(r.result.learnings))
                   .Field("recognitions", JsonInteger(r.result.recognitions))
                   .Field("stopped", JsonBool(r.result.stopped))
                   .Field("evaluation", EvaluationJson(Session::TextsOf(r.evaluation)))
                   .Text();
        any = true;
    };
    RepeatedRunsSummary summary;
    try {
        summary = StreamRepeated(session.Model(), repeat, callbacks, session.Pool(), write);
    } catch (...) {
        // If no run was written, stdout stays empty. The bare rethrow keeps the exception's type,
        // on which the exit code depends.
        if (any) out << '\n';
        throw;
    }
    // With no run written the opening is still due, so the whole line becomes
    // {"runs":[],"summary":{..}}.
    out << (any ? "]," : "{\"runs\":[],") << "\"summary\":"
        << JsonObject()
               .Field("runs", JsonInteger(summary.runs))
               .Field("met_rule", JsonInteger(summary.metRule))
               .Field("median_recognitions", JsonMedian(summary.medianRecognitions))
               .Text()
        << "}\n";
}

void RunAuto(Session& session, const CliOptions& options, std::ostream& out) {
    AnnModel& model = session.Model();
    if (model.ClassCount == 0) throw InputRejected("automatic learning needs at least one class");
    // Repeated runs leave before the session's own weights are drawn again: each run gets its
    // start from SeededStart. This path has no progress line and saves no network.
    if (options.repeat) {
        // The fields are read once, in the order a single run reads them.
        session.InitInterval();
        return RunAutoRepeated(session, options, session.AutoOptions(), out);
    }
    // Weights are drawn again by default, even over those that --ann has just loaded; going on
    // from a saved network takes --no-init.
    if (options.initialize) InitializeWeights(model, session.Random(), session.InitInterval());

    const AutoLearningOptions run = session.AutoOptions();

    ProgressLine progress;
    std::int64_t learnings = 0;
    AutoLearningCallbacks callbacks;
    // Steps count from 1, so at the start of step n the progress line shows n - 1 finished
    // recognitions. Returning true asks for a stop, but the step under way still completes: with
    // --max-steps 3 the answer is false for steps 1 and 2 and true for step 3, and three steps are
    // counted.
    callbacks.beforeStep = [&](std::int64_t step) {
        progress.Update(step - 1, learnings);
        return options.maxSteps && step >= *options.maxSteps;
    };
    // This count feeds only the progress line; the figure printed at the end is the one in the
    // result.
    callbacks.continuity = [&] {
        ++learnings;  // read once at the start of every learning step
        return session.ContinuityOption();
    };
    const AutoLearningResult result = RunAutoLearning(model, run, callbacks, session.Pool());
    // The progress line is ended before the evaluation and the output, so that neither a result
    // nor an error message lands on it in a terminal.
    progress.Finish();
    const EvaluationTexts evaluation = session.EvaluateTexts();
    session.SaveIfAsked();
    out << JsonObject()
               .Field("learnings", JsonInteger(result.learnings))
               .Field("recognitions", JsonInteger(result.recognitions))
               .Field("stopped", JsonBool(result.stopped))
               .Field("evaluation", EvaluationJson(evaluation))
               .Text()
        << '\n';
}

void RunGrey(const CliOptions& options, std::ostream& out) {
    const RgbImage image = ReadImageFile(options.greyFile, kGreyMaxSide);
    // An image over the limit, for instance one 4097 pixels wide, comes back without pixels
    // instead of as an exception, so it has to be turned into an error here, before ToGrey needs
    // the pixels.
    if (!image.decoded()) throw InputRejected("image too big");
    const std::vector<std::uint8_t> grey = ToGrey(image);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(grey.size() * 2);
    for (const std::uint8_t g : grey) {
        // High digit first, and always two digits: 200 gives "c8" and 5 gives "05". Pixel i
        // therefore starts at character 2 * i, which a reader needs to cut the string up again.
        hex += kHex[g >> 4];
        hex += kHex[g & 0xF];
    }
    out << JsonObject()
               .Field("width", JsonInteger(image.width))
               .Field("height", JsonInteger(image.height))
               .Field("grey", JsonString(hex))
               .Text()
        << '\n';
}

void RunOn(Session& session, const CliOptions& options, std::ostream& out) {
    switch (options.command) {
        case Command::Recognize:
            return RunRecognize(session, options, out);
        case Command::Learn:
            return RunLearn(session, options, out);
        case Command::Evaluate:
            return RunEvaluate(session, out);
        case Command::Auto:
            return RunAuto(session, options, out);
        case Command::Analyse:
            return RunAnalyse(session, out);
        case Command::Report:
            return RunReport(session, options, out);
        case Command::Crossval:
            return RunCrossval(session, options, out);
        // RunCommand has already dealt with grey and sweep, so what arrives here is Help, which is
        // also the value of CliOptions when no command was set.
        default:
            throw UsageError("no command given (see formes-cli --help)");
    }
}

// The command's one-line object with "left_out":[{"class":name,"examples":n},..]
// as its last field.
std::string WithLeftOut(const std::string& object, const Session::LeftOut& dataset) {
    // The names and the counts are parallel lists: position k is the same class in both.
    std::vector<std::string> leftOut;
    for (std::size_t k = 0; k < dataset.examples.size(); ++k) {
        leftOut.push_back(JsonObject()
                              .Field("class", JsonString(dataset.classes[k]))
                              .Field("examples", JsonInteger(dataset.examples[k]))
                              .Text());
    }
    // The last brace closes the outer object, since only the line's end follows it. The new field
    // goes in just before it and the rest is kept: {"winner":0} and its newline become
    // {"winner":0,"left_out":[..]} and the newline. The leading comma relies on the object having
    // at least one field already.
    const std::size_t close = object.rfind('}');
    if (close == std::string::npos) return object;
    return object.substr(0, close) + ",\"left_out\":" + JsonArray(leftOut) + object.substr(close);
}

}  // namespace

void RunCommand(const CliOptions& options, std::ostream& out) {
    if (options.command == Command::Grey) return RunGrey(options, out);
    if (options.command == Command::Sweep) return RunSweep(options, out);
    if (options.command == Command::Report && options.sweepFile)
        return RunSweepReport(options, out);
    // Refused before the session is built, so a wrong pair of output names costs no loading or
    // learning.
    if (options.command == Command::Report) RefuseOneFileForBoth(options);
    // The report prints the line that writes it again, and the folds draw their start
    // from the session's seed: both make the clock's seed explicit.
    const bool seeds = options.command == Command::Report || options.command == Command::Crossval;
    // The session and the handlers must both get this copy. CrossValidate reads options.seed
    // itself and falls back to 1, so with the caller's options its folds could start from another
    // seed than the session's.
    const CliOptions seeded = seeds ? WithExplicitSeed(options) : options;
    Session session(seeded);
    if (!session.DatasetLeftOut()) return RunOn(session, seeded, out);
    // Every command's object says what the data set left out.
    std::ostringstream result;
    // The field goes in ahead of the closing brace, so the handler's whole text is needed before
    // anything is passed on.
    RunOn(session, seeded, result);
    out << WithLeftOut(result.str(), *session.DatasetLeftOut());
}

}  // namespace formes::cli
