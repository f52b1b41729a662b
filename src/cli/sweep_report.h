#pragma once
// formes-cli report --sweep FILE.jsonl --html PAGE: one page that needs nothing
// beside it, of a sweep's lines: for each setting that varies, the rate against its
// values (mean, mean ± sd, one dot per run) as inline SVG; the table of the points;
// the command that runs the sweep again.

#include <ostream>
#include <string>

#include "command_line.h"

namespace formes::cli {

// The page of the sweep's lines (as `sweep` or `sweep --merge` writes them). Throws
// InputRejected for a text that is not a sweep's output.
std::string SweepReportHtml(const std::string& lines);

void RunSweepReport(const CliOptions& options, std::ostream& out);

}  // namespace formes::cli
