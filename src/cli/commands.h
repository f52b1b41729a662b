#pragma once
// The commands of formes-cli. Each prints one JSON object on `out`; notes that do
// not stop the command go to `err`. Errors are thrown: UsageError (exit 2),
// InputRejected and PlatformError (exit 1).

#include <ostream>

#include "command_line.h"

namespace formes::cli {

// Runs the parsed command and returns the exit code (0).
int RunCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace formes::cli
