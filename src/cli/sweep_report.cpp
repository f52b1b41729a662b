/*
 * Turns the lines of a sweep into one HTML page with the command that repeats the sweep, a chart
 * for each setting that varies and a table of the points. RunSweepReport checks the options and
 * reads the file, ReadSweep sorts the lines into points and runs, and SweepReportHtml builds the
 * page from that in memory. The sweep's options are not in the lines, so the command is worked out
 * from the settings, seeds and folds seen. The table shows the figures of the summary lines as
 * they stand, while the charts compute theirs from the runs.
 */
#include "sweep_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "analysis_commands.h"
#include "json_output.h"
#include "session.h"
#include "sweep_grid.h"
#include "sweep_lines.h"

namespace formes::cli {
namespace {

// One run's line. The point is an index into Sweep::points, and the two shape counts stay 0 when
// the run has no fold.
struct Run {
    std::int64_t point = 0;
    std::uint32_t seed = 0;
    std::optional<std::int64_t> fold;
    std::optional<double> rate;
    std::int64_t trainShapes = 0;
    std::int64_t testShapes = 0;
};

// The strings stay empty when the input has no summary line for the point. The two optional
// numbers are empty both in that case and when the summary says null.
struct Point {
    SweepPoint settings;
    std::string runs, metRule, mean, sd, min, max, median;  // the summary's figures as written
    std::optional<double> meanRate, sdRate;
};

struct Sweep {
    std::vector<Point> points;
    std::vector<Run> runs;
};

// Accepts null as "no number", which IntegerValue does not. An empty text is an error, so callers
// must deal with an absent figure first.
std::optional<double> NumberOf(std::string_view json) {
    if (json == "null") return std::nullopt;
    double value = 0;
    const auto [ptr, error] = std::from_chars(json.data(), json.data() + json.size(), value);
    if (error != std::errc() || ptr != json.data() + json.size())
        throw InputRejected("not a sweep's line: a number is \"" + std::string(json) + "\"");
    return value;
}

// The reverse of PointJson: strings are decoded, null becomes "none" and a bare number keeps its
// digits. Run and summary lines of one point thus give equal settings and meet under the same map
// key.
SweepPoint SettingsOf(std::string_view json) {
    const std::vector<RawField> fields = ObjectFields(json);
    SweepPoint point;
    for (std::size_t k = 0; k < kSweepSettings; ++k) {
        const std::string_view value = FieldOf(fields, kSweepSettingNames[k]);
        point[k] = value.empty() || value.front() != '"'
                       ? (value == "null" ? "none" : std::string(value))
                       : StringValue(value);
    }
    return point;
}

// Points are numbered by first appearance, whether a run or a summary line names them first. The
// map serves only for lookup; the vector keeps the order of the lines, which VaryingSettings
// needs.
Sweep ReadSweep(const std::string& text) {
    Sweep sweep;
    std::map<SweepPoint, std::int64_t> pointIndex;
    std::istringstream in(text);
    std::string line;
    for (std::int64_t number = 1; std::getline(in, line); ++number) {
        // Blank lines are skipped but still counted, so an error message gives the line's true
        // position in the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            const std::vector<RawField> fields = ObjectFields(line);
            const SweepPoint settings = SettingsOf(FieldOf(fields, "point"));
            // Only the key tells the two kinds of line apart: a line with a "runs" field is read
            // as a summary and any other as a run.
            const bool summary = std::any_of(fields.begin(), fields.end(),
                                             [](const RawField& f) { return f.key == "runs"; });
            // For settings already seen, emplace changes nothing and gives back the existing
            // index; otherwise the current size is the index the new point is about to get.
            auto [it, fresh] = pointIndex.emplace(settings, std::int64_t(sweep.points.size()));
            if (fresh) sweep.points.push_back(Point{settings, {}, {}, {}, {}, {}, {}, {}, {}, {}});
            if (summary) {
                Point& p = sweep.points[std::size_t(it->second)];
                const std::vector<RawField> rate = ObjectFields(FieldOf(fields, "rate"));
                // These assignments copy the text. The fields are views into line, which the next
                // getline overwrites.
                p.runs = FieldOf(fields, "runs");
                p.metRule = FieldOf(fields, "met_rule");
                p.mean = FieldOf(rate, "mean");
                p.sd = FieldOf(rate, "sd");
                p.min = FieldOf(rate, "min");
                p.max = FieldOf(rate, "max");
                p.median = FieldOf(fields, "median_recognitions");
                p.meanRate = NumberOf(p.mean);
                p.sdRate = NumberOf(p.sd);
                continue;
            }
            Run run;
            run.point = it->second;
            run.seed = std::uint32_t(IntegerValue(FieldOf(fields, "seed")));
            const std::string_view fold = FieldOf(fields, "fold");
            if (fold != "null") {
                // The evaluation is read only for a run with a fold, so a run without one does not
                // need the field.
                run.fold = IntegerValue(fold);
                const std::vector<RawField> evaluation =
                    ObjectFields(FieldOf(fields, "evaluation"));
                run.trainShapes = IntegerValue(FieldOf(evaluation, "train_shapes"));
                run.testShapes = IntegerValue(FieldOf(evaluation, "test_shapes"));
            }
            run.rate = NumberOf(FieldOf(fields, "rate"));
            sweep.runs.push_back(run);
        } catch (const InputRejected& error) {
            // Puts the line's number in front, since the readers below know only the piece of text
            // they were given.
            throw InputRejected("line " + std::to_string(number) + ": " + error.what());
        }
    }
    // Guarantees at least one run, and with it at least one point; SweepCommand takes the front of
    // both lists without looking.
    if (sweep.runs.empty()) throw InputRejected("no run's line in the sweep");
    return sweep;
}

// Quotes are replaced too because the result also goes into attributes in double quotes. Bytes of
// multi-byte UTF-8 characters match none of the cases and pass through.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The result keeps its decimal point, as the SVG coordinates need; Percent swaps it for a comma
// afterwards. A text too long for the buffer would be cut, not overrun it.
std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A rate as a French reader writes a percentage.
std::string Percent(const std::optional<double>& rate) {
    if (!rate) return "&ndash;";
    // A rate is a fraction from which a percentage is made: 0.8567 becomes 85.7 and then
    // "85,7&nbsp;%". The result is already HTML, so it must not go through Escaped.
    std::string text = Fixed(*rate * 100, 1);
    std::replace(text.begin(), text.end(), '.', ',');
    return text + "&nbsp;%";
}

// The values a setting takes, in the order of the points.
std::vector<std::string> ValuesOf(const Sweep& sweep, std::size_t setting) {
    std::vector<std::string> values;
    for (const Point& p : sweep.points)
        if (std::find(values.begin(), values.end(), p.settings[setting]) == values.end())
            values.push_back(p.settings[setting]);
    return values;
}

// The settings that vary, slowest first: a setting that changes between two
// consecutive points more often varies faster.
std::vector<std::size_t> VaryingSettings(const Sweep& sweep) {
    // Pairs of change count and setting. With 2 orders and 3 thresholds, thresholds fastest, the
    // six points change threshold 5 times and order once, so order comes first. This is the order
    // the --grid options need, their last axis being the fastest.
    std::vector<std::pair<std::int64_t, std::size_t>> changes;
    for (std::size_t k = 0; k < kSweepSettings; ++k) {
        // A setting with a single value is fixed and gets neither an axis nor a chart.
        if (ValuesOf(sweep, k).size() < 2) continue;
        std::int64_t count = 0;
        for (std::size_t p = 1; p < sweep.points.size(); ++p)
            count += sweep.points[p].settings[k] != sweep.points[p - 1].settings[k];
        changes.emplace_back(count, k);
    }
    // Pairs compare by count and then by setting, so equal counts fall back on the order of the
    // settings.
    std::stable_sort(changes.begin(), changes.end());
    std::vector<std::size_t> settings;
    for (const auto& [count, k] : changes) settings.push_back(k);
    return settings;
}

// Plain words are left bare for reading. Others go in single quotes, where a quote is written by
// closing, escaping and reopening: it's becomes 'it'\''s'. An empty text becomes a pair of quotes,
// since it would otherwise vanish from the command.
std::string ShellWordOf(const std::string& text) {
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789-_.,=/:") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command of the same sweep, the inputs left to the reader (the lines do not
// name them).
std::string SweepCommand(const Sweep& sweep) {
    // The literal is split because a hex escape takes in as many hex digits as follow: joined up,
    // the E of "ES" would be read as part of \x89.
    std::string line =
        "formes-cli sweep ENTR\xC3\x89"
        "ES";
    const std::vector<std::size_t> varying = VaryingSettings(sweep);
    // For a setting that does not vary, any point has the right value, so the first one will do.
    const SweepPoint& first = sweep.points.front().settings;
    for (std::size_t k = 0; k < kSweepSettings; ++k) {
        if (std::find(varying.begin(), varying.end(), k) != varying.end()) continue;
        const std::string& value = first[k];
        const SweepSetting setting = SweepSetting(k);
        // Some settings are expressed by absence: include-shapes is a flag without a value, and
        // "off" and "none" are written by leaving the option out, which is why the next branch is
        // empty.
        if (setting == SweepSetting::IncludeShapes) {
            if (value == "yes") line += " --include-shapes";
        } else if ((setting == SweepSetting::Continuity && value == "off") ||
                   (setting == SweepSetting::MaxSteps && value == "none")) {
        } else {
            line += std::string(" --") + kSweepSettingNames[k] + " " + ShellWordOf(value);
        }
    }
    // Each varying setting becomes one axis, its values in the order first seen. Commas and equals
    // signs count as plain characters in ShellWordOf, so order=sequential,restart stays unquoted.
    for (const std::size_t k : varying) {
        std::string values;
        for (const std::string& v : ValuesOf(sweep, k)) values += (values.empty() ? "" : ",") + v;
        line += std::string(" --grid ") +
                ShellWordOf(std::string(kSweepSettingNames[k]) + "=" + values);
    }
    // The seeds are given as the range from the lowest to the highest one seen. A single seed is
    // written alone, without dots.
    std::uint32_t low = sweep.runs.front().seed, high = low;
    std::int64_t folds = 0;
    for (const Run& run : sweep.runs) {
        low = std::min(low, run.seed);
        high = std::max(high, run.seed);
        // Folds count from 0, so the highest one seen plus one is their number: a highest fold of
        // 4 means --folds 5.
        if (run.fold) folds = std::max(folds, *run.fold + 1);
    }
    line += " --seeds " + std::to_string(low) + (high > low ? ".." + std::to_string(high) : "");
    const Run& one = sweep.runs.front();
    // More than one fold means cross-validation, while fold 0 alone points to a single held-out
    // share. With 24 test and 96 training shapes that share is 24 / 120, written 0.20. The test on
    // the sum keeps the division away from zero.
    if (folds > 1) {
        line += " --folds " + std::to_string(folds);
    } else if (folds == 1 && one.trainShapes + one.testShapes > 0) {
        // The share itself is not in the lines: the held-out part it gave.
        line += " --test-share " +
                Fixed(double(one.testShapes) / double(one.trainShapes + one.testShapes), 2);
    }
    return line;
}

// The chart's size and margins in SVG units. They leave a plot area of 560 by 230, which the
// column width and Y are derived from.
constexpr int kWidth = 640;
constexpr int kHeight = 300;
constexpr int kLeft = 60;
constexpr int kRight = 20;
constexpr int kTop = 20;
constexpr int kBottom = 50;

// SVG counts y downwards, hence 1 - rate: a rate of 1 lies at 20, 0.5 at 135 and 0 at 250.
double Y(double rate) { return kTop + (1 - rate) * (kHeight - kTop - kBottom); }

// The rate against one setting's values: a column per value, one dot per run (spread
// sideways by its place among the value's runs), the mean as a bar and mean ± sd as a
// line.
std::string RateChart(const Sweep& sweep, std::size_t setting) {
    const std::vector<std::string> values = ValuesOf(sweep, setting);
    // Splits the plot's width evenly, so four values get 140 each and the second is centred at 60
    // + 140 * 1.5 = 270. The list must not be empty; the caller passes only settings with at least
    // two values.
    const double column = double(kWidth - kLeft - kRight) / double(values.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                      "\" data-setting=\"" + kSweepSettingNames[setting] + "\">\n";
    // Five guide lines, at 0, 25, 50, 75 and 100 %.
    for (int tick = 0; tick <= 4; ++tick) {
        const double y = Y(tick / 4.0);
        svg += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
               std::to_string(kWidth - kRight) + "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" +
               Fixed(y, 1) + "\" class=\"grid\"/>";
        svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Fixed(y + 4, 1) +
               "\" class=\"axis\" text-anchor=\"end\">" + std::to_string(tick * 25) + " %</text>\n";
    }
    for (std::size_t v = 0; v < values.size(); ++v) {
        const double centre = kLeft + column * (double(v) + 0.5);
        std::vector<double> rates;
        // Gathers the runs of all points that share this value, whatever their other settings, so
        // the mean below is taken over the other axes too. Runs without a rate are neither drawn
        // nor counted.
        for (const Run& run : sweep.runs)
            if (sweep.points[std::size_t(run.point)].settings[setting] == values[v] && run.rate)
                rates.push_back(*run.rate);
        svg += "<g class=\"value\" data-value=\"" + Escaped(values[v]) + "\" data-runs=\"" +
               std::to_string(rates.size()) + "\">";
        // At most 35 % of the column to each side, so that neighbouring columns stay apart, and no
        // more than 60 when there are few values: a column of 140 gives 49, one of 280 gives 60.
        const double spread = std::min(column * 0.35, 60.0);
        for (std::size_t i = 0; i < rates.size(); ++i) {
            // Maps the run's place to -1..1, so three runs with a spread of 49 sit at -49, 0 and
            // 49. A single run is centred separately, as its formula would divide zero by zero.
            const double offset =
                rates.size() == 1 ? 0 : spread * (double(i) / double(rates.size() - 1) * 2 - 1);
            svg += "<circle cx=\"" + Fixed(centre + offset, 1) + "\" cy=\"" +
                   Fixed(Y(rates[i]), 1) + "\" r=\"3\" class=\"run\"/>";
        }
        // A value whose runs have no rate keeps its column and label but gets no mean, which would
        // otherwise divide by zero.
        if (!rates.empty()) {
            double sum = 0;
            for (const double r : rates) sum += r;
            const double mean = sum / double(rates.size());
            double squares = 0;
            for (const double r : rates) squares += (r - mean) * (r - mean);
            // Divides by the number of runs, not by one less, so a single run gives 0 and not an
            // undefined value.
            const double sd = std::sqrt(squares / double(rates.size()));
            // The ends are held within 0..1 to stay inside the plot. Rates 1, 1 and 0.4 have mean
            // 0.8 and deviation 0.28, so the upper end would otherwise lie at 1.08.
            svg += "<line x1=\"" + Fixed(centre, 1) + "\" x2=\"" + Fixed(centre, 1) + "\" y1=\"" +
                   Fixed(Y(std::min(1.0, mean + sd)), 1) + "\" y2=\"" +
                   Fixed(Y(std::max(0.0, mean - sd)), 1) + "\" class=\"sd\"/>";
            // The bar reaches 8 units beyond the outermost dots on each side, so it stays visible
            // behind or between them. Its attribute holds the mean without the rounding of the
            // drawing.
            svg += "<line x1=\"" + Fixed(centre - spread - 8, 1) + "\" x2=\"" +
                   Fixed(centre + spread + 8, 1) + "\" y1=\"" + Fixed(Y(mean), 1) + "\" y2=\"" +
                   Fixed(Y(mean), 1) + "\" class=\"mean\" data-mean=\"" + JsonDouble(mean) + "\"/>";
        }
        svg += "<text x=\"" + Fixed(centre, 1) + "\" y=\"" +
               std::to_string(kHeight - kBottom + 20) +
               "\" class=\"axis\" text-anchor=\"middle\">" + Escaped(values[v]) + "</text></g>\n";
    }
    svg += "<text x=\"" + std::to_string((kWidth + kLeft) / 2) + "\" y=\"" +
           std::to_string(kHeight - 8) + "\" class=\"title\" text-anchor=\"middle\">" +
           kSweepSettingNames[setting] + "</text>\n</svg>\n";
    return svg;
}

// The class names must match those written by RateChart and SweepReportHtml; an element whose
// class is missing here falls back on the browser's defaults.
constexpr const char* kStyle =
    R"(body { font-family: "DejaVu Sans", sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
pre { background: #f4f4f4; padding: 0.6em; white-space: pre-wrap; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: right; }
th { background: #eee; } td.text { text-align: left; }
svg { background: #fff; border: 1px solid #ddd; }
svg .grid { stroke: #e4e4e4; } svg .axis { font-size: 12px; fill: #444; }
svg .title { font-size: 13px; fill: #222; }
svg .run { fill: #2a6fb0; fill-opacity: 0.55; }
svg .mean { stroke: #c0392b; stroke-width: 3; } svg .sd { stroke: #c0392b; stroke-width: 1.5; }
.legend { font-size: 0.85em; color: #555; }
)";

}  // namespace

// Builds the whole page as a string and touches no file. Bad lines throw from ReadSweep before any
// HTML is made.
std::string SweepReportHtml(const std::string& lines) {
    const Sweep sweep = ReadSweep(lines);
    const std::vector<std::size_t> varying = VaryingSettings(sweep);
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>formes &ndash; balayage de r&eacute;glages</title>\n<style>\n";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Balayage de r&eacute;glages</h1>\n";
    html += "<p id=\"counts\">" + std::to_string(sweep.runs.size()) + " apprentissages, " +
            std::to_string(sweep.points.size()) + " points.</p>\n";
    html +=
        "<h2>Commande</h2>\n<p>Ce balayage est refait par (ENTR&Eacute;ES : les m&ecirc;mes "
        "images ou le m&ecirc;me jeu de donn&eacute;es) :</p>\n";
    // The command is escaped after its shell quoting, so that the browser shows exactly the
    // characters to type.
    html += "<pre id=\"command\">" + Escaped(SweepCommand(sweep)) + "</pre>\n";
    // One chart per varying setting, slowest first as in the command. When nothing varies there
    // are no charts, and the legend is left out as well.
    for (const std::size_t k : varying) {
        html += "<h2>Taux selon " + std::string(kSweepSettingNames[k]) + "</h2>\n";
        html += RateChart(sweep, k);
    }
    if (!varying.empty())
        html +=
            "<p class=\"legend\">Un point par apprentissage ; trait horizontal : la moyenne ; "
            "trait vertical : moyenne &plusmn; &eacute;cart type.</p>\n";
    html += "<h2>Points</h2>\n<table id=\"points\">\n<tr>";
    for (std::size_t k = 0; k < kSweepSettings; ++k)
        html += std::string("<th>") + kSweepSettingNames[k] + "</th>";
    html +=
        "<th>runs</th><th>met_rule</th><th>moyenne</th><th>&eacute;cart type</th>"
        "<th>min</th><th>max</th><th>reconnaissances (m&eacute;diane)</th></tr>\n";
    // One row per point in the order of the lines. Each rate cell shows a rounded percentage and
    // carries the figure as written in its data-rate attribute.
    for (const Point& p : sweep.points) {
        html += "<tr>";
        for (std::size_t k = 0; k < kSweepSettings; ++k)
            html += "<td class=\"text\">" + Escaped(p.settings[k]) + "</td>";
        // The minimum and maximum are parsed only here. A point without a summary has empty texts,
        // which NumberOf would refuse, so they are passed as null and shown as a dash.
        html += "<td>" + p.runs + "</td><td>" + p.metRule + "</td><td data-rate=\"" + p.mean +
                "\">" + Percent(p.meanRate) + "</td><td data-rate=\"" + p.sd + "\">" +
                Percent(p.sdRate) + "</td><td data-rate=\"" + p.min + "\">" +
                Percent(NumberOf(p.min.empty() ? "null" : p.min)) + "</td><td data-rate=\"" +
                p.max + "\">" + Percent(NumberOf(p.max.empty() ? "null" : p.max)) + "</td><td>" +
                p.median + "</td></tr>\n";
    }
    html += "</table>\n</body>\n</html>\n";
    return html;
}

// Needs options.sweepFile to be set, since it is dereferenced without a test. Conflicts between
// options are refused before the file is opened.
void RunSweepReport(const CliOptions& options, std::ostream& out) {
    if (!options.htmlFile || options.csvFile)
        throw UsageError("report --sweep FILE goes with --html PAGE alone");
    if (!options.files.empty() || !options.classFolders.empty() || !options.shapeFolders.empty() ||
        options.HasDataset() || options.annFile)
        throw UsageError("report --sweep FILE reads the sweep's lines alone: no inputs");
    // Binary mode hands over the bytes unchanged. Carriage returns left at the ends of lines do no
    // harm, as the line reader skips them as space.
    std::ifstream in(*options.sweepFile, std::ios::binary);
    if (!in) throw InputRejected("cannot read " + *options.sweepFile);
    std::ostringstream text;
    text << in.rdbuf();
    // The page is complete before WriteReportFile is called, so a malformed line throws without
    // that call being made. The line naming the page is printed only once the writing has
    // returned.
    WriteReportFile(*options.htmlFile, SweepReportHtml(text.str()));
    out << JsonObject().Field("html", JsonString(*options.htmlFile)).Text() << '\n';
}

}  // namespace formes::cli
