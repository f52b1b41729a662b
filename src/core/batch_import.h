#pragma once
// Importing many files into one list, in order, as one "ajouter" does with the
// files chosen in its dialog: each file's outcome is reported as soon as it is
// known, and the caller may stop the batch between two files (a cancel), keeping
// the files imported so far.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bitmap_import.h"
#include "worker_pool.h"

namespace formes {

struct BatchImportCallbacks {
    // Told of file `index` of the paths once it has been imported or refused, in
    // the paths' order, before the next file is read.
    std::function<void(std::size_t index, const ImportResult& result)> fileDone;
    // Asked after each file but the last, with the number of files handled so far
    // (1 after the first) and their total; returns true to stop the batch there,
    // and the files after it are not read.
    std::function<bool(std::size_t done, std::size_t total)> stopRequested;
};

struct BatchImportResult {
    std::size_t handled = 0;   // files imported or refused, from the first
    std::size_t imported = 0;  // of which imported
    bool stopped = false;      // stopRequested ended the batch before its last file
};

// ImportBitmap for each path in turn, each told how many files follow, so that
// the store grows once for the batch. A refused file (another size, too big) is
// reported and the next one follows. An error that ImportBitmap throws ends the
// batch at that file and propagates, the files before it staying imported.
// A large batch is read and converted on the pool's threads a few files ahead of
// the files put into the list, which goes in order on the caller's thread: the
// stores, the weights, the random draws, the callbacks and the error are those of
// the files imported one after the other.
BatchImportResult ImportBatch(AnnModel& model, ListKind list, const std::vector<std::string>& paths,
                              const std::function<float()>& initInterval, RandomSource& random,
                              WorkerPool& pool, const BatchImportCallbacks& callbacks = {});

}  // namespace formes
