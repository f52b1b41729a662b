// sweep: every run's line is the single command it stands for (auto --seed s, or
// that fold of crossval), in the sweep's order and whatever the thread count; the
// plan's tasks run one by one and merged give the same bytes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

const std::vector<std::string> kInputs = {"--classes", kSamplesClasses, "--shapes", kSamplesShapes};

// getline drops the newlines, and a final newline adds no empty element: "a\nb\n" gives two lines.
// The size checks below can therefore count runs and summaries directly.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Setting {
    std::string name;
    std::vector<std::string> values;
};

// The options of `auto` that give the setting's value.
std::vector<std::string> OptionsFor(const std::string& name, const std::string& value) {
    // The flag takes no value in auto, so "no" is expressed by leaving it out.
    if (name == "include-shapes")
        return value == "yes" ? std::vector<std::string>{"--include-shapes"}
                              : std::vector<std::string>{};
    if (name == "continuity" && value == "off") return {};
    if (name == "max-steps" && value == "none") return {};
    return {"--" + name, value};
}

// Writes the expected point object by hand, in the order of the pairs, because the lines are
// compared as text. max-steps is a bare number or null, the other values are quoted even when
// numeric: threshold 20 and max-steps 80 give {"threshold":"20","max-steps":80}.
std::string PointJson(const std::vector<std::pair<std::string, std::string>>& point) {
    std::string json = "{";
    for (const auto& [name, value] : point) {
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\":";
        json += name == "max-steps" ? (value == "none" ? "null" : value) : "\"" + value + "\"";
    }
    return json + "}";
}

// Fixture for the sweep tests. SingleRunLine rebuilds a run's line from two other commands, auto
// for the learning and analyse for the rate, so the sweep is checked against output it had no part
// in.
class CliSweep : public CliTest {
  protected:
    // The line `auto --seed s` and `analyse` of its network give for one run.
    std::string SingleRunLine(const std::vector<std::pair<std::string, std::string>>& point,
                              std::uint32_t seed) {
        std::vector<std::string> args = Concat({"auto"}, kInputs);
        for (const auto& [name, value] : point) args = Concat(args, OptionsFor(name, value));
        const std::string ann = Path("run.ann");
        const CliRun single =
            RunCli(Concat(args, {"--seed", std::to_string(seed), "--save-ann", ann}));
        EXPECT_EQ(single.exitCode, 0) << single.err;
        const JsonValue analysis = RunOk(Concat(Concat({"analyse"}, kInputs), {"--ann", ann}));
        const JsonValue& all = analysis["rates"]["all"];
        // The rate is copied as the text analyse wrote, not as a parsed number, so that the digits
        // match byte for byte.
        const std::string rate = all.kind == JsonValue::Kind::Null ? "null" : all.text;
        // The 3 covers the opening brace, the closing one and the newline: the 8 characters of
        // {"a":1} with its newline leave the 5 of "a":1.
        std::string fields = single.out.substr(1, single.out.size() - 3);  // no braces, newline
        const std::size_t evaluation = fields.find(",\"evaluation\":");
        // A sweep's line has the rate just before the evaluation. Were that field absent,
        // evaluation would be npos and insert would throw.
        fields.insert(evaluation, ",\"rate\":" + rate);
        return "{\"point\":" + PointJson(point) + ",\"seed\":" + std::to_string(seed) +
               ",\"fold\":null," + fields + "}";
    }
};

// Each setting of auto as an axis of the grid, some with one value; the last
// varying fastest, then the seeds.
TEST_F(CliSweep, EveryRunIsTheSingleRunOfItsSettingsAndSeed) {
    // The sizes 2, 2, 2, 1, 1, 2 and 1 multiply to 16 points. Axes with one value still have to
    // appear in each point.
    const std::vector<Setting> grid = {{"init-interval", {"0.1", "0.3"}},
                                       {"continuity", {"off", "0.3"}},
                                       {"order", {"sequential", "restart"}},
                                       {"stop", {"margin"}},
                                       {"threshold", {"20"}},
                                       {"include-shapes", {"yes", "no"}},
                                       {"max-steps", {"80"}}};
    std::vector<std::string> args = Concat({"sweep"}, kInputs);
    for (const Setting& s : grid) {
        std::string values;
        for (const std::string& v : s.values) values += (values.empty() ? "" : ",") + v;
        args = Concat(args, {"--grid", s.name + "=" + values});
    }
    args = Concat(args, {"--seeds", "4..5"});
    const CliRun sweep = RunCli(Concat(args, {"--threads", "3"}));
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    EXPECT_EQ(sweep.err, "");
    const std::vector<std::string> lines = Lines(sweep.out);
    // 16 points with 2 seeds make 32 run lines, followed by 16 summaries: 48 in all.
    ASSERT_EQ(lines.size(), 16u * 2 + 16);

    std::size_t line = 0;
    for (int p = 0; p < 16; ++p) {
        std::vector<std::pair<std::string, std::string>> point;
        int rest = p;
        std::vector<std::string> chosen(grid.size());
        // Reads p as a number whose digits are the value indexes, the last axis being the lowest
        // digit. For p = 5, max-steps takes index 0 and leaves 5, include-shapes takes 1 (no) and
        // leaves 2, order takes 0 and leaves 1, continuity takes 1 (0.3), and init-interval stays
        // at 0 (0.1).
        for (std::size_t k = grid.size(); k-- > 0;) {
            const auto size = int(grid[k].values.size());
            chosen[k] = grid[k].values[std::size_t(rest % size)];
            rest /= size;
        }
        for (std::size_t k = 0; k < grid.size(); ++k) point.emplace_back(grid[k].name, chosen[k]);
        for (std::uint32_t seed = 4; seed <= 5; ++seed)
            EXPECT_EQ(lines[line++], SingleRunLine(point, seed))
                << "point " << p << " seed " << seed;
    }
    // The summaries, one per point in the same order, over that point's two runs.
    for (int p = 0; p < 16; ++p) {
        const JsonValue summary = ParseJson(lines[32 + std::size_t(p)]);
        const JsonValue first = ParseJson(lines[2 * std::size_t(p)]);
        const JsonValue second = ParseJson(lines[2 * std::size_t(p) + 1]);
        EXPECT_EQ(summary.Keys(), (std::vector<std::string>{"point", "runs", "met_rule", "rate",
                                                            "median_recognitions"}));
        EXPECT_EQ(summary["runs"].Integer(), 2);
        EXPECT_EQ(summary["met_rule"].Integer(),
                  int(!first["stopped"].boolean) + int(!second["stopped"].boolean));
        const double a = first["rate"].Number(), b = second["rate"].Number();
        EXPECT_DOUBLE_EQ(summary["rate"]["mean"].Number(), (a + b) / 2);
        // The deviation divides by the number of runs, not by one less: for two values it is half
        // their distance. Rates 0.4 and 0.8 give a mean of 0.6 and a deviation of 0.2.
        EXPECT_DOUBLE_EQ(summary["rate"]["sd"].Number(), std::abs(a - b) / 2);
        EXPECT_EQ(summary["rate"]["min"].Number(), std::min(a, b));
        EXPECT_EQ(summary["rate"]["max"].Number(), std::max(a, b));
        EXPECT_DOUBLE_EQ(
            summary["median_recognitions"].Number(),
            double(first["recognitions"].Integer() + second["recognitions"].Integer()) / 2);
        // Cuts both lines at the run's "seed" field, so the text compared is the point object,
        // which must be the same in the summary as in its first run.
        EXPECT_EQ(lines[32 + std::size_t(p)].substr(0, lines[2 * std::size_t(p)].find(",\"seed\"")),
                  lines[2 * std::size_t(p)].substr(0, lines[2 * std::size_t(p)].find(",\"seed\"")));
    }
}

// Builds the sweep shared by the fold and plan tests: two stop rules and seeds 3 and 4 under the
// given hold-out options. threshold and max-steps are plain options here, the same for every
// point.
std::vector<std::string> FoldSweep(const std::vector<std::string>& holdOut) {
    return Concat(Concat(Concat({"sweep"}, kInputs),
                         {"--include-shapes", "--grid", "stop=correct,margin", "--threshold", "20",
                          "--max-steps", "150", "--seeds", "3..4"}),
                  holdOut);
}

// With folds, each run is that fold of crossval: its object is the run's
// evaluation, its held-out rate the run's rate; folds vary fastest.
TEST_F(CliSweep, FoldRunsAreTheFoldsOfCrossval) {
    for (const auto& [holdOut, folds] :
         {std::pair{std::vector<std::string>{"--folds", "3"}, 3},
          std::pair{std::vector<std::string>{"--test-share", "0.25"}, 1}}) {
        const CliRun sweep = RunCli(FoldSweep(holdOut));
        ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
        const std::vector<std::string> lines = Lines(sweep.out);
        // 2 rules, 2 seeds and the folds give the runs, then 2 summaries follow: 14 lines for
        // three folds, 6 for one.
        ASSERT_EQ(lines.size(), std::size_t(2 * 2 * folds + 2));
        std::size_t line = 0;
        for (const std::string stop : {"correct", "margin"}) {
            for (std::uint32_t seed = 3; seed <= 4; ++seed) {
                for (int fold = 0; fold < folds; ++fold) {
                    const JsonValue crossval =
                        RunOk(Concat(Concat(Concat({"crossval"}, kInputs),
                                            {"--include-shapes", "--stop", stop, "--threshold",
                                             "20", "--max-steps", "150", "--seed",
                                             std::to_string(seed), "--fold", std::to_string(fold)}),
                                     holdOut));
                    const JsonValue run = ParseJson(lines[line]);
                    const std::string& text = lines[line++];
                    EXPECT_EQ(run["point"]["stop"].text, stop);
                    EXPECT_EQ(run["seed"].Integer(), seed);
                    EXPECT_EQ(run["fold"].Integer(), fold);
                    // --fold limits crossval to the one fold asked for, so its object is the first
                    // in the array whatever the fold's number.
                    const JsonValue& expected = crossval["folds"].items.at(0);
                    EXPECT_EQ(run["learnings"].text, expected["learnings"].text);
                    EXPECT_EQ(run["recognitions"].text, expected["recognitions"].text);
                    EXPECT_EQ(run["rate"].text, expected["test"]["rate"].text);
                    // The fold's object as crossval writes it, byte for byte.
                    const CliRun raw = RunCli(
                        Concat(Concat(Concat({"crossval"}, kInputs),
                                      {"--include-shapes", "--stop", stop, "--threshold", "20",
                                       "--max-steps", "150", "--seed", std::to_string(seed),
                                       "--fold", std::to_string(fold)}),
                               holdOut));
                    // The opening {"folds":[ is 10 characters, so the object starts at 10, and
                    // taking 10 off the position of its end turns that into a length.
                    const std::string object =
                        raw.out.substr(10, raw.out.find("],\"summary\"") - 10);  // {"folds":[
                    // The 14 skips ,"evaluation": itself. Evaluation is the last field, so the
                    // rest of the line is the object and the brace that closes the run.
                    EXPECT_EQ(text.substr(text.find(",\"evaluation\":") + 14), object + "}");
                }
            }
        }
    }
}

TEST_F(CliSweep, SameBytesForEveryThreadCount) {
    // 2 orders by 3 continuities are 6 points; 6 seeds make 36 runs, and 6 summaries bring the
    // output to 42 lines.
    const std::vector<std::string> args =
        Concat(Concat({"sweep"}, kInputs),
               {"--include-shapes", "--grid", "order=sequential,restart", "--grid",
                "continuity=off,0.2,0.4", "--max-steps", "120", "--seeds", "1..6"});
    const CliRun one = RunCli(Concat(args, {"--threads", "1"}));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(Lines(one.out).size(), 6u * 6 + 6);
    for (const std::string threads : {"2", "7", "16"})
        EXPECT_EQ(RunCli(Concat(args, {"--threads", threads})).out, one.out) << threads;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file's content. The stream is a temporary, closed at the end of the statement, so a
// command started next sees the whole text.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The plan's tasks, each run alone and gathered from files in any order, merge into
// the local sweep's output; a duplicate and a missing task are refused by name.
TEST_F(CliSweep, PlanTasksAndMergeGiveTheLocalSweep) {
    // 2 stop rules by 2 intervals are 4 points; with 2 seeds and 2 folds that makes 16 tasks.
    const std::vector<std::string> sweep =
        Concat(FoldSweep({"--folds", "2"}), {"--grid", "init-interval=0.1,0.2"});
    const CliRun local = RunCli(sweep);
    ASSERT_EQ(local.exitCode, 0) << local.err;
    const std::string plan = Path("plan.jsonl");
    const JsonValue planned = RunOk(Concat(sweep, {"--plan", plan, "--threads", "2"}));
    EXPECT_EQ(planned["tasks"].Integer(), 16);
    ASSERT_EQ(Lines(ReadAll(plan)).size(), 16u);

    std::vector<std::string> taskLines;
    for (int task = 0; task < 16; ++task) {
        const CliRun run = RunCli({"sweep", "--plan", plan, "--task", std::to_string(task)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        taskLines.push_back(run.out);
    }
    // Again, on other threads: the same line.
    EXPECT_EQ(RunCli({"sweep", "--plan", plan, "--task", "5", "--threads", "3"}).out, taskLines[5]);
    // Backwards, several to a file, one file with a blank line.
    std::vector<std::string> files;
    // File f takes the tasks from 15 - f down in steps of 4: file 0 holds 15, 11, 7 and 3, file 1
    // holds 14, 10, 6 and 2.
    for (int f = 0; f < 4; ++f) {
        std::string text;
        for (int task = 15 - f; task >= 0; task -= 4) text += taskLines[std::size_t(task)];
        if (f == 2) text += "\n";
        files.push_back(Path("tasks-" + std::to_string(f) + ".jsonl"));
        WriteAll(files.back(), text);
    }
    const CliRun merged = RunCli(Concat({"sweep", "--merge"}, files));
    EXPECT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out, local.out);

    WriteAll(Path("again.jsonl"), taskLines[9]);
    const CliRun duplicate =
        RunCli(Concat(Concat({"sweep", "--merge"}, files), {Path("again.jsonl")}));
    EXPECT_EQ(duplicate.exitCode, 1);
    EXPECT_EQ(duplicate.out, "");
    EXPECT_NE(duplicate.err.find("task 9 twice"), std::string::npos) << duplicate.err;

    // The rewritten file had its tasks in descending order, yet the message must list the missing
    // ones in ascending order.
    WriteAll(files[1], taskLines[14]);  // tasks 10, 6 and 2 gone
    const CliRun missing = RunCli(Concat({"sweep", "--merge"}, files));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("3 of 16 tasks missing: 2, 6, 10"), std::string::npos)
        << missing.err;

    // RunCli opens a given stdout path without creating it, so other.jsonl has to exist before the
    // task of the other plan can write its line there.
    WriteAll(Path("other.jsonl"), RunCli({"sweep", "--classes", kSamplesClasses, "--seeds", "1",
                                          "--plan", Path("other-plan.jsonl")})
                                      .out);
    RunCli({"sweep", "--plan", Path("other-plan.jsonl"), "--task", "0"}, Path("other.jsonl"));
    // The files still lack tasks 2, 6 and 10, but the message must speak of the foreign line.
    const CliRun mixed = RunCli(Concat(Concat({"sweep", "--merge"}, files), {Path("other.jsonl")}));
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_NE(mixed.err.find("another sweep"), std::string::npos) << mixed.err;
}

// A task that cannot run prints nothing and fails with its message; the merge then
// names it as missing.
TEST_F(CliSweep, AFailedTaskPrintsNothingAndIsNamedMissing) {
    // Works on a copy of the classes, because the test deletes the folder between two tasks of one
    // plan.
    std::filesystem::copy(kSamplesClasses, Path("classes"));
    const std::vector<std::string> sweep = {
        "sweep", "--classes", Path("classes"), "--seeds", "1..2", "--max-steps", "50"};
    const std::string plan = Path("plan.jsonl");
    RunOk(Concat(sweep, {"--plan", plan}));
    const CliRun first = RunCli({"sweep", "--plan", plan, "--task", "0"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    WriteAll(Path("task-0.jsonl"), first.out);

    // The plan was written and task 0 run while the folder existed; task 1 now has a valid number
    // but no images to read.
    std::filesystem::remove_all(Path("classes"));
    const CliRun failed = RunCli({"sweep", "--plan", plan, "--task", "1"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err, "");
    // Writes an empty file, since the failed task printed nothing; the merge must accept it as
    // holding no task.
    WriteAll(Path("task-1.jsonl"), failed.out);

    // Numbers run from 0, so 2 is the first beyond the plan. The folder is still gone, yet the
    // error must be about the number.
    const CliRun beyond = RunCli({"sweep", "--plan", plan, "--task", "2"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_EQ(beyond.out, "");
    EXPECT_NE(beyond.err.find("no task 2"), std::string::npos) << beyond.err;

    // The merge is given no plan: that there should be 2 tasks can be learned from task 0's line
    // alone.
    const CliRun merged = RunCli({"sweep", "--merge", Path("task-0.jsonl"), Path("task-1.jsonl")});
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_NE(merged.err.find("1 of 2 tasks missing: 1"), std::string::npos) << merged.err;
}

// Lines cut short or not a task's are refused with the file and line, never half
// merged.
TEST_F(CliSweep, MergeRefusesLinesThatAreNotTasks) {
    const std::string plan = Path("plan.jsonl");
    RunOk({"sweep", "--classes", kSamplesClasses, "--seeds", "1..2", "--max-steps", "20", "--plan",
           plan});
    const std::string task = RunCli({"sweep", "--plan", plan, "--task", "0"}).out;
    ASSERT_FALSE(task.empty());
    const std::string line = task.substr(0, task.size() - 1);
    for (const std::string& bad :
         {line.substr(0, line.size() / 2), std::string("not json"), line + "x",
          std::string("{\"sweep\":\"x\",\"task\":0}"), std::string("{\"run\":\"\\u12\"}"),
          std::string("[") + line + "]", std::string("{\"task\":-1,") + line.substr(1),
          line.substr(0, line.find("\"tasks\":")) + "\"tasks\":1e3," +
              line.substr(line.find("\"runs_per_point\""))}) {
        WriteAll(Path("bad.jsonl"), task + bad + "\n");
        const CliRun merged = RunCli({"sweep", "--merge", Path("bad.jsonl")});
        EXPECT_EQ(merged.exitCode, 1) << bad;
        EXPECT_EQ(merged.out, "") << bad;
        EXPECT_NE(merged.err.find("bad.jsonl, line 2"), std::string::npos) << merged.err;
    }
}

TEST_F(CliSweep, WrongLinesAreUsageErrors) {
    const std::vector<std::string> base = Concat({"sweep"}, kInputs);
    // Pairs wrong options with a part of the message they must cause. In the last case the range
    // 0..4294967295 holds 2^32 seeds, and two orders double that to 2^33 runs, which goes past the
    // limit on their number.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--grid", "order=sequential"}, "--seeds"},
        {{"--seeds", "1..3", "--seed", "2"}, "not --seed"},
        {{"--seeds", "5..3"}, "comes before"},
        {{"--seeds", "1-3"}, "--seeds needs A..B"},
        {{"--seeds", "1", "--grid", "speed=1,2"}, "the settings are"},
        {{"--seeds", "1", "--grid", "order"}, "NAME=V1,V2"},
        {{"--seeds", "1", "--grid", "threshold=5,x"}, "\"x\" is not a number"},
        {{"--seeds", "1", "--grid", "include-shapes=true"}, "yes or no"},
        {{"--seeds", "1", "--grid", "max-steps=0"}, "none nor a count"},
        {{"--seeds", "1", "--grid", "stop=correct", "--grid", "stop=margin"}, "twice"},
        {{"--seeds", "1", "--init-interval", "abc"}, "--init-interval: \"abc\""},
        {{"--seeds", "1", "--folds", "40"}, "fold"},
        {{"--seeds", "0..4294967295", "--grid", "order=sequential,restart"}, "at most"},
    };
    for (const auto& [options, message] : cases) {
        const CliRun run = RunCli(Concat(base, options));
        EXPECT_EQ(run.exitCode, 2) << message << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_EQ(RunCli({"sweep", "--merge"}).exitCode, 2);
    EXPECT_EQ(RunCli({"sweep", "--task", "1"}).exitCode, 2);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The text between `open` (after `from`) and the next `close`.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
    const std::size_t start = text.find(open, from);
    if (start == std::string::npos) return "";
    const std::size_t end = text.find(close, start + open.size());
    // With no close after the opening text, end is npos and the result runs to the end of the
    // text.
    return text.substr(start + open.size(), end - start - open.size());
}

// The page read back: a chart per varying setting with one dot per run under each
// value, the table of points with the summaries' figures, and a command that, given
// the inputs, writes the same sweep again.
TEST_F(CliSweep, ReportPageOfASweep) {
    const std::vector<std::string> inputs = Concat(kInputs, {"--include-shapes"});
    // The grid's 4 points with 3 seeds and 2 folds make 24 runs; stop is named first, so it varies
    // slowest.
    const std::vector<std::string> options = {"--grid",      "stop=correct,margin",
                                              "--grid",      "threshold=5,20",
                                              "--max-steps", "150",
                                              "--seeds",     "1..3",
                                              "--folds",     "2"};
    const CliRun sweep = RunCli(Concat(Concat({"sweep"}, inputs), options));
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    WriteAll(Path("sweep.jsonl"), sweep.out);
    const JsonValue written =
        RunOk({"report", "--sweep", Path("sweep.jsonl"), "--html", Path("page.html")});
    EXPECT_EQ(written["html"].text, Path("page.html"));
    const std::string page = ReadAll(Path("page.html"));
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos) << "self-contained";

    const std::vector<std::string> lines = Lines(sweep.out);
    const std::size_t runs = 4 * 3 * 2;
    ASSERT_EQ(lines.size(), runs + 4);
    // Both varying settings, the slower first, each with every run as a dot.
    EXPECT_EQ(Count(page, "<svg "), 2u);
    // Takes the part of the page from the chart's setting name to its closing svg tag, so the dots
    // of one chart are not counted for the other.
    const std::string stopChart = Between(page, "data-setting=\"stop\"", "</svg>");
    const std::string thresholdChart = Between(page, "data-setting=\"threshold\"", "</svg>");
    EXPECT_LT(page.find("data-setting=\"stop\""), page.find("data-setting=\"threshold\""));
    EXPECT_EQ(Count(stopChart, "<circle"), runs);
    EXPECT_EQ(Count(thresholdChart, "<circle"), runs);
    EXPECT_NE(stopChart.find("data-value=\"correct\" data-runs=\"12\""), std::string::npos);
    EXPECT_NE(thresholdChart.find("data-value=\"20\" data-runs=\"12\""), std::string::npos);
    // The mean drawn for stop=correct is the mean of its runs' rates.
    double sum = 0;
    // stop varies slowest, so the first 12 lines are the runs of stop=correct, over both
    // thresholds.
    for (std::size_t i = 0; i < 12; ++i) sum += ParseJson(lines[i])["rate"].Number();
    const std::string correct = Between(stopChart, "data-value=\"correct\"", "</g>");
    EXPECT_DOUBLE_EQ(std::stod(Between(correct, "data-mean=\"", "\"")), sum / 12);

    // A row per point, its cells the summary line's figures.
    const std::string table = Between(page, "<table id=\"points\">", "</table>");
    EXPECT_EQ(Count(table, "<tr>"), 5u);
    // row stands at the end of the table row last read, at first the heading's, so the next search
    // finds the row of point p.
    std::size_t row = table.find("</tr>");
    for (std::size_t p = 0; p < 4; ++p) {
        const JsonValue summary = ParseJson(lines[runs + p]);
        const std::string cells = Between(table, "<tr>", "</tr>", row);
        row = table.find("</tr>", row + 1);
        EXPECT_NE(cells.find("<td class=\"text\">" + summary["point"]["stop"].text + "</td>"),
                  std::string::npos);
        // The three cells are sought as one string, which also fixes their order and adjacency.
        // The mean must appear with the same digits as in the summary line.
        EXPECT_NE(
            cells.find("<td>" + summary["runs"].text + "</td><td>" + summary["met_rule"].text +
                       "</td><td data-rate=\"" + summary["rate"]["mean"].text + "\">"),
            std::string::npos)
            << cells;
    }

    // The command, with the inputs in place of its placeholder, gives the same bytes.
    std::string command = Between(page, "<pre id=\"command\">", "</pre>");
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) words.push_back(word);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "formes-cli");
    EXPECT_EQ(words[1], "sweep");
    std::vector<std::string> again = {"sweep"};
    for (std::size_t i = 2; i < words.size(); ++i) {
        // rfind from position 0 tests whether the word starts with ENTR. kInputs holds just the
        // two folders, so --include-shapes has to come from the command itself.
        if (words[i].rfind("ENTR", 0) == 0)
            again = Concat(again, kInputs);
        else
            again.push_back(words[i]);
    }
    const CliRun rerun = RunCli(again);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err << " " << command;
    EXPECT_EQ(rerun.out, sweep.out) << command;

    // A file that is not a sweep is rejected input, exit 1; asking for --csv from a sweep is a
    // wrong command line, exit 2.
    const CliRun broken =
        RunCli({"report", "--sweep", Path("page.html"), "--html", Path("x.html")});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(RunCli({"report", "--sweep", Path("sweep.jsonl"), "--csv", Path("x.csv")}).exitCode,
              2);
}

}  // namespace
}  // namespace formes::clitest
