#include "batch_import.h"

namespace formes {

BatchImportResult ImportBatch(AnnModel& model, ListKind list, const std::vector<std::string>& paths,
                              const std::function<float()>& initInterval, RandomSource& random,
                              const BatchImportCallbacks& callbacks) {
    BatchImportResult batch;
    const std::size_t total = paths.size();
    for (std::size_t i = 0; i < total; ++i) {
        const ImportResult result =
            ImportBitmap(model, list, paths[i], initInterval, random, total - 1 - i);
        ++batch.handled;
        if (result.outcome == ImportOutcome::Imported) ++batch.imported;
        if (callbacks.fileDone) callbacks.fileDone(i, result);
        if (batch.handled < total && callbacks.stopRequested &&
            callbacks.stopRequested(batch.handled, total)) {
            batch.stopped = true;
            break;
        }
    }
    return batch;
}

}  // namespace formes
