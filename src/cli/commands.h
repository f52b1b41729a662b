#pragma once
// The commands of formes-cli. Each prints one JSON object on `out`. Errors are
// thrown: UsageError (exit 2), InputRejected and PlatformError (exit 1).

#include <ostream>

#include "command_line.h"

namespace formes::cli {

// Runs the parsed command.
void RunCommand(const CliOptions& options, std::ostream& out);

}  // namespace formes::cli
