#include "batch_import.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace formes {

namespace {

// A batch is read side by side from this many files on; fewer are read in turn.
constexpr std::size_t kSharedFiles = 16;

// What the threads hold while they read and the files read ahead may take, as a
// share of the images the lists will hold after the batch: the import's peak stays
// within a few hundredths of its data.
constexpr std::size_t kPeakShare = 12;

// What one thread holds while it reads a file, in images of that size: the colours,
// the grey levels and the file's own bytes.
constexpr std::size_t kImagesPerThread = 6;

// At least this many files are read ahead per thread, and at most kMostAhead in all:
// every file read ahead of the others is a pause of the threads fewer, and the
// progress and a cancel still follow the files closely.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kMostAhead = 4096;

// One file read ahead: its picture, or what reading it threw.
struct ReadAhead {
    GreyPicture picture;
    std::exception_ptr error;
};

// Reads files first .. first + ahead.size() - 1 on `threads` threads of the pool,
// each taking the next file not yet taken.
void ReadFiles(const std::vector<std::string>& paths, std::size_t first,
               std::vector<ReadAhead>& ahead, int threads, WorkerPool& pool) {
    std::atomic<std::size_t> next{0};
    pool.Run(threads, [&](int) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < ahead.size();) {
            try {
                ahead[i].picture = ReadGreyPicture(paths[first + i]);
            } catch (...) {
                ahead[i].error = std::current_exception();
            }
        }
    });
}

// How many files to read ahead and on how many threads, once the images have a
// known size; none while the lists are empty (the next file sets the size).
struct ReadingPlan {
    std::size_t files = 0;
    int threads = 1;
};

ReadingPlan PlanReading(const AnnModel& model, std::size_t remaining, const WorkerPool& pool) {
    ReadingPlan plan;
    if (pool.Threads() == 1 || remaining < kSharedFiles) return plan;
    if (model.ClassCount == 0 && model.ShapeCount == 0) return plan;
    if (model.PixelCount() <= 0) return plan;
    const std::size_t images =
        std::size_t(model.ClassCount) + std::size_t(model.ShapeCount) + remaining;
    const std::size_t budget = images / kPeakShare;
    const std::size_t threads = std::min<std::size_t>(
        std::size_t(pool.Threads()), budget / (kImagesPerThread + kAheadPerThread));
    if (threads < 2) return plan;
    plan.threads = int(threads);
    plan.files = std::min(remaining, std::clamp(budget - kImagesPerThread * threads,
                                                kAheadPerThread * threads, kMostAhead));
    return plan;
}

}  // namespace

BatchImportResult ImportBatch(AnnModel& model, ListKind list, const std::vector<std::string>& paths,
                              const std::function<float()>& initInterval, RandomSource& random,
                              WorkerPool& pool, const BatchImportCallbacks& callbacks) {
    BatchImportResult batch;
    const std::size_t total = paths.size();
    std::vector<ReadAhead> ahead;
    std::size_t aheadFirst = 0;  // the file of ahead[0]
    for (std::size_t i = 0; i < total; ++i) {
        if (i >= aheadFirst + ahead.size()) {
            const ReadingPlan plan = PlanReading(model, total - i, pool);
            ahead.clear();
            ahead.resize(plan.files);
            aheadFirst = i;
            if (plan.files > 0) ReadFiles(paths, i, ahead, plan.threads, pool);
        }
        // The files are put into the list in order, the read ones as the others.
        ImportResult result;
        if (i < aheadFirst + ahead.size()) {
            ReadAhead& file = ahead[i - aheadFirst];
            if (file.error) std::rethrow_exception(file.error);
            result = AddGreyPicture(model, list, file.picture, paths[i], initInterval, random,
                                    total - 1 - i);
            file.picture = {};
        } else {
            result = ImportBitmap(model, list, paths[i], initInterval, random, total - 1 - i);
        }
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
