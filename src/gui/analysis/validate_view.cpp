/*
 * Cross-validates the model on a background thread, then shows each fold, a summary and the summed
 * confusion. validateClicked() checks the shapes, freezes the options and a copy of the model, and
 * starts the job; finished() receives its result or its exception, and showResult() fills the
 * widgets. The same button cancels a running job through cancel_, which the worker shares. copy_
 * and classNames_ keep the state at the start, so the results and the fold that keepClicked()
 * hands over still match the model they came from. updateActions() derives what can be clicked
 * from the current state.
 */
#include "validate_view.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis_view.h"
#include "guarded.h"
#include "platform/platform.h"
#include "repeated_runs.h"
#include "workbench.h"

namespace {

// Captions of one button with two roles; validateClicked() learns the current role from busy(),
// not from the text.
const QString kValidateCaption = QStringLiteral("valider");
const QString kCancelCaption = QStringLiteral("annuler");

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignRight) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

QString Percent(double rate) { return LocaleNumber(rate * 100, 1) + QStringLiteral(" %"); }

// Holds what the two tables share. The vertical header is left visible here because the confusion
// table writes its class names in it; the folds' table hides its own.
void SetUpTable(QTableWidget* table) {
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

}  // namespace

ValidateView::ValidateView(Workbench& bench, QWidget* parent)
    : QWidget(parent),
      ExportableView(*this, bench.platform()),
      bench_(bench),
      worker_(new BackgroundThread(QStringLiteral("valider"), QThread::InheritPriority, nullptr)) {
    setObjectName(QStringLiteral("ValidateView"));
    byFolds_ = new QRadioButton(QStringLiteral("plis"));
    byFolds_->setObjectName(QStringLiteral("rbValidateFolds"));
    byFolds_->setChecked(true);
    byShare_ = new QRadioButton(QStringLiteral("part de test"));
    byShare_->setObjectName(QStringLiteral("rbValidateShare"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(byFolds_);
    choice->addButton(byShare_);
    folds_ = new QSpinBox;
    folds_->setObjectName(QStringLiteral("sbValidateFolds"));
    folds_->setRange(2, 1000);
    folds_->setValue(5);
    share_ = new QSpinBox;
    share_->setObjectName(QStringLiteral("sbValidateShare"));
    share_->setRange(1, 99);
    share_->setValue(20);
    share_->setSuffix(QStringLiteral(" %"));
    seed_ = new QSpinBox;
    seed_->setObjectName(QStringLiteral("sbValidateSeed"));
    // The spin box holds an int, so seeds above its maximum cannot be typed; as none is negative,
    // the cast to std::uint32_t in validateClicked() keeps the value.
    seed_->setRange(0, std::numeric_limits<int>::max());
    seed_->setValue(1);
    stepCap_ = new QSpinBox;
    stepCap_->setObjectName(QStringLiteral("sbValidateStepCap"));
    stepCap_->setRange(1, std::numeric_limits<int>::max());
    stepCap_->setValue(100000);
    stepCap_->setToolTip(QStringLiteral("un pli arrivé à ce pas s'arrête, comme après « stop »"));

    validate_ = new QPushButton(kValidateCaption);
    validate_->setObjectName(QStringLiteral("btnValidate"));
    keep_ = new QPushButton(QStringLiteral("garder ce réseau"));
    keep_->setObjectName(QStringLiteral("btnValidateKeep"));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pbValidate"));
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p %"));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("lbValidateSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // These nine headings, the cells in showResult() and the rows in table() follow one order, and
    // showResult() also relies on column 5 being "fin" for its alignment.
    table_ = new QTableWidget(0, 9);
    table_->setObjectName(QStringLiteral("tblValidate"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("pli"), QStringLiteral("apprises"), QStringLiteral("testées"),
         QStringLiteral("apprentissages"), QStringLiteral("reconnaissances"), QStringLiteral("fin"),
         QStringLiteral("taux (test)"), QStringLiteral("taux (apprises)"),
         QStringLiteral("prototype le plus proche")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    SetUpTable(table_);
    confusion_ = new QTableWidget(0, 0);
    confusion_->setObjectName(QStringLiteral("tblValidateConfusion"));
    confusion_->setSelectionMode(QAbstractItemView::NoSelection);
    SetUpTable(confusion_);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(byFolds_, folds_);
    form->addRow(byShare_, share_);
    form->addRow(QStringLiteral("graine"), seed_);
    form->addRow(QStringLiteral("pas max. par pli"), stepCap_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(validate_);
    buttons->addWidget(progress_, 1);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Chaque pli apprend, avec les options de l'apprentissage auto (formes incluses), sur "
        "les autres tours de formes (une de chaque classe), puis est noté sur les formes qu'il "
        "n'a jamais vues ; sur une copie : le réseau de la fenêtre principale ne change pas."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(table_, 2);
    layout->addWidget(summary_);
    layout->addWidget(new QLabel(QStringLiteral(
        "Confusion sur les formes mises de côté, tous plis réunis (lignes : classe attendue ; "
        "colonnes : classe gagnante)")));
    // The label above has no variable, so it is fetched back as the layout's last item; nothing
    // may be added to the layout between the two statements.
    layout->itemAt(layout->count() - 1)->widget()->setProperty("wordWrap", true);
    layout->addWidget(confusion_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(keep_);
    bottom->addStretch(1);
    addExportButtons(bottom);
    layout->addLayout(bottom);

    connect(validate_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { validateClicked(); }); });
    connect(keep_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { keepClicked(); }); });
    // The button group keeps exactly one of the two choices on, so a toggle of byFolds_ tells of
    // both.
    connect(byFolds_, &QRadioButton::toggled, this, [this] { updateActions(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateActions(); });
    // The network and the automatic runs belong to the main window but decide what is allowed
    // here, so each of these signals has the buttons worked out again.
    connect(&bench_, &Workbench::networkChanged, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunStarted, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunFinished, this, [this] { updateActions(); });
    updateActions();
}

ValidateView::~ValidateView() {
    // The folds under way stop at their next step; the thread then ends with them.
    cancel_ = true;
    // The worker was made without a parent, so it is deleted by hand, and in the body of the
    // destructor, while copy_ and cancel_ still exist: the job uses both.
    delete worker_;
}

// The picture shows the folds' table only; the confusion table and the summary are not in it.
QImage ValidateView::picture() const { return WidgetPicture(*table_); }

// Exports the folds last shown, or the header alone before a first result and while a job runs.
// Fold numbers start at 0 here and at 1 on the screen, and a fold without a rate is written as 0.
QList<QStringList> ValidateView::table() const {
    QList<QStringList> rows{{"pli", "apprises", "testees", "apprentissages", "reconnaissances",
                             "fin", "taux_test", "taux_apprises", "prototype"}};
    if (!shown_) return rows;
    for (const formes::FoldResult& fold : shown_->folds) {
        rows << QStringList{QString::number(fold.fold),
                            QString::number(fold.trainShapes),
                            QString::number(fold.testShapes),
                            QString::number(fold.run.learnings),
                            QString::number(fold.run.recognitions),
                            fold.run.stopped ? QStringLiteral("arrete") : QStringLiteral("regle"),
                            ShortestText(fold.test.Rate().value_or(0)),
                            ShortestText(fold.train.Rate().value_or(0)),
                            ShortestText(fold.baseline.Rate().value_or(0))};
    }
    return rows;
}

// One click either asks the running job to stop, or checks the shapes and starts a new one. After
// a cancel the button keeps its caption until finished() runs, since the folds need a moment to
// stop.
void ValidateView::validateClicked() {
    if (busy()) {
        cancel_ = true;  // the folds under way stop at their next step
        return;
    }
    const formes::AnnModel& model = bench_.model();
    // Also keeps the remainder below from dividing by zero.
    if (model.ClassCount == 0) return;
    // The shapes must divide evenly among the classes: with 4 classes, 12 shapes make 3 rounds,
    // while 10 leave a remainder of 2 and are refused.
    if (model.ShapeCount == 0 || model.ShapeCount % model.ClassCount != 0) {
        bench_.platform().showMessage(
            this, QStringLiteral("il faut des tours complets de formes (une de chaque classe)"));
        return;
    }
    formes::HoldOut holdOut;
    holdOut.folds = folds_->value();
    // Setting testShare is what selects the share instead of the folds, and the message below
    // tells the two apart by it. The box runs from 1 to 99, so 20 becomes 0.2 and the share never
    // reaches 0 or 1.
    if (byShare_->isChecked()) holdOut.testShare = share_->value() / 100.0;
    const std::int32_t rounds = formes::RoundCount(model);
    if (formes::HoldOutProblem(rounds, holdOut)) {
        bench_.platform().showMessage(
            this, holdOut.testShare
                      ? QStringLiteral("une part de test de %1 % de %2 tours ne laisse aucun tour "
                                       "d'un côté")
                            .arg(share_->value())
                            .arg(rounds)
                      : QStringLiteral("%1 plis demandent au moins autant de tours de formes ; "
                                       "la liste en a %2")
                            .arg(holdOut.folds)
                            .arg(rounds));
        return;
    }
    // The fields are read now, as a run of "apprentissage auto" reads them.
    const float interval = bench_.initInterval();
    formes::FoldRunOptions options;
    options.run = bench_.autoRunOptions();
    options.maxSteps = stepCap_->value();
    const formes::Continuity continuity = bench_.continuity();
    // The function returns a value captured now, so the job never reads the main window's fields
    // from its own thread, and a change made there during the run has no effect on it.
    options.continuity = [continuity] { return continuity; };
    // Each fold starts from the weights of `formes-cli auto --seed s` on the same lists.
    options.prepare = [interval](formes::AnnModel& copy, std::uint32_t seed) {
        formes::DrawSeededStart(copy, seed, interval);
    };
    // The job holds a pointer to this member, so the view must outlive the job; the destructor
    // sees to that.
    options.cancel = &cancel_;
    // keepClicked() takes the weights straight from the fold's result, so they have to be kept
    // with it.
    options.keepWeights = true;
    // The worker reads copy_ without a lock. That holds because this is the only place that writes
    // it, and the busy() test at the top keeps it from being reached during a job.
    copy_ = model;
    classNames_ = bench_.entryNames(formes::ListKind::Classes);

    cancel_ = false;
    progress_->setRange(0, holdOut.FoldCount());
    progress_->setValue(0);
    table_->setRowCount(0);
    confusion_->setRowCount(0);
    confusion_->setColumnCount(0);
    summary_->clear();
    // With shown_ empty, the keep button stays disabled and table() exports no old folds while the
    // new ones are computed.
    shown_.reset();
    validate_->setText(kCancelCaption);

    // The count arrives from the job, outside the window's thread, where widgets must not be
    // touched; the queued call sets the bar in this view's thread, and Qt drops it if the view is
    // gone.
    const auto progress = [this](std::int32_t done) {
        QMetaObject::invokeMethod(
            this, [this, done] { progress_->setValue(done); }, Qt::QueuedConnection);
    };
    // A pool of their own, of the window's count: on the window's pool the folds would
    // hold up every recognition of the window until the last one ends.
    const int threads = bench_.pool().Threads();
    const std::uint32_t seed = std::uint32_t(seed_->value());
    using Outcome = std::pair<std::shared_ptr<formes::CrossValidation>, std::exception_ptr>;
    worker_->run<Outcome>(
        [this, options, holdOut, seed, threads, progress] {
            Outcome outcome;
            // An exception must not leave the worker's function, so it travels in the outcome and
            // finished() throws it again where it can be shown. The result pointer is null in that
            // case.
            try {
                // The pool lives inside the job, so its threads are gone before the outcome is
                // handed over.
                formes::WorkerPool pool(threads);
                outcome.first = std::make_shared<formes::CrossValidation>(
                    formes::RunFolds(copy_, options, seed, holdOut, pool, std::nullopt, progress));
            } catch (...) {
                outcome.second = std::current_exception();
            }
            return outcome;
        },
        [this](Outcome outcome) { finished(outcome.first, outcome.second); });
    // Called after the job has started, so that busy() disables the fields and leaves the button
    // free to cancel.
    updateActions();
}

// The caption is put back first, outside guarded(), so it returns after a failure too. The error
// is thrown again before the result is read, since the pointer is null then; shown_ stays empty
// and there is nothing to keep.
void ValidateView::finished(std::shared_ptr<formes::CrossValidation> result,
                            std::exception_ptr error) {
    validate_->setText(kValidateCaption);
    guarded(this, bench_.platform(), [&] {
        if (error) std::rethrow_exception(error);
        shown_ = std::move(*result);
        showResult(*shown_);
    });
    updateActions();
}

void ValidateView::showResult(const formes::CrossValidation& result) {
    table_->setRowCount(int(result.folds.size()));
    for (int row = 0; row < int(result.folds.size()); ++row) {
        const formes::FoldResult& fold = result.folds[std::size_t(row)];
        const QStringList cells{
            QString::number(fold.fold + 1),
            QString::number(fold.trainShapes),
            QString::number(fold.testShapes),
            QString::number(fold.run.learnings),
            QString::number(fold.run.recognitions),
            fold.run.stopped ? QStringLiteral("arrêté") : QStringLiteral("règle"),
            RateText(fold.test),
            RateText(fold.train),
            RateText(fold.baseline)};
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column,
                            Cell(cells[column], column == 5 ? Qt::AlignLeft : Qt::AlignRight));
    }
    const formes::FoldsSummary& s = result.summary;
    // A cancelled job can come back with some folds or with none. With none, the mean and the
    // other figures would describe nothing, so only the cancel is reported.
    if (result.folds.empty()) {
        summary_->setText(QStringLiteral("annulé : aucun pli fini"));
    } else {
        // After a cancel the figures cover the folds that came back: 3 of them give "3 plis
        // (annulé) : moyenne ...".
        summary_->setText(QStringLiteral("%1 %2%3 : moyenne %4 ± %5 (min. %6, max. %7) ; "
                                         "prototype le plus proche, sans apprentissage : %8")
                              .arg(s.folds)
                              .arg(s.folds == 1 ? QStringLiteral("pli") : QStringLiteral("plis"))
                              .arg(result.cancelled ? QStringLiteral(" (annulé)") : QString())
                              .arg(Percent(s.mean), Percent(s.sd), Percent(s.min), Percent(s.max),
                                   Percent(s.baselineMean)));
    }
    // The held-out shapes' confusion, summed over the folds.
    const int n = copy_.ClassCount;
    // Sized from copy_, not from the workbench's model, whose classes may have changed since the
    // job began.
    confusion_->setRowCount(n);
    confusion_->setColumnCount(n);
    QStringList headers;
    // A class without a name in the list is headed by its number, so there are always n headers.
    for (int k = 0; k < n; ++k)
        headers << (k < classNames_.size() ? classNames_[k] : QString::number(k));
    confusion_->setHorizontalHeaderLabels(headers);
    confusion_->setVerticalHeaderLabels(headers);
    const formes::ConfusionMatrix sum = formes::SummedTestConfusion(result.folds, n);
    for (int e = 0; e < n; ++e) {
        for (int w = 0; w < n; ++w) {
            QTableWidgetItem* item = Cell(QString::number(sum[std::size_t(e)][std::size_t(w)]));
            // The diagonal holds the shapes whose winner is the expected class, set in bold to
            // stand out from the errors.
            if (e == w) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            confusion_->setItem(e, w, item);
        }
    }
}

// The table's row serves as index into the folds: showResult() writes them in order and sorting is
// not turned on. copy_ goes along with the weights because they were learned on it, not on the
// model now in the window.
void ValidateView::keepClicked() {
    const int row = table_->currentRow();
    if (busy() || !shown_ || row < 0 || row >= int(shown_->folds.size())) return;
    const formes::FoldResult& fold = shown_->folds[std::size_t(row)];
    bench_.keepRepeatedRun(copy_, fold.weights,
                           QStringLiteral("valider : pli %1").arg(fold.fold + 1));
}

// While a job runs, the validate button stays enabled, as it is then the way to cancel. When idle
// it needs at least one class and no automatic run in the main window; keeping a fold needs a
// result and a current row as well.
void ValidateView::updateActions() {
    const bool idle = !busy();
    validate_->setEnabled(!idle ||
                          (bench_.model().ClassCount > 0 && !bench_.autoLearningRunning()));
    keep_->setEnabled(idle && shown_ && table_->currentRow() >= 0 && !bench_.autoLearningRunning());
    for (QWidget* box : {static_cast<QWidget*>(byFolds_), static_cast<QWidget*>(byShare_),
                         static_cast<QWidget*>(seed_), static_cast<QWidget*>(stepCap_)})
        box->setEnabled(idle);
    // The folds and the share each follow their own radio button, so only the number that will be
    // used can be edited.
    folds_->setEnabled(idle && byFolds_->isChecked());
    share_->setEnabled(idle && byShare_->isChecked());
}
