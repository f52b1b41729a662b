#pragma once
// formes-cli analyse and report: what the network makes of every entry, as JSON, as
// one self-contained HTML page and as a CSV table.

#include <ostream>
#include <string>

#include "command_line.h"
#include "session.h"

namespace formes::cli {

// {"rates":{..},"per_class":[..],"confusion":[[..]],"entries":[..]} over both lists.
void RunAnalyse(Session& session, std::ostream& out);

// Throws UsageError when --html and --csv name one file, however spelt; checked before
// the work and again between the two files.
void RefuseOneFileForBoth(const CliOptions& options);

// Writes --html and/or --csv and prints {"rates":{..},"html":..,"csv":..}.
void RunReport(Session& session, const CliOptions& options, std::ostream& out);

// Writes a page or table whole: a failed or killed write leaves the old file as it
// was. Throws InputRejected.
void WriteReportFile(const std::string& path, const std::string& text);

// The options with the seed made explicit (the clock's, when none was given), so
// that the report can print a command line that draws the same weights.
CliOptions WithExplicitSeed(const CliOptions& options);

}  // namespace formes::cli
