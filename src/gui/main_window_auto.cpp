// Automatic learning: the run inside the button's press, with the window's events
// dispatched between its steps so that "stop" and the other controls respond.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include "auto_learning.h"
#include "main_window.h"
#include "platform/platform.h"
#include "ui_main_window.h"

namespace {

const QString kIdleCaption = QStringLiteral("apprentissage auto");
const QString kStopCaption = QStringLiteral("stop");

// Pending events are dispatched before the first step and then whenever this much
// time has passed since the last dispatch: often enough for a stop to be handled
// and the window repainted at once, rarely enough that small images keep their
// pace (dispatching before every one of their steps would cost more than the step).
constexpr qint64 kDispatchIntervalMs = 10;

// The run tells its listeners (the analysis window) about the weights at most this
// often: their work must cost the run next to nothing.
constexpr qint64 kNoticeIntervalMs = 250;

}  // namespace

// Marks a run in progress for as long as its loop lasts, however it ends: adding
// and removing entries is unavailable meanwhile, and a close asked for during the
// run is carried out once the run's handler has returned.
class AutoRunGuard {
  public:
    explicit AutoRunGuard(TF& window) : window_(window) {
        window_.bench_.setRunning(true);
        window_.updateActions();
    }
    ~AutoRunGuard() {
        window_.bench_.setRunning(false);
        window_.updateActions();
        if (window_.quitRequested_) {
            window_.quitRequested_ = false;
            QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
        }
    }
    AutoRunGuard(const AutoRunGuard&) = delete;
    AutoRunGuard& operator=(const AutoRunGuard&) = delete;

  private:
    TF& window_;
};

void TF::btnAutoLearnClick() {
    if (ui->btnAutoLearn->text() == kStopCaption) {
        StopRequested = true;
        ui->btnAutoLearn->setText(kIdleCaption);
        return;
    }
    // A second press dispatched in the same pass as the stop finds the idle caption
    // while the run is still finishing its step: it starts nothing.
    if (bench_.autoLearningRunning()) return;

    // One record for the whole run, put aside before it starts.
    const Workbench::ChangeRecord record(bench_,
                                         [] { return QStringLiteral("apprentissage auto"); });
    StopRequested = false;
    ui->btnAutoLearn->setText(kStopCaption);
    if (ui->cbAAinitialize->isChecked())
        formes::InitializeWeights(model_, bench_.random(), readInitInterval());
    bench_.changed();

    const formes::AutoLearningOptions options = bench_.autoRunOptions();
    // The run as it goes, for a replay of its steps once it has ended.
    formes::RunRecord run;
    run.options = options;

    formes::AutoLearningResult result;
    {
        const AutoRunGuard guard(*this);
        // Told once the run is under way, so that autoLearningRunning() says so.
        bench_.runStarted();
        QElapsedTimer sinceDispatch;
        QElapsedTimer sinceNotice;
        sinceNotice.start();
        std::int64_t learnings = 0;
        formes::AutoLearningCallbacks callbacks;
        callbacks.beforeStep = [&](std::int64_t step) {
            if (step == 1 || sinceDispatch.hasExpired(kDispatchIntervalMs)) {
                if (sinceNotice.hasExpired(kNoticeIntervalMs)) {
                    bench_.runProgress(step - 1, learnings);
                    bench_.changed();
                    sinceNotice.start();
                }
                QCoreApplication::processEvents();
                sinceDispatch.start();
            }
            return StopRequested;
        };
        // Read once for every learning step, which is how the run's learnings are
        // counted while it goes.
        callbacks.continuity = [this, &learnings, &run] {
            ++learnings;
            const formes::Continuity continuity = readContinuity();
            // Beyond the most a replay takes, the run is long: its live readings stay.
            if (learnings <= formes::kMostReplayedLearnings) run.continuities.push_back(continuity);
            return continuity;
        };
        result = formes::RunAutoLearning(model_, options, callbacks, pool_);
        run.recognitions = result.recognitions;
        run.learnings = result.learnings;
        Evaluate();
    }

    ui->lbAAapprent->setText(QStringLiteral("%1 apprentissages").arg(result.learnings));
    ui->lbAArecon->setText(QStringLiteral("%1 reconnaissances").arg(result.recognitions));
    endRecognition();
    updateActions();
    ui->btnAutoLearn->setText(kIdleCaption);
    bench_.changed();
    bench_.setLastRun(std::move(run));
    bench_.runFinished(result.recognitions, result.learnings);
    platform_.alert();
}

void TF::rbAAarretJusteClick() { updateActions(); }
