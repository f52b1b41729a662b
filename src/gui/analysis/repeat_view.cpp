/*
 * Repeats the automatic learning from several seeds on a background thread and shows one row per
 * run. repeatClicked() takes a copy of the model and of the settings, start() hands the job to the
 * worker, and finished() receives the outcome, fills the table or passes a network to Workbench.
 * Keeping a network is a second job, which runs the chosen seed again on the same copy and
 * settings. The worker reads copy_ and cancel_ of this object, so copy_ is replaced only when no
 * job is under way. A second page holds a GridPanel, and exports follow the page shown.
 */
#include "repeat_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "grid_panel.h"
#include "guarded.h"
#include "repeated_runs.h"
#include "runs_table.h"
#include "workbench.h"

namespace {

// The same button starts and cancels, so its caption changes between these two in start() and
// finished().
const QString kRepeatCaption = QStringLiteral("répéter");
const QString kCancelCaption = QStringLiteral("annuler");

// The order is that of the header labels in the constructor and of the cells in showResult(); the
// three must change together.
enum Column { kSeed, kLearnings, kRecognitions, kEnd, kWinning, kGap, kRunnerUp, kRunnerUpMin };

}  // namespace

RepeatView::RepeatView(Workbench& bench, QWidget* parent)
    : QWidget(parent),
      ExportableView(*this, bench.platform()),
      bench_(bench),
      worker_(new BackgroundThread(QStringLiteral("répéter"), QThread::InheritPriority, nullptr)) {
    setObjectName(QStringLiteral("RepeatView"));
    runs_ = new QSpinBox;
    runs_->setObjectName(QStringLiteral("sbRepeatRuns"));
    runs_->setRange(1, 1000);
    runs_->setValue(10);
    firstSeed_ = new QSpinBox;
    firstSeed_->setObjectName(QStringLiteral("sbRepeatSeed"));
    // The upper bound is that of int, and no seed is negative, so the cast to std::uint32_t in
    // repeatClicked() keeps the value.
    firstSeed_->setRange(0, std::numeric_limits<int>::max());
    firstSeed_->setValue(1);
    stepCap_ = new QSpinBox;
    stepCap_->setObjectName(QStringLiteral("sbRepeatStepCap"));
    stepCap_->setRange(1, std::numeric_limits<int>::max());
    stepCap_->setValue(100000);
    stepCap_->setToolTip(QStringLiteral("un essai arrivé à ce pas s'arrête, comme après « stop »"));

    repeat_ = new QPushButton(kRepeatCaption);
    repeat_->setObjectName(QStringLiteral("btnRepeat"));
    keep_ = new QPushButton(QStringLiteral("garder ce réseau"));
    keep_->setObjectName(QStringLiteral("btnRepeatKeep"));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pbRepeat"));
    progress_->setValue(0);
    // Qt's own "%p%" writes the percent sign without the space French puts before it.
    progress_->setFormat(QStringLiteral("%p %"));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("lbRepeatSummary"));

    table_ = new QTableWidget(0, 8);
    table_->setObjectName(QStringLiteral("tblRepeat"));
    table_->setHorizontalHeaderLabels({QStringLiteral("graine"), QStringLiteral("apprentissages"),
                                       QStringLiteral("reconnaissances"), QStringLiteral("fin"),
                                       QStringLiteral("trouvé moy."), QStringLiteral("ecart moy."),
                                       QStringLiteral("ecart 2° moy."),
                                       QStringLiteral("ecart 2° min.")});
    SetUpRunsTable(*table_);

    auto* form = new QFormLayout;
    // Numbers of a few digits: their fields keep their own width, left under the captions'
    // column, instead of spanning the window.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("essais"), runs_);
    form->addRow(QStringLiteral("première graine"), firstSeed_);
    form->addRow(QStringLiteral("pas max. par essai"), stepCap_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(repeat_);
    buttons->addWidget(progress_, 1);
    auto* seedsPage = new QWidget;
    auto* layout = new QVBoxLayout(seedsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral(
        "Les options de l'apprentissage auto, chaque essai depuis des poids tirés de sa graine, "
        "sur une copie : le réseau de la fenêtre principale ne change pas.")));
    // The label was added without a variable and is reached as the first item of the layout, so
    // nothing may be placed before it. Without wrapping, its long sentence would set the least
    // width of the window.
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(keep_);
    keepRow->addStretch(1);
    layout->addLayout(keepRow);

    // The same runs over a small grid of settings, on a page of its own.
    grid_ = new GridPanel(bench_);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("tabRepeatPages"));
    pages_->addTab(seedsPage, QStringLiteral("graines"));
    pages_->addTab(grid_, QStringLiteral("grille"));
    auto* view = new QVBoxLayout(this);
    view->addWidget(pages_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    addExportButtons(bottom);
    view->addLayout(bottom);

    // While a job runs, this same click cancels it; repeatClicked() tells the two cases apart.
    connect(repeat_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { repeatClicked(); }); });
    connect(keep_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { keepClicked(); }); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::networkChanged, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunStarted, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunFinished, this, [this] { updateActions(); });
    // Sets the buttons for the start, when no result is there to keep.
    updateActions();
}

QImage RepeatView::picture() const {
    if (pages_->currentWidget() == grid_) return grid_->picture();
    return WidgetPicture(*table_);
}

QList<QStringList> RepeatView::table() const {
    if (pages_->currentWidget() == grid_) return grid_->table();
    QList<QStringList> rows{{"graine", "apprentissages", "reconnaissances", "fin", "trouve_moy",
                             "ecart_moy", "ecart2_moy", "ecart2_min"}};
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < table_->columnCount(); ++column) {
            const QTableWidgetItem* item = table_->item(row, column);
            // A cell without an item becomes an empty field, so that each exported row keeps its
            // number of columns.
            fields << (item ? item->text() : QString());
        }
        rows << fields;
    }
    return rows;
}

RepeatView::~RepeatView() {
    // The runs under way stop at their next step; the thread then ends with them.
    cancel_ = true;
    // The worker has no parent and is deleted here, in the destructor's body, while copy_ and
    // cancel_, which its job uses, still exist.
    delete worker_;
}

void RepeatView::repeatClicked() {
    if (busy()) {
        cancel_ = true;  // the runs under way stop at their next step
        return;
    }
    const formes::AnnModel& model = bench_.model();
    // Without classes there is nothing to learn; the button is off in that case too, see
    // updateActions().
    if (model.ClassCount == 0) return;
    // The fields are read now, as a run of "apprentissage auto" reads them.
    interval_ = bench_.initInterval();
    // The settings stay in members after the batch, so that keepClicked() can later repeat one of
    // its runs under the same conditions, even if the fields of the main window have changed
    // since.
    options_ = formes::RepeatedRunsOptions{};
    options_.run = bench_.autoRunOptions();
    // Shapes count in the evaluation exactly when the runs learn them.
    options_.includeShapesInEvaluation = options_.run.includeShapes;
    options_.maxSteps = stepCap_->value();
    continuity_ = bench_.continuity();
    // A copy lets the main window's network change while the runs go on. It must not be written
    // during a job, which the busy() test above rules out.
    copy_ = model;
    start(Job::Batch, std::uint32_t(firstSeed_->value()), runs_->value());
}

void RepeatView::keepClicked() {
    const int row = table_->currentRow();
    // Table rows and shown_->runs have the same order, so the current row is the index of its run.
    // The upper bound covers a table and a result that differ in length.
    if (busy() || !shown_ || row < 0 || row >= int(shown_->runs.size())) return;
    // The batch did not ask for weights to be kept, so the run is done again to get them: a row
    // with seed 7 starts one run with first seed 7.
    start(Job::Keep, shown_->runs[std::size_t(row)].seed, 1);
}

void RepeatView::start(Job job, std::uint32_t firstSeed, std::int32_t runs) {
    // The job's own values go into a local copy; options_ keeps what batch and keep job share.
    formes::RepeatedRunsOptions options = options_;
    options.firstSeed = firstSeed;
    options.runs = runs;
    options.keepWeights = job == Job::Keep;
    // Cleared before the worker starts, or the cancel of an earlier job would end this one too.
    cancel_ = false;
    // One unit per run: with 10 runs, 3 finished ones show as 30 percent.
    progress_->setRange(0, runs);
    progress_->setValue(0);
    // Only a batch empties the table. A keep job leaves the rows and shown_ as they are, so that
    // the user can choose another run afterwards.
    if (job == Job::Batch) {
        table_->setRowCount(0);
        summary_->clear();
        shown_.reset();
    }
    repeat_->setText(kCancelCaption);

    formes::RepeatedRunsCallbacks callbacks;
    // Copied into locals for the lambdas to hold by value, so the callbacks do not read these two
    // members from the worker's thread.
    const float interval = interval_;
    const formes::Continuity continuity = continuity_;
    // Each run is the command line's `auto --seed s` on the same lists and fields.
    callbacks.prepare = [interval](formes::AnnModel& model, std::uint32_t seed) {
        formes::DrawSeededStart(model, seed, interval);
    };
    callbacks.continuity = [continuity] { return continuity; };
    // This callback comes from the running job, and widgets may only be touched on their own
    // thread, so the new value is queued there. With this view as the context, Qt drops a queued
    // call once the view is gone.
    callbacks.progress = [this](std::int32_t done) {
        QMetaObject::invokeMethod(
            this, [this, done] { progress_->setValue(done); }, Qt::QueuedConnection);
    };
    // The job gets the address of the member itself, so a cancel set later from a click or from
    // the destructor reaches it.
    callbacks.cancel = &cancel_;
    // The runs take a pool of their own, of the window's count: on the window's pool
    // they would hold up every recognition of the window until the last run ends.
    const int threads = bench_.pool().Threads();
    using Outcome = std::pair<std::shared_ptr<formes::RepeatedRunsResult>, std::exception_ptr>;
    worker_->run<Outcome>(
        [this, options, callbacks, threads] {
            Outcome outcome;
            // An exception must not leave the thread's job. It is carried in the outcome as a
            // pointer, and finished() throws it again.
            try {
                formes::WorkerPool pool(threads);
                outcome.first = std::make_shared<formes::RepeatedRunsResult>(
                    formes::RunRepeated(copy_, options, callbacks, pool));
            } catch (...) {
                outcome.second = std::current_exception();
            }
            return outcome;
        },
        [this, job](Outcome outcome) { finished(job, outcome.first, outcome.second); });
    // Asked again after the job is handed over, so that the fields lock and the repeat button
    // stays usable for cancelling.
    updateActions();
}

// Takes the outcome of either job. Exactly one of result and error is set, depending on whether
// the work returned or threw.
void RepeatView::finished(Job job, std::shared_ptr<formes::RepeatedRunsResult> result,
                          std::exception_ptr error) {
    repeat_->setText(kRepeatCaption);
    // The buttons are set before the guarded part and once more after it, because a new shown_ can
    // change whether a run may be kept.
    updateActions();
    guarded(this, bench_.platform(), [&] {
        // Rethrown inside guarded(), so a failure in the worker takes the same path as one in a
        // click handler.
        if (error) std::rethrow_exception(error);
        if (job == Job::Batch) {
            shown_ = std::move(*result);
            showResult(*shown_);
        } else if (!result->runs.empty()) {
            const formes::RepeatedRun& run = result->runs.front();
            // The weights belong to copy_, the model the run was made on, so both are passed
            // together. If the job ended without a run, this call is skipped and the main window
            // keeps its network.
            bench_.keepRepeatedRun(copy_, run.weights,
                                   QStringLiteral("répéter : graine %1").arg(run.seed));
        }
    });
    updateActions();
}

void RepeatView::showResult(const formes::RepeatedRunsResult& result) {
    const std::string separator = QLocale().decimalPoint().toStdString();
    table_->setRowCount(int(result.runs.size()));
    for (int row = 0; row < int(result.runs.size()); ++row) {
        const formes::RepeatedRun& run = result.runs[std::size_t(row)];
        // A run may come without an evaluation; its cells then take the default texts instead of
        // reading an absent value.
        const formes::EvaluationTexts texts =
            run.evaluation ? formes::FormatEvaluation(*run.evaluation, separator)
                           : formes::EvaluationTexts{};
        const QStringList cells{
            QString::number(run.seed),
            QString::number(run.result.learnings),
            QString::number(run.result.recognitions),
            run.result.stopped ? QStringLiteral("arrêté") : QStringLiteral("règle"),
            QString::fromStdString(texts.winningMean),
            QString::fromStdString(texts.gapMean),
            QString::fromStdString(texts.runnerUpGapMean),
            QString::fromStdString(texts.runnerUpGapMin)};
        for (int column = 0; column < cells.size(); ++column) {
            // The table takes ownership of the item in setItem(), so nothing here deletes it.
            auto* item = new QTableWidgetItem(cells[column]);
            // The end of the run is the one column of words; the numbers are aligned right so that
            // their digits line up.
            if (column != kEnd) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
    }
    // The median of whole counts is whole or half-way between two.
    const double m = result.medianRecognitions;
    // Comparing with the truncated value tells the two cases apart: counts of 120 and 124 give
    // 122, shown without a decimal, while 120 and 125 give 122.5 and keep one.
    const QString median = m == double(std::int64_t(m)) ? QString::number(std::int64_t(m))
                                                        : QLocale().toString(m, 'f', 1);
    // Each arg() fills the lowest number left, so the calls must stay in the order of the markers.
    summary_->setText(QStringLiteral("%1 essais%2, %3 arrivés à la règle, médiane %4 "
                                     "reconnaissances")
                          .arg(result.runs.size())
                          .arg(result.cancelled ? QStringLiteral(" (annulé)") : QString())
                          .arg(result.metRule)
                          .arg(median));
}

void RepeatView::updateActions() {
    const bool idle = !busy();
    // During a job the button has to stay enabled, as it is the way to cancel. When idle it needs
    // at least one class and no automatic learning in the main window.
    repeat_->setEnabled(!idle || (bench_.model().ClassCount > 0 && !bench_.autoLearningRunning()));
    // Keeping needs a finished batch and a current row, and waits for any job or automatic
    // learning to end, since it replaces the network of the main window.
    keep_->setEnabled(idle && shown_ && table_->currentRow() >= 0 && !bench_.autoLearningRunning());
    for (QSpinBox* box : {runs_, firstSeed_, stepCap_}) box->setEnabled(idle);
}
