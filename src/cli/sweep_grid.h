#pragma once
// A sweep's runs: every point of the grid of settings x every seed (x every fold),
// the grid's last axis varying fastest, then the seeds, then the folds. A point holds
// every setting of `auto` as its option would be written on the line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "folds.h"
#include "run_fields.h"

namespace formes::cli {

enum class SweepSetting {
    InitInterval,
    Continuity,
    Order,
    Stop,
    Threshold,
    IncludeShapes,
    MaxSteps
};
inline constexpr std::size_t kSweepSettings = 7;

// The option names, in the order of a point's fields.
extern const std::array<const char*, kSweepSettings> kSweepSettingNames;

// Every setting's value as written: "off" for continuity without a limit, "yes" or
// "no" for include-shapes, "none" for max-steps without a cap.
using SweepPoint = std::array<std::string, kSweepSettings>;

struct SweepAxis {
    SweepSetting setting;
    std::vector<std::string> values;
};

// Where a run stands in the sweep.
struct SweepPlace {
    std::int64_t point = 0;
    std::uint32_t seed = 0;
    std::optional<std::int32_t> fold;
};

struct SweepGrid {
    std::vector<SweepAxis> axes;  // in the line's order
    SweepPoint base;              // the settings of the usual options
    std::uint32_t firstSeed = 1;
    std::uint32_t lastSeed = 1;
    std::optional<HoldOut> holdOut;  // --folds or --test-share

    std::int64_t PointCount() const;
    std::int64_t SeedCount() const { return std::int64_t(lastSeed) - firstSeed + 1; }
    std::int64_t FoldCount() const { return holdOut ? holdOut->FoldCount() : 1; }
    std::int64_t RunsPerPoint() const { return SeedCount() * FoldCount(); }
    std::int64_t RunCount() const { return PointCount() * RunsPerPoint(); }

    SweepPoint Point(std::int64_t index) const;
    std::vector<std::int64_t> AxisSizes() const;
    SweepPlace Place(std::int64_t run) const;
};

// The most runs a sweep may hold.
inline constexpr std::int64_t kMostSweepRuns = 100000000;

// The grid of --grid, --seeds and --folds / --test-share over the line's other
// options. Every value is checked as the run would read it. Throws UsageError.
SweepGrid ParseSweepGrid(const CliOptions& options);

// {"init-interval":"0.1",...,"max-steps":null}
std::string PointJson(const SweepPoint& point);

// The window's fields with the point's settings over `base`.
RunFields FieldsAt(const RunFields& base, const SweepPoint& point);
// The point's cap on the steps of a run.
std::optional<std::int64_t> MaxStepsAt(const SweepPoint& point);

}  // namespace formes::cli
