/*
 * Turns the sweep options of the command line into a grid of runs, and works out from a run's
 * number which settings, seed and fold it stands for. ParseSweepGrid checks the text of the
 * settings and seeds first, so the later lookups convert it without testing it again. A point
 * stays text from the command line to the output, and FieldsAt and MaxStepsAt turn that text into
 * typed settings. No list of runs is kept: Point and Place compute their answer from an index, so
 * the same grid and index give the same run wherever they are worked out.
 */
#include "sweep_grid.h"

#include <charconv>
#include <exception>

#include "grid_figures.h"
#include "json_output.h"
#include "numbers.h"

namespace formes::cli {

// The order must match SweepSetting: ParseAxis casts an index in this table to the enum, and
// PointJson uses one index for both the name and the value.
const std::array<const char*, kSweepSettings> kSweepSettingNames = {
    "init-interval", "continuity", "order", "stop", "threshold", "include-shapes", "max-steps"};

namespace {

std::size_t At(SweepSetting setting) { return std::size_t(setting); }

// Keeps empty parts, so "a,,b" gives three and an empty text gives one empty part. The result
// therefore holds at least one part, which means that an axis is never without a value.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The whole text must be a number of at least 1: "12x" leaves ptr short of the end, and a number
// too large for 64 bits sets the error. "none" also gives nothing, which MaxStepsAt relies on.
std::optional<std::int64_t> ReadSteps(const std::string& text) {
    std::int64_t steps = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, steps);
    if (text.empty() || error != std::errc() || ptr != end || steps < 1) return std::nullopt;
    return steps;
}

// Only whether the parse throws matters. The parsed number is dropped because a point keeps the
// text as written.
bool ReadsAsNumber(const std::string& text) {
    try {
        ParseFieldNumber(text, ".");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Why the value cannot be the setting's, or nothing.
std::optional<std::string> ValueProblem(SweepSetting setting, const std::string& value) {
    switch (setting) {
        case SweepSetting::InitInterval:
        case SweepSetting::Threshold:
            if (!ReadsAsNumber(value)) return "is not a number";
            return std::nullopt;
        case SweepSetting::Continuity:
            if (value != "off" && !ReadsAsNumber(value)) return "is neither off nor a number";
            return std::nullopt;
        case SweepSetting::Order:
            if (value != "sequential" && value != "restart") return "is not sequential or restart";
            return std::nullopt;
        case SweepSetting::Stop:
            if (value != "correct" && value != "margin") return "is not correct or margin";
            return std::nullopt;
        case SweepSetting::IncludeShapes:
            if (value != "yes" && value != "no") return "is not yes or no";
            return std::nullopt;
        case SweepSetting::MaxSteps:
            if (value != "none" && !ReadSteps(value)) return "is neither none nor a count >= 1";
            return std::nullopt;
    }
    // Reached only if the enum holds a value outside its named ones, since each case above
    // returns.
    return std::nullopt;
}

// Writes the typed options back in the words that ValueProblem accepts and FieldsAt reads; a word
// changed here must change in those two as well.
SweepPoint BasePoint(const CliOptions& options) {
    SweepPoint point;
    point[At(SweepSetting::InitInterval)] = options.initInterval;
    point[At(SweepSetting::Continuity)] =
        options.continuityEnabled ? options.continuityLimit : "off";
    point[At(SweepSetting::Order)] =
        options.order == PresentationOrder::Sequential ? "sequential" : "restart";
    point[At(SweepSetting::Stop)] = options.stopRule == StopRule::Correct ? "correct" : "margin";
    point[At(SweepSetting::Threshold)] = options.threshold;
    point[At(SweepSetting::IncludeShapes)] = options.includeShapes ? "yes" : "no";
    point[At(SweepSetting::MaxSteps)] =
        options.maxSteps ? std::to_string(*options.maxSteps) : "none";
    return point;
}

// Reads one NAME=V1,V2 text. The name ends at the first equals sign, and each value is checked
// here, so a bad one is reported before the grid is built.
SweepAxis ParseAxis(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--grid needs NAME=V1,V2,..., not \"" + text + "\"");
    const std::string name = text.substr(0, equals);
    SweepAxis axis{};
    std::size_t k = 0;
    while (k < kSweepSettings && name != kSweepSettingNames[k]) ++k;
    if (k == kSweepSettings)
        throw UsageError("--grid " + name +
                         ": the settings are init-interval, continuity, order, stop, threshold, "
                         "include-shapes and max-steps");
    axis.setting = SweepSetting(k);
    axis.values = SplitOn(text.substr(equals + 1), ',');
    for (const std::string& value : axis.values) {
        if (const auto problem = ValueProblem(axis.setting, value))
            throw UsageError("--grid " + name + ": \"" + value + "\" " + *problem);
    }
    return axis;
}

// The unsigned 32-bit parse itself enforces the range: a minus sign or 4294967296 is an error. The
// message quotes the whole option, not just the half that failed.
std::uint32_t ReadSeed(const std::string& text, const std::string& whole) {
    std::uint32_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, seed);
    if (text.empty() || error != std::errc() || ptr != end)
        throw UsageError("--seeds needs A..B, two seeds from 0 to 4294967295, not \"" + whole +
                         "\"");
    return seed;
}

}  // namespace

std::int64_t SweepGrid::PointCount() const { return GridPointCount(AxisSizes()); }

// Starts from the base settings and overwrites those that have an axis, so a setting without an
// axis has the same value at every point.
SweepPoint SweepGrid::Point(std::int64_t index) const {
    SweepPoint point = base;
    const std::vector<std::int64_t> values = GridPointValues(AxisSizes(), index);
    for (std::size_t a = 0; a < axes.size(); ++a)
        point[At(axes[a].setting)] = axes[a].values[std::size_t(values[a])];
    return point;
}

std::vector<std::int64_t> SweepGrid::AxisSizes() const {
    std::vector<std::int64_t> sizes;
    for (const SweepAxis& axis : axes) sizes.push_back(std::int64_t(axis.values.size()));
    return sizes;
}

// Peels the index like mixed-radix digits, the fold being the fastest. With seeds 3..5 and 2
// folds, run 9 has fold 9 % 2 = 1 and leaves 4; the seed is 3 + 4 % 3 = 4 and the point 4 / 3 = 1.
SweepPlace SweepGrid::Place(std::int64_t run) const {
    SweepPlace place;
    const std::int64_t folds = FoldCount();
    if (holdOut) place.fold = std::int32_t(run % folds);
    run /= folds;
    place.seed = firstSeed + std::uint32_t(run % SeedCount());
    place.point = run / SeedCount();
    return place;
}

SweepGrid ParseSweepGrid(const CliOptions& options) {
    if (options.seed) throw UsageError("sweep takes its seeds from --seeds A..B, not --seed");
    if (!options.seeds) throw UsageError("sweep needs --seeds A..B (or --seeds A)");
    SweepGrid grid;
    grid.base = BasePoint(options);
    // The base values are checked even where an axis will replace them, so a bad plain option is
    // refused in any case.
    for (std::size_t k = 0; k < kSweepSettings; ++k) {
        if (const auto problem = ValueProblem(SweepSetting(k), grid.base[k]))
            throw UsageError(std::string("--") + kSweepSettingNames[k] + ": \"" + grid.base[k] +
                             "\" " + *problem);
    }
    for (const std::string& text : options.grid) {
        SweepAxis axis = ParseAxis(text);
        // Two axes on one setting would overwrite each other in Point and yield repeated points,
        // so the second is refused.
        for (const SweepAxis& other : grid.axes) {
            if (other.setting == axis.setting)
                throw UsageError(std::string("--grid ") + kSweepSettingNames[At(axis.setting)] +
                                 " is given twice");
        }
        grid.axes.push_back(std::move(axis));
    }
    const std::string& seeds = *options.seeds;
    const std::size_t dots = seeds.find("..");
    // Without dots, substr takes the whole text and the one seed serves as both ends: "5" means
    // 5..5. With "1.." the second half is empty, and ReadSeed refuses it.
    grid.firstSeed = ReadSeed(seeds.substr(0, dots), seeds);
    grid.lastSeed =
        dots == std::string::npos ? grid.firstSeed : ReadSeed(seeds.substr(dots + 2), seeds);
    // Place divides by SeedCount, which would be zero or negative for a reversed range.
    if (grid.lastSeed < grid.firstSeed)
        throw UsageError("--seeds " + seeds + ": the first seed comes before the last");
    if (options.folds || options.testShare) {
        HoldOut holdOut;
        holdOut.folds = options.folds.value_or(0);
        holdOut.testShare = options.testShare;
        grid.holdOut = holdOut;
    }
    // Counted so that no product overflows: each factor is below the cap.
    std::int64_t runs = grid.RunsPerPoint();
    // Each axis has at least one value, so later factors could not bring the product back under
    // the cap. The test is repeated after the loop for a grid without axes.
    for (const SweepAxis& axis : grid.axes) {
        runs *= std::int64_t(axis.values.size());
        if (runs > kMostSweepRuns) break;
    }
    if (runs > kMostSweepRuns)
        throw UsageError("a sweep holds at most " + std::to_string(kMostSweepRuns) + " runs");
    return grid;
}

// Settings are written as strings so that their spelling survives, for instance "0.10"; max-steps
// alone is a bare number or null. SettingsOf in the report reverses this.
std::string PointJson(const SweepPoint& point) {
    JsonObject json;
    for (std::size_t k = 0; k < kSweepSettings; ++k) {
        const bool steps = SweepSetting(k) == SweepSetting::MaxSteps;
        if (steps && point[k] == "none")
            json.Field(kSweepSettingNames[k], "null");
        else if (steps)
            json.Field(kSweepSettingNames[k], point[k]);
        else
            json.Field(kSweepSettingNames[k], JsonString(point[k]));
    }
    return json.Text();
}

// Works on a copy of the base, so fields that no setting covers pass through unchanged.
RunFields FieldsAt(const RunFields& base, const SweepPoint& point) {
    RunFields fields = base;
    fields.initInterval = point[At(SweepSetting::InitInterval)];
    const std::string& continuity = point[At(SweepSetting::Continuity)];
    fields.continuityEnabled = continuity != "off";
    // With "off", the base's limit text stays in place and only the flag says that it is not in
    // use.
    if (fields.continuityEnabled) fields.continuityLimit = continuity;
    fields.order = point[At(SweepSetting::Order)] == "sequential"
                       ? PresentationOrder::Sequential
                       : PresentationOrder::RestartAfterFailure;
    fields.stopRule =
        point[At(SweepSetting::Stop)] == "correct" ? StopRule::Correct : StopRule::Margin;
    fields.threshold = point[At(SweepSetting::Threshold)];
    fields.includeShapes = point[At(SweepSetting::IncludeShapes)] == "yes";
    return fields;
}

std::optional<std::int64_t> MaxStepsAt(const SweepPoint& point) {
    return ReadSteps(point[At(SweepSetting::MaxSteps)]);
}

}  // namespace formes::cli
