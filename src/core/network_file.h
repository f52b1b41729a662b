#pragma once
// The ".ann" network file: three little-endian signed 32-bit integers (class
// count, width, height), then the weight matrix as little-endian 32-bit floats,
// exactly as it lies in memory; 12 + 4 * C * (W * H + 1) bytes in all. Bytes after
// the matrix are ignored.

#include <cstdint>
#include <string>

#include "ann_model.h"
#include "regular_file.h"

namespace formes {

enum class LoadOutcome {
    Loaded,
    Unreadable,       // not a regular file, cannot be opened, or ends inside the header
    WrongClassCount,  // "il faut N classes"
    WrongSize,        // "il faut taille W x H"
    Truncated,        // the weight matrix ends early
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Loaded;
    std::string message;  // empty when loaded; else the one-line text for the message box
};

// Loads the weights (and Output slots) of a file of the model's class count and
// size. On any other outcome the model is unchanged. The caller evaluates after a
// successful load.
LoadResult LoadNetwork(AnnModel& model, const std::string& path);

// Writes the network through a temporary file beside `path` renamed over it (see
// ReplaceRegularFile): an existing file is replaced whole, keeping its permission
// bits, or left as it was. A `path` that exists and is not a regular file, or is a
// file the process may not write, is not replaced: "impossible d'écrire <path>".
SaveResult SaveNetwork(const AnnModel& model, const std::string& path);

}  // namespace formes
