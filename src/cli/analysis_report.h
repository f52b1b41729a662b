#pragma once
// The report's two files: one HTML page that needs nothing beside it (the pictures
// inline as PNG data) and the per-entry table as CSV.

#include <string>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "folds.h"

namespace formes::cli {

struct ReportInput {
    const AnnModel* model = nullptr;
    const std::vector<EntryVerdict>* entries = nullptr;
    std::vector<std::string> classNames;  // the list's texts: file names without extension
    std::vector<std::string> shapeNames;
    std::string commandLine;  // the line that writes this report again
    // The nearest-prototype rule on the same entries, and the folds when asked for.
    const std::vector<EntryVerdict>* baseline = nullptr;
    const CrossValidation* folds = nullptr;
};

// "c0", "s3": how the command line names an entry.
std::string EntryLabel(const EntryVerdict& entry);

std::string ReportHtml(const ReportInput& input);

// One header line, then one line per entry in list order:
// entry,name,expected,winner,runner_up,winner_output,runner_up_output,margin,right
std::string ReportCsv(const ReportInput& input);

// A base64 data address for a PNG of the given RGB pixels.
std::string PngDataUri(std::int32_t width, std::int32_t height,
                       const std::vector<std::uint8_t>& rgb);

}  // namespace formes::cli
