/*
 * Runs a grid of automatic learning runs in one of four ways: all of them here, as a plan file
 * with one line per run, as a single run taken from such a plan, or as a merge of the lines those
 * single runs printed. Sweep::RunLine computes a run from its number on a copy of the session's
 * model, so a run does not depend on the ones before it. The plan's and the tasks' lines carry a
 * hash of the arguments and the run count, which RunTask and Merge check before they use a line.
 */
#include "sweep_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "analysis.h"
#include "analysis_json.h"
#include "auto_learning.h"
#include "crossval_command.h"
#include "evaluation.h"
#include "json_output.h"
#include "run_json.h"
#include "seeded_start.h"
#include "session.h"
#include "sweep_grid.h"
#include "sweep_lines.h"
#include "sweep_order.h"

namespace formes::cli {
namespace {

// The options that say how or where a sweep runs, not what it computes: left out
// of the plan's lines.
bool WhereOrHow(const std::string& option) {
    for (const char* name : {"--plan", "--task", "--threads"}) {
        if (option == name) return true;
    }
    return false;
}

// The line without --plan, --task and --threads and their values.
std::vector<std::string> WhatTheSweepComputes(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // For "--task=3" the name is "--task" and differs from the argument, so one item is
        // dropped; for "--task 3" the two are equal and the next item is dropped too. Without an
        // equals sign find gives npos, and substr keeps the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        if (!WhereOrHow(name)) {
            kept.push_back(arg);
        } else if (name == arg) {
            ++i;  // its value follows
        }
    }
    return kept;
}

// Names the sweep a line belongs to: lines of other sweeps are not merged together.
std::string SweepId(const std::vector<std::string>& arguments) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (const std::string& arg : arguments) {
        for (const char c : arg) hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
        // Without a separator the arguments "ab", "c" and "a", "bc" would give the same hash.
        hash = (hash ^ 0xFF) * 1099511628211ull;  // no byte of UTF-8 text: the separator
    }
    // 16 hexadecimal digits, padded with zeros, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The session and what every run of the sweep reads from it.
class Sweep {
  public:
    Sweep(const CliOptions& options, const SweepGrid& grid)
        : options_(options), grid_(grid), session_(options) {
        const AnnModel& model = session_.Model();
        // Comes first because the remainder below divides by the class count.
        if (model.ClassCount == 0) throw InputRejected("a sweep needs at least one class");
        if (grid_.holdOut) {
            // 12 shapes for 4 classes make 3 whole rounds; 13 leave a remainder of 1 and are
            // refused.
            if (model.ShapeCount % model.ClassCount != 0)
                throw InputRejected("cross-validation needs whole rounds of shapes: " +
                                    std::to_string(model.ShapeCount) + " shapes for " +
                                    std::to_string(model.ClassCount) + " classes");
            if (const auto problem = HoldOutProblem(RoundCount(model), *grid_.holdOut))
                throw UsageError(*problem);
        }
    }

    Session& Of() { return session_; }

    // The line of run `run`: the same figures as `auto --seed s` (or that fold of
    // crossval) with the point's settings.
    std::string RunLine(std::int64_t run, WorkerPool& steps) {
        const SweepPlace place = grid_.Place(run);
        const SweepPoint point = grid_.Point(place.point);
        const RunFields fields = FieldsAt(session_.Fields(), point);
        const std::optional<std::int64_t> maxSteps = MaxStepsAt(point);
        const AnnModel& model = session_.Model();
        // The weights are drawn with the point's own init interval, which may differ from the
        // session's.
        const auto prepare = SeededStart(session_, options_, fields.InitInterval());

        JsonObject line;
        line.Field("point", PointJson(point)).Field("seed", JsonInteger(place.seed));
        if (place.fold) {
            FoldRunOptions fold;
            fold.run = fields.AutoOptions(model);
            fold.maxSteps = maxSteps;
            fold.prepare = prepare;
            // Captured by reference: fields lives until RunLine returns, which is after RunFold
            // has finished with the callback.
            fold.continuity = [&fields] { return fields.ContinuityOption(); };
            const FoldResult result =
                RunFold(model, fold, place.seed, *grid_.holdOut, *place.fold, steps);
            return line.Field("fold", JsonInteger(*place.fold))
                .Field("learnings", JsonInteger(result.run.learnings))
                .Field("recognitions", JsonInteger(result.run.recognitions))
                .Field("stopped", JsonBool(result.run.stopped))
                .Field("rate", RateJson(result.test))
                .Field("evaluation", FoldJson(result))
                .Text();
        }
        // Learning changes the weights, so it works on a copy: the session's model is the common
        // start of the runs and must stay as it was built.
        AnnModel copy = model;
        prepare(copy, place.seed);
        AutoLearningCallbacks callbacks;
        // Answers true from step number maxSteps on; without a maximum it is false at each step.
        callbacks.beforeStep = [&](std::int64_t step) { return maxSteps && step >= *maxSteps; };
        callbacks.continuity = [&fields] { return fields.ContinuityOption(); };
        const AutoLearningResult result =
            RunAutoLearning(copy, fields.AutoOptions(copy), callbacks, steps);
        // Evaluated after the learning, with the point's own settings deciding whether the shapes
        // take part.
        const auto figures = Evaluate(copy, fields.ShapesTakePart(copy), steps);
        // The same fields in the same order as a fold's line, with null for the missing fold, so a
        // reader handles both alike.
        return line.Field("fold", "null")
            .Field("learnings", JsonInteger(result.learnings))
            .Field("recognitions", JsonInteger(result.recognitions))
            .Field("stopped", JsonBool(result.stopped))
            .Field("rate", RateJson(RateOf(AnalyseEntries(copy), EntrySet::All)))
            .Field("evaluation", EvaluationJson(Session::TextsOf(figures)))
            .Text();
    }

  private:
    // Both are references, so the options and the grid must outlive the sweep.
    const CliOptions& options_;
    const SweepGrid& grid_;
    Session session_;
};

// Gives the runs' lines in order, then the points' summaries.
class SweepOutput {
  public:
    SweepOutput(const SweepGrid& grid, std::ostream& out) : grid_(grid), out_(out) {}

    void Take(std::int64_t run, std::string_view line) {
        // With 5 runs per point, runs 0 to 4 belong to point 0 and run 5 opens point 1. The lines
        // must come in run order and without gaps, because a line goes to the last summary and at
        // most one summary is opened per line.
        const std::int64_t point = run / grid_.RunsPerPoint();
        if (summaries_.size() <= std::size_t(point)) {
            summaries_.emplace_back(PointJson(grid_.Point(point)));
        }
        summaries_.back().Add(line);
        // Each line as soon as it is known: a reader of the pipe follows the sweep.
        out_ << line << '\n' << std::flush;
    }

    void Finish() {
        for (const PointSummary& summary : summaries_) out_ << summary.Line() << '\n';
    }

  private:
    const SweepGrid& grid_;
    std::ostream& out_;
    std::vector<PointSummary> summaries_;
};

void RunLocally(const CliOptions& options, std::ostream& out) {
    const SweepGrid grid = ParseSweepGrid(options);
    Sweep sweep(options, grid);
    SweepOutput output(grid, out);
    // Take needs the lines in run order, so they are handed over through the second function and
    // not from within RunLine.
    RunTasksInOrder(
        grid.RunCount(), sweep.Of().Pool(),
        [&](std::int64_t run, WorkerPool& steps) { return sweep.RunLine(run, steps); },
        [&](std::int64_t run, std::string&& line) { output.Take(run, line); });
    output.Finish();
}

// The plan: one line per task, each with the whole sweep's line, so that a task
// needs nothing but its line and the files.
void WritePlan(const CliOptions& options, std::ostream& out) {
    const SweepGrid grid = ParseSweepGrid(options);
    Sweep sweep(options, grid);  // the inputs are checked here, not on the cluster
    const std::vector<std::string> computes = WhatTheSweepComputes(options.arguments);
    std::vector<std::string> quoted;
    for (const std::string& arg : computes) quoted.push_back(JsonString(arg));
    const std::string args = JsonArray(quoted);
    // Hashed from the same list that is written as "args", so that RunTask can compute the id
    // again from the line alone.
    const std::string id = JsonString(SweepId(computes));
    const std::string tail = ",\"tasks\":" + std::to_string(grid.RunCount()) +
                             ",\"runs_per_point\":" + std::to_string(grid.RunsPerPoint());
    // Opened only after the grid and the inputs have been accepted, because opening empties a plan
    // that already exists.
    std::ofstream plan(*options.planFile, std::ios::binary | std::ios::trunc);
    if (!plan) throw InputRejected("cannot write the plan " + *options.planFile);
    for (std::int64_t task = 0; task < grid.RunCount(); ++task) {
        const SweepPlace place = grid.Place(task);
        plan << "{\"sweep\":" << id << ",\"task\":" << task << tail
             << ",\"point\":" << PointJson(grid.Point(place.point)) << ",\"seed\":" << place.seed
             << ",\"fold\":" << (place.fold ? std::to_string(*place.fold) : "null")
             << ",\"args\":" << args << "}\n";
    }
    // Writes are buffered, so a full disk may show only when close flushes them. The stream also
    // keeps the state of an earlier failure, so one test afterwards covers the whole loop.
    plan.close();
    if (!plan) throw InputRejected("cannot write the plan " + *options.planFile);
    out << JsonObject()
               .Field("plan", JsonString(*options.planFile))
               .Field("tasks", JsonInteger(grid.RunCount()))
               .Text()
        << '\n';
}

// Line `task` of the plan (from 0). The lines before it are skipped by blocks, not
// read one by one: the last task of a plan of a million starts as fast as the first.
std::string PlanLine(const std::string& path, std::int64_t task) {
    std::ifstream plan(path, std::ios::binary);
    if (!plan) throw InputRejected("cannot read the plan " + path);
    std::vector<char> block(std::size_t(1) << 20);
    std::int64_t newlines = 0;
    std::string line;
    // The last read usually falls short and puts the stream in a failed state, but the gcount
    // bytes it did get are still searched before the loop ends.
    while (plan) {
        plan.read(block.data(), std::streamsize(block.size()));
        const char* at = block.data();
        const char* end = at + plan.gcount();
        while (at < end) {
            const char* next =
                static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
            // Here newlines is the number of the line that at points into. A line that crosses the
            // end of a block is appended in pieces, one from each block.
            if (newlines == task) line.append(at, next ? next : end);
            if (!next) break;
            if (newlines++ == task) return line;
            at = next + 1;
        }
    }
    // A plan of 3 ended lines leaves newlines at 3 and the line empty when task 3 is asked for, so
    // that task is refused below.
    if (newlines == task && !line.empty()) return line;  // the last line, without its end
    throw InputRejected("the plan " + path + " has " + std::to_string(newlines) +
                        " tasks: no task " + std::to_string(task));
}

// Task I of the plan: its run's line, inside the task's place in the sweep.
void RunTask(const CliOptions& options, std::ostream& out) {
    const std::string line = PlanLine(*options.planFile, *options.task);
    const std::vector<RawField> fields = ObjectFields(line);
    std::vector<std::string> args = StringArray(FieldOf(fields, "args"));
    if (IntegerValue(FieldOf(fields, "task")) != *options.task ||
        StringValue(FieldOf(fields, "sweep")) != SweepId(args))
        throw InputRejected("line " + std::to_string(*options.task) + " of " + *options.planFile +
                            " is not that task of its sweep");
    // Added only after the hash was compared, because the thread count is no part of the sweep's
    // identity.
    if (options.threads) args.push_back("--threads=" + std::to_string(*options.threads));
    const CliOptions task = ParseCommandLine(args);
    const SweepGrid grid = ParseSweepGrid(task);
    // The grid is derived again from the arguments. With another run count than the plan's, the
    // task number could stand for a different run.
    if (grid.RunCount() != IntegerValue(FieldOf(fields, "tasks")))
        throw InputRejected("the plan's line does not match its sweep");
    Sweep sweep(task, grid);
    // The only run of this process, so its steps get the session's whole pool.
    const std::string run = sweep.RunLine(*options.task, sweep.Of().Pool());
    // Printed only once whole: a task that fails leaves nothing on stdout.
    out << "{\"sweep\":" << FieldOf(fields, "sweep") << ",\"task\":" << *options.task
        << ",\"tasks\":" << grid.RunCount() << ",\"runs_per_point\":" << grid.RunsPerPoint()
        << ",\"run\":" << run << "}\n";
}

// The tasks' lines from anywhere, in any order, as the local sweep writes them.
void Merge(const CliOptions& options, std::ostream& out) {
    if (options.mergeFiles.empty()) throw UsageError("sweep --merge needs the tasks' files");
    struct Task {
        std::string run;
        std::string file;
    };
    // Keyed by task number, so that the walk at the end is in run order whatever the order of
    // files and lines.
    std::map<std::int64_t, Task> tasks;
    std::optional<std::string> sweepId;
    std::int64_t count = 0;
    std::int64_t runsPerPoint = 0;
    for (const std::string& file : options.mergeFiles) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw InputRejected("cannot read " + file);
        std::string line;
        for (std::int64_t number = 1; std::getline(in, line); ++number) {
            // Blank lines are skipped but still counted, so the number in a message matches the
            // file.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            const std::string where = file + ", line " + std::to_string(number);
            // Every field a task's line must have, read before the line counts.
            std::string id;
            std::string_view run;
            std::int64_t task = 0, of = 0, perPoint = 0;
            try {
                const std::vector<RawField> fields = ObjectFields(line);
                run = FieldOf(fields, "run");
                // A trial on a summary that is thrown away: a run it rejects with InputRejected is
                // reported here with its file and line.
                PointSummary(std::string(FieldOf(ObjectFields(run), "point"))).Add(run);
                id = StringValue(FieldOf(fields, "sweep"));
                task = IntegerValue(FieldOf(fields, "task"));
                of = IntegerValue(FieldOf(fields, "tasks"));
                perPoint = IntegerValue(FieldOf(fields, "runs_per_point"));
            } catch (const InputRejected& error) {
                throw InputRejected(where + ": " + error.what());
            }
            // The first line read sets the sweep and its counts, which the later lines must match.
            if (!sweepId) {
                sweepId = id;
                count = of;
                runsPerPoint = perPoint;
            } else if (*sweepId != id || count != of || runsPerPoint != perPoint) {
                throw InputRejected(where + ": a line of another sweep");
            }
            // perPoint is tested before the remainder, which would otherwise divide by zero. 12
            // tasks with 5 runs per point are refused, since 2 would be left over.
            if (task < 0 || task >= count || perPoint < 1 || count % perPoint != 0)
                throw InputRejected(where + ": task " + std::to_string(task) + " of " +
                                    std::to_string(count) + " tasks");
            // The run is only a view of text that the next getline overwrites, so the map keeps a
            // copy. When the task is already there, emplace leaves the first entry in place, and
            // the message can name both.
            const auto [it, fresh] = tasks.emplace(task, Task{std::string(run), where});
            if (!fresh)
                throw InputRejected("task " + std::to_string(task) + " twice: " + it->second.file +
                                    " and " + where);
        }
    }
    if (!sweepId) throw InputRejected("no task's line in the files");
    // The keys are distinct and lie from 0 to count - 1, so a map of that size has no task
    // missing.
    if (std::int64_t(tasks.size()) != count) {
        std::string missing;
        std::int64_t named = 0;
        // At most 20 numbers are named: with 25 tasks absent the text ends in ", ...", because 25
        // is more than 20.
        for (std::int64_t task = 0; task < count && named < 20; ++task) {
            if (tasks.contains(task)) continue;
            missing += (named++ ? ", " : "") + std::to_string(task);
        }
        const std::int64_t absent = count - std::int64_t(tasks.size());
        throw InputRejected(std::to_string(absent) + " of " + std::to_string(count) +
                            " tasks missing: " + missing + (absent > named ? ", ..." : ""));
    }
    std::vector<PointSummary> summaries;
    // Collected first and printed after the loop, so that an error on the way leaves nothing on
    // stdout.
    std::string lines;
    for (const auto& [task, done] : tasks) {
        // The first run of a point opens its summary. Task 0 is present and divides evenly, so
        // back() has a summary from the first pass on.
        if (task % runsPerPoint == 0) {
            const std::vector<RawField> fields = ObjectFields(done.run);
            summaries.emplace_back(std::string(FieldOf(fields, "point")));
        }
        summaries.back().Add(done.run);
        lines += done.run;
        lines += '\n';
    }
    out << lines;
    for (const PointSummary& summary : summaries) out << summary.Line() << '\n';
}

}  // namespace

void RunSweep(const CliOptions& options, std::ostream& out) {
    if (options.merge) {
        if (options.planFile || options.task) throw UsageError("--merge goes alone");
        return Merge(options, out);
    }
    // Tested before the plan alone, because a task comes with a plan file too: in the other order
    // --task would overwrite the plan it is meant to read.
    if (options.task) {
        if (!options.planFile) throw UsageError("--task I goes with --plan PLAN");
        return RunTask(options, out);
    }
    if (options.planFile) return WritePlan(options, out);
    RunLocally(options, out);
}

}  // namespace formes::cli
