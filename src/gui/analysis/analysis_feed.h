#pragma once
// Keeps the views supplied with analyses of the network as it changes. On every
// change the main window reports (during a run at most a few times a second, between
// steps), it takes a copy of the model and hands it to its own thread; the views get
// the result once it is ready. While one analysis is under way further changes wait
// and only the latest one is analysed next. Nothing is done while no view is shown.

#include <QObject>
#include <QThread>

#include "analysis_snapshot.h"

class TF;

class AnalysisWorker : public QObject {
    Q_OBJECT
  public:
    void analyse(std::shared_ptr<AnalysisSnapshot> snapshot);
  signals:
    void analysed(SnapshotPtr snapshot);
};

class AnalysisFeed : public QObject {
    Q_OBJECT
  public:
    AnalysisFeed(TF& main, QObject* parent);
    ~AnalysisFeed() override;

    // Whether anyone looks: an inactive feed only notes that the network changed,
    // and analyses it once it becomes active again.
    void setActive(bool active);
    // Analyses the network as it is now (after the analysis under way, if any).
    void refresh();

    SnapshotPtr latest() const { return latest_; }
    // Whether an analysis is under way or waiting.
    bool busy() const { return busy_ || pending_; }

  signals:
    void snapshotReady(SnapshotPtr snapshot);
    void startAnalysis(std::shared_ptr<AnalysisSnapshot> snapshot);

  private:
    void networkChanged();
    void send();
    void received(SnapshotPtr snapshot);

    TF& main_;
    QThread thread_;
    AnalysisWorker* worker_;
    SnapshotPtr latest_;
    bool active_ = false;
    bool busy_ = false;                                        // an analysis is under way
    bool pending_ = false;                                     // the network changed since it began
    bool stale_ = true;                                        // the network changed while inactive
    AnalysisSnapshot::Run run_ = AnalysisSnapshot::Run::None;  // what the next copy is
    qint64 recognitions_ = 0;
    qint64 learnings_ = 0;
};
