/*
 * Turns the workbench's signals into copies of the model that are analysed one at a time on a
 * background thread. Ordinary changes collapse into one pending flag, while the copies taken at a
 * run's start and end queue in order. Each result comes back through received(), which publishes
 * it and then starts the next job.
 */
#include "analysis_feed.h"

#include "workbench.h"

AnalysisFeed::AnalysisFeed(Workbench& bench, QObject* parent)
    : QObject(parent),
      bench_(bench),
      thread_(new BackgroundThread(QStringLiteral("analyse"), QThread::LowPriority, this)) {
    connect(&bench, &Workbench::networkChanged, this, &AnalysisFeed::networkChanged);
    connect(&bench, &Workbench::autoRunStarted, this, [this] {
        // Set before readNow(), because take() stamps each copy with run_. Later copies keep this
        // value until the run finishes.
        run_ = AnalysisSnapshot::Run::During;
        ++runNumber_;
        emit runStarted(runNumber_);
        // The run's first reading: the weights it starts from, before its first step.
        const std::shared_ptr<AnalysisSnapshot> first = readNow();
        // Points at the model inside the snapshot while sharing ownership of the whole snapshot,
        // so the weights are not copied a second time.
        runStart_ = std::shared_ptr<const formes::AnnModel>(first, &first->model);
    });
    connect(&bench, &Workbench::autoRunProgress, this, [this](qint64, qint64 learnings) {
        if (learnings > formes::kMostReplayedLearnings) runStart_.reset();
    });
    connect(&bench, &Workbench::autoRunFinished, this, [this] {
        run_ = AnalysisSnapshot::Run::End;
        // The run's last reading: its final counts with its final weights, even when
        // no view is shown (the curve keeps it).
        readNow();
    });
}

void AnalysisFeed::setActive(bool active) {
    active_ = active;
    if (active_ && stale_) refresh();
}

void AnalysisFeed::networkChanged() {
    if (!active_) {
        stale_ = true;
        return;
    }
    refresh();
}

void AnalysisFeed::refresh() {
    stale_ = false;
    if (busy_) {
        // No copy is taken yet: received() takes it when the job ends, so ten changes meanwhile
        // cost one analysis, of the newest state.
        pending_ = true;
        return;
    }
    send(take());
}

std::shared_ptr<AnalysisSnapshot> AnalysisFeed::readNow() {
    stale_ = false;
    // This copy is as new as any change noted so far: it stands for them.
    pending_ = false;
    std::shared_ptr<AnalysisSnapshot> snapshot = take();
    if (busy_)
        waiting_.push_back(snapshot);
    else
        send(snapshot);
    return snapshot;
}

std::shared_ptr<AnalysisSnapshot> AnalysisFeed::take() {
    auto snapshot = TakeSnapshot(bench_, run_);
    snapshot->runNumber = runNumber_;
    if (run_ == AnalysisSnapshot::Run::End) {
        // Only one copy closes a run: it takes over the starting weights, and run_ falls back to
        // None for the copies after it. If the starting weights were already dropped, runStart is
        // null here and Analyse() skips the replay.
        snapshot->runStart = std::move(runStart_);
        snapshot->runRecord = bench_.lastRun();
        run_ = AnalysisSnapshot::Run::None;
    }
    return snapshot;
}

void AnalysisFeed::send(std::shared_ptr<AnalysisSnapshot> snapshot) {
    busy_ = true;
    thread_->run<SnapshotPtr>(
        [snapshot = std::move(snapshot), baselines = baselines_] {
            Analyse(*snapshot, *baselines);
            return SnapshotPtr(snapshot);
        },
        [this](SnapshotPtr analysed) { received(std::move(analysed)); });
}

void AnalysisFeed::received(SnapshotPtr snapshot) {
    busy_ = false;
    latest_ = snapshot;
    emit snapshotReady(snapshot);
    // Queued copies go first because they are older than the pending change, which is read from
    // the workbench only when its turn comes.
    if (!waiting_.empty()) {
        std::shared_ptr<AnalysisSnapshot> next = std::move(waiting_.front());
        waiting_.pop_front();
        send(std::move(next));
    } else if (pending_) {
        pending_ = false;
        send(take());
    }
}
