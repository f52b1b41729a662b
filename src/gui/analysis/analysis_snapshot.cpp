/*
 * Separates reading the network from analysing it. TakeSnapshot() copies the model, names, counts
 * and selection out of the workbench; Analyse() later fills in the results on the same object
 * without touching the workbench, so it can run on another thread while the network goes on
 * changing. The image helpers turn raw colour bytes into pictures that own their pixels.
 * BaselineCache carries one result from snapshot to snapshot as long as the lists stay the same.
 */
#include "analysis_snapshot.h"

#include "analysis_colours.h"
#include "baseline.h"
#include "errors.h"
#include "workbench.h"

QString AnalysisSnapshot::className(int k) const {
    // An index without a name falls back to its number, so class 7 reads "7"; entryName() returns
    // an empty string instead.
    return k >= 0 && k < classNames.size() ? classNames[k] : QString::number(k);
}

QString AnalysisSnapshot::entryName(formes::ListKind list, int index) const {
    const QStringList& names = list == formes::ListKind::Classes ? classNames : shapeNames;
    return index >= 0 && index < names.size() ? names[index] : QString();
}

std::shared_ptr<AnalysisSnapshot> TakeSnapshot(const Workbench& bench, AnalysisSnapshot::Run run) {
    // One counter serves the whole program, so a later copy has a higher serial. It is not
    // synchronised: copies have to be taken on one thread.
    static quint64 serial = 0;
    auto snapshot = std::make_shared<AnalysisSnapshot>();
    snapshot->model = bench.model();
    snapshot->classNames = bench.entryNames(formes::ListKind::Classes);
    snapshot->shapeNames = bench.entryNames(formes::ListKind::Shapes);
    snapshot->shapesInRuns = bench.shapesIncludedInRuns();
    snapshot->run = run;
    snapshot->recognitions = bench.runRecognitions();
    snapshot->learnings = bench.runLearnings();
    snapshot->serial = ++serial;
    if (const auto chosen = bench.chosenEntry()) {
        snapshot->selectedList = chosen->list;
        snapshot->selectedIndex = chosen->index;
    }
    return snapshot;
}

QImage RgbImage(int width, int height, const std::vector<std::uint8_t>& rgb) {
    QImage image(width, height, QImage::Format_RGB888);
    // Rows are copied one by one because QImage pads each line to a multiple of four bytes: five
    // RGB pixels take 15 bytes in the vector but 16 in the image.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.data() + std::size_t(y) * width * 3, std::size_t(width) * 3,
                    image.scanLine(y));
    return image;
}

QImage GreyImage(int width, int height, const std::uint8_t* grey) {
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        std::copy_n(grey + std::size_t(y) * std::size_t(width), width, picture.scanLine(y));
    return picture;
}

QImage GreyImage(const formes::AnnModel& model, const std::uint8_t* image) {
    return GreyImage(model.ShapeWidth, model.ShapeHeight, image);
}

Explanation Explain(const formes::AnnModel& model, formes::ListKind list, int index) {
    Explanation e;
    // The verdict has to come first, since its winner and runner-up choose the two classes that
    // the contribution map is made for. The index must be valid; Analyse() checks it before
    // calling.
    e.verdict = formes::AnalyseEntry(model, list, index);
    e.contributions = formes::ContributionMap(model, model.Image(list, index), e.verdict.winner,
                                              e.verdict.runnerUp);
    e.map = RgbImage(model.ShapeWidth, model.ShapeHeight, formes::ContributionRgb(e.contributions));
    return e;
}

std::shared_ptr<const std::vector<formes::EntryVerdict>> BaselineCache::of(
    const formes::AnnModel& model) {
    // Returns the same shared vector while the lists match. When they change, last_ is pointed at
    // a new vector, so snapshots holding the earlier one keep it intact.
    if (last_ && formes::SameLists(lists_, model)) return last_;
    formes::WorkerPool alone(1);
    last_ = std::make_shared<const std::vector<formes::EntryVerdict>>(
        formes::BaselineEntries(model, alone));
    // Copied only when the lists change; SameLists looks at the lists alone.
    lists_ = model;
    return last_;
}

void Analyse(AnalysisSnapshot& snapshot, BaselineCache& baselines) {
    const formes::AnnModel& model = snapshot.model;
    snapshot.baseline = baselines.of(model);
    try {
        snapshot.entries = formes::AnalyseEntries(model);
    } catch (const formes::PlatformError& error) {
        // A failure is recorded in the snapshot instead of leaving the job: the entries stay empty
        // and the explanation is skipped, but the weight pictures are still made.
        snapshot.entries.clear();
        snapshot.error = QString::fromUtf8(error.what());
    }
    // Needs the closing copy of a run together with its starting weights and its record. The
    // starting weights are missing once a run has grown past the replay limit.
    if (snapshot.run == AnalysisSnapshot::Run::End && snapshot.runStart && snapshot.runRecord &&
        formes::WorthReplaying(*snapshot.runStart, *snapshot.runRecord)) {
        // On this thread alone: the program's pool serves the window meanwhile.
        formes::WorkerPool alone(1);
        try {
            snapshot.replayedPoints =
                formes::ReplayRunPoints(*snapshot.runStart, *snapshot.runRecord, model, alone);
        } catch (const formes::PlatformError&) {
            // The run met the same fault and ended without this reading.
        }
    }
    snapshot.runStart.reset();  // no longer needed: let its copy go
    snapshot.largestWeight = formes::LargestWeightMagnitude(model);
    // The selection was copied along with the model and may be empty, so its index is checked
    // against this model's own list before Explain() reads the image.
    if (snapshot.error.isEmpty() && model.ClassCount > 0 && snapshot.selectedIndex >= 0 &&
        snapshot.selectedIndex < model.Count(snapshot.selectedList))
        snapshot.explanation = Explain(model, snapshot.selectedList, snapshot.selectedIndex);
    // The same weights are coloured on two scales. The fixed 1.0 keeps pictures from different
    // moments comparable; the largest magnitude brings out small weights. If the largest is 0.2, a
    // weight of 0.1 lies at a tenth of the first scale but at half of the second.
    for (const auto& rgb : formes::WeightTilesRgb(model, 1.0))
        snapshot.tilesAtClamp << RgbImage(model.ShapeWidth, model.ShapeHeight, rgb);
    for (const auto& rgb : formes::WeightTilesRgb(model, snapshot.largestWeight))
        snapshot.tilesAtLargest << RgbImage(model.ShapeWidth, model.ShapeHeight, rgb);
}
