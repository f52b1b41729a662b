#pragma once
// Keeps the views supplied with analyses of the network as it changes. On every
// change the workbench reports (during a run at most a few times a second, between
// steps), it takes a copy of the model and hands it to its own thread; the views get
// the result once it is ready. While one analysis is under way further changes wait
// and only the latest one is analysed next. Nothing is done while no view is shown.
// An automatic run is read at its start and at its end whatever the views, each
// copy taken at that very moment, so that its curve runs from its first weights to
// its last; a short run is then replayed from its first copy, for a reading after
// each of its learning steps.

#include <QObject>
#include <deque>

#include "analysis_snapshot.h"
#include "background_thread.h"

class Workbench;

class AnalysisFeed : public QObject {
    Q_OBJECT
  public:
    AnalysisFeed(Workbench& bench, QObject* parent);

    // Whether anyone looks: an inactive feed only notes that the network changed,
    // and analyses it once it becomes active again.
    void setActive(bool active);
    // Analyses the network as it is now (after the analysis under way, if any).
    void refresh();

    SnapshotPtr latest() const { return latest_; }
    // Whether an analysis is under way or waiting.
    bool busy() const { return busy_ || pending_ || !waiting_.empty(); }

  signals:
    void snapshotReady(SnapshotPtr snapshot);
    // An automatic run began; its snapshots carry `runNumber`.
    void runStarted(quint64 runNumber);

  private:
    void networkChanged();
    // A copy of the network as it is now, at the run's moment run_.
    std::shared_ptr<AnalysisSnapshot> take();
    void send(std::shared_ptr<AnalysisSnapshot> snapshot);
    // Analyses a copy taken now: at once, or after the copies taken so before it.
    std::shared_ptr<AnalysisSnapshot> readNow();
    void received(SnapshotPtr snapshot);

    Workbench& bench_;
    BackgroundThread* thread_;
    // Used by the thread's jobs only, one after another; shared with a job under way.
    std::shared_ptr<BaselineCache> baselines_ = std::make_shared<BaselineCache>();
    SnapshotPtr latest_;
    bool active_ = false;
    bool busy_ = false;                                        // an analysis is under way
    bool pending_ = false;                                     // the network changed since it began
    std::deque<std::shared_ptr<AnalysisSnapshot>> waiting_;    // copies taken by readNow()
    bool stale_ = true;                                        // the network changed while inactive
    AnalysisSnapshot::Run run_ = AnalysisSnapshot::Run::None;  // what the next copy is
    quint64 runNumber_ = 0;
    // The weights the run in progress started from, for a replay of its steps once
    // it has ended; dropped once the run is too long to replay.
    std::shared_ptr<const formes::AnnModel> runStart_;
};
