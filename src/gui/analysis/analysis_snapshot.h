#pragma once
// What the views draw from: a copy of the model taken between two events of the
// main window, and what the analysis made of it. The copy is taken on the window's
// thread (a memory copy, nothing else); the analysis runs on the feed's thread, so
// neither a run's steps nor the window wait for it.

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "run_replay.h"

class Workbench;

// One entry's recognition and the map of its pixels' contributions.
struct Explanation {
    formes::EntryVerdict verdict;
    formes::Contributions contributions;
    QImage map;  // the contributions on the diverging scale of their largest magnitude
};

// Explains entry `index` of `list`. Throws FloatError from the forward pass.
Explanation Explain(const formes::AnnModel& model, formes::ListKind list, int index);

struct AnalysisSnapshot {
    // Taken from the workbench.
    formes::AnnModel model;
    QStringList classNames;  // the lists' texts
    QStringList shapeNames;
    bool shapesInRuns = false;  // "inclure formes" ticked and available
    // Whether the copy is a reading of an automatic run: taken while it went on, or
    // the last one, taken at its end.
    enum class Run { None, During, End };
    Run run = Run::None;
    qint64 recognitions = 0;  // the run's counts when the copy was taken
    quint64 runNumber = 0;    // which run of the window's, from 1 (0 before the first)
    qint64 learnings = 0;
    quint64 serial = 0;  // increases with every snapshot
    // A run's last reading also carries what a replay of its steps needs: the
    // weights it started from (while it may still be short) and the run as it went.
    std::shared_ptr<const formes::AnnModel> runStart;
    std::optional<formes::RunRecord> runRecord;

    // Computed from the copy.
    std::vector<formes::EntryVerdict> entries;  // classes, then shapes
    // The nearest-prototype rule on the same entries, which needs no learning.
    std::shared_ptr<const std::vector<formes::EntryVerdict>> baseline;
    float largestWeight = 0;
    QVector<QImage> tilesAtClamp;    // one W x H picture per neuron, scaled to +-1
    QVector<QImage> tilesAtLargest;  // scaled to the largest magnitude
    QString error;                   // the message of a fault in the forward pass
    // The run's points at every learning step, when it was short enough to replay.
    std::optional<std::vector<formes::RunPoint>> replayedPoints;

    // The entry selected in the main window when the copy was taken (index -1 for
    // none) and, once analysed, why it was recognised as it was.
    formes::ListKind selectedList = formes::ListKind::Classes;
    int selectedIndex = -1;
    std::optional<Explanation> explanation;

    QString className(int k) const;
    QString entryName(formes::ListKind list, int index) const;
};

using SnapshotPtr = std::shared_ptr<const AnalysisSnapshot>;
Q_DECLARE_METATYPE(SnapshotPtr)

// The copy: model, names and the run's counts as the workbench holds them now.
std::shared_ptr<AnalysisSnapshot> TakeSnapshot(const Workbench& bench, AnalysisSnapshot::Run run);

// The nearest prototype's verdicts on the lists last analysed. They depend on the
// images alone, so they are worked out again only when the lists change, not at
// every reading of an automatic run. For one thread at a time.
class BaselineCache {
  public:
    std::shared_ptr<const std::vector<formes::EntryVerdict>> of(const formes::AnnModel& model);

  private:
    formes::AnnModel lists_;  // the lists of the last verdicts
    std::shared_ptr<const std::vector<formes::EntryVerdict>> last_;
};

// The analysis of the copy; never throws (a fault goes to `error`).
void Analyse(AnalysisSnapshot& snapshot, BaselineCache& baselines);

// A width x height grey picture of grey levels in rows from the top.
QImage GreyImage(int width, int height, const std::uint8_t* grey);
// A W x H grey picture of a stored image.
QImage GreyImage(const formes::AnnModel& model, const std::uint8_t* image);

// W x H RGB pixels from the core's colour functions, as a picture.
QImage RgbImage(int width, int height, const std::vector<std::uint8_t>& rgb);
