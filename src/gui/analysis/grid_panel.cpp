/*
 * Runs automatic learning over the combinations of one or two settings' values and a range of
 * seeds, and shows the rates as a table and a chart. A click reads the fields into axes and the
 * axes into points, copies the network and hands one task per point and seed to the worker thread;
 * finished then stores the runs and showResult draws them. Keeping a network runs the chosen seed
 * again on the same copy, this time for its weights. Both jobs share the worker and the cancel_
 * flag, so one must end before another starts.
 */
#include "grid_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "analysis_view.h"
#include "grid_chart.h"
#include "grid_figures.h"
#include "guarded.h"
#include "run_fields.h"
#include "runs_table.h"
#include "sweep_order.h"
#include "view_exports.h"
#include "workbench.h"

namespace {

const QString kRunCaption = QStringLiteral("lancer la grille");
const QString kCancelCaption = QStringLiteral("annuler");
// Beyond this the grid is the command line's, on every core or a cluster.
constexpr std::int64_t kMostRuns = 10000;

// The numbers double as indices into kSettings and as positions in the setting boxes, so the two
// lists must keep the same order: Setting::Stop is 3, and kSettings[3] is the stop rule.
enum class Setting { InitInterval, Continuity, Order, Stop, Threshold, IncludeShapes, MaxSteps };

struct SettingText {
    const char* option;    // formes-cli's name
    const char* caption;   // the main window's
    const char* defaults;  // values offered when the setting is chosen, numbers with a point
};
constexpr SettingText kSettings[] = {
    {"init-interval", "intervalle init", "0.05 0.1 0.2"},
    {"continuity", "continuite min", "off 0.5"},
    {"order", "ordre", "sequential restart"},
    {"stop", "arrêt", "correct margin"},
    {"threshold", "ecart 2° >", "2 5 10"},
    {"include-shapes", "inclure formes", "yes no"},
    {"max-steps", "pas max.", "100 1000 none"},
};
constexpr int kSettingCount = int(sizeof kSettings / sizeof kSettings[0]);

bool IsNumber(Setting setting) {
    return setting == Setting::InitInterval || setting == Setting::Continuity ||
           setting == Setting::Threshold;
}

[[noreturn]] void Refuse(Setting setting, const QString& value, const char* expected) {
    throw std::invalid_argument(QStringLiteral("%1 : « %2 » n'est pas %3")
                                    .arg(QString::fromUtf8(kSettings[int(setting)].caption), value,
                                         QString::fromUtf8(expected))
                                    .toStdString());
}

// What a run of the point reads: the window's fields and the cap on its steps.
struct PointSettings {
    formes::RunFields fields;
    std::optional<std::int64_t> maxSteps;
};

// Puts one grid value over the window's own. Number texts are stored as typed and parsed later by
// points(), through the fields' own readers; words and step counts are checked here, with exact
// lower case spelling, and an unknown one throws through Refuse.
void Apply(Setting setting, const QString& value, PointSettings& settings) {
    formes::RunFields& fields = settings.fields;
    const std::string text = value.toStdString();
    switch (setting) {
        case Setting::InitInterval:
            fields.initInterval = text;
            return;
        case Setting::Continuity:
            fields.continuityEnabled = value != QLatin1String("off");
            if (fields.continuityEnabled) fields.continuityLimit = text;
            return;
        case Setting::Order:
            if (value == QLatin1String("sequential"))
                fields.order = formes::PresentationOrder::Sequential;
            else if (value == QLatin1String("restart"))
                fields.order = formes::PresentationOrder::RestartAfterFailure;
            else
                Refuse(setting, value, "sequential ou restart");
            return;
        case Setting::Stop:
            if (value == QLatin1String("correct"))
                fields.stopRule = formes::StopRule::Correct;
            else if (value == QLatin1String("margin"))
                fields.stopRule = formes::StopRule::Margin;
            else
                Refuse(setting, value, "correct ou margin");
            return;
        case Setting::Threshold:
            fields.threshold = text;
            return;
        case Setting::IncludeShapes:
            if (value != QLatin1String("yes") && value != QLatin1String("no"))
                Refuse(setting, value, "yes ou no");
            fields.includeShapes = value == QLatin1String("yes");
            return;
        case Setting::MaxSteps: {
            if (value == QLatin1String("none")) {
                // Takes away the cap that points() set from the step box, so this point's runs
                // have none.
                settings.maxSteps.reset();
                return;
            }
            bool ok = false;
            // ok turns false for text that is no whole number and for one too large for 64 bits,
            // so both are refused along with 0 and negative counts.
            const qlonglong steps = value.toLongLong(&ok);
            if (!ok || steps < 1) Refuse(setting, value, "none ni un nombre de pas >= 1");
            settings.maxSteps = steps;
            return;
        }
    }
}

// The value as formes-cli reads it: numbers with a point.
QString CommandValue(Setting setting, QString value, const QString& separator) {
    // With a decimal comma, 0,05 becomes 0.05. This has to happen before updateCommand joins the
    // values with commas, or one value would read as two.
    if (IsNumber(setting)) value.replace(separator, QStringLiteral("."));
    return value;
}

QString Percent(double rate) { return LocaleNumber(rate * 100, 1) + QStringLiteral("\u00a0%"); }

// What a point's runs give: their rates in seed order, how many met the rule, the spread.
struct PointFigures {
    std::vector<double> rates;
    int metRule = 0;
    std::optional<formes::RateSpread> spread;
};

// A run without a rate still counts in metRule when it was not stopped, but adds nothing to rates,
// so rates may be shorter than runs and the spread covers just the runs that have one.
PointFigures FiguresOf(const std::vector<formes::RepeatedRun>& runs) {
    PointFigures figures;
    for (const formes::RepeatedRun& run : runs) {
        if (const std::optional<double> rate = run.rate.Rate()) figures.rates.push_back(*rate);
        figures.metRule += run.result.stopped ? 0 : 1;
    }
    figures.spread = formes::SpreadOf(figures.rates);
    return figures;
}

QTableWidgetItem* Cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

QStringList GridPanel::settingNames() {
    QStringList names;
    for (const SettingText& setting : kSettings) names << QString::fromUtf8(setting.option);
    return names;
}

// Builds the widgets first, lays them out, and connects the signals last, so that filling the
// boxes and setting the seeds calls no handler while members are still unset. Since those first
// changes go unheard, settingChosen is then called by hand for both axes to fill in the default
// values and the command line.
GridPanel::GridPanel(Workbench& bench, QWidget* parent)
    : QWidget(parent),
      bench_(bench),
      worker_(new BackgroundThread(QStringLiteral("grille"), QThread::InheritPriority, nullptr)) {
    setObjectName(QStringLiteral("GridPanel"));
    setting1_ = new QComboBox;
    setting1_->setObjectName(QStringLiteral("cmbGridSetting1"));
    setting2_ = new QComboBox;
    setting2_->setObjectName(QStringLiteral("cmbGridSetting2"));
    // This extra first entry shifts the second box by one against kSettings, which is why
    // settingChosen and axes subtract 1 from its index and get -1 for no second setting.
    setting2_->addItem(QStringLiteral("(aucun)"));
    for (const SettingText& setting : kSettings) {
        setting1_->addItem(QString::fromUtf8(setting.caption));
        setting2_->addItem(QString::fromUtf8(setting.caption));
    }
    values1_ = new QLineEdit;
    values1_->setObjectName(QStringLiteral("edGridValues1"));
    values2_ = new QLineEdit;
    values2_->setObjectName(QStringLiteral("edGridValues2"));
    for (QLineEdit* values : {values1_, values2_})
        values->setToolTip(QStringLiteral("les valeurs, séparées par des espaces ou des « ; »"));
    firstSeed_ = new QSpinBox;
    firstSeed_->setObjectName(QStringLiteral("sbGridFirstSeed"));
    lastSeed_ = new QSpinBox;
    lastSeed_->setObjectName(QStringLiteral("sbGridLastSeed"));
    for (QSpinBox* seed : {firstSeed_, lastSeed_})
        seed->setRange(0, std::numeric_limits<int>::max());
    firstSeed_->setValue(1);
    lastSeed_->setValue(5);
    stepCap_ = new QSpinBox;
    stepCap_->setObjectName(QStringLiteral("sbGridStepCap"));
    stepCap_->setRange(1, std::numeric_limits<int>::max());
    stepCap_->setValue(100000);
    stepCap_->setToolTip(QStringLiteral("un essai arrivé à ce pas s'arrête, comme après « stop »"));

    run_ = new QPushButton(kRunCaption);
    run_->setObjectName(QStringLiteral("btnGrid"));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pbGrid"));
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p %"));

    table_ = new QTableWidget(0, 0);
    table_->setObjectName(QStringLiteral("tblGrid"));
    SetUpRunsTable(*table_);
    chart_ = new GridChart;
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("lbGridSummary"));
    runChoice_ = new QComboBox;
    runChoice_->setObjectName(QStringLiteral("cmbGridRun"));
    runChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    keep_ = new QPushButton(QStringLiteral("garder ce réseau"));
    keep_->setObjectName(QStringLiteral("btnGridKeep"));
    command_ = new QLineEdit;
    command_->setObjectName(QStringLiteral("edGridCommand"));
    command_->setReadOnly(true);
    command_->setToolTip(
        QStringLiteral("la même grille en ligne de commande, pour plus de valeurs ou de graines, "
                       "sur tous les cœurs ou une grappe"));

    auto* form = new QFormLayout;
    for (const auto& [caption, box, values] :
         {std::tuple{QStringLiteral("réglage"), setting1_, values1_},
          std::tuple{QStringLiteral("second réglage"), setting2_, values2_}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(values, 1);
        form->addRow(caption, row);
    }
    auto* seeds = new QHBoxLayout;
    seeds->addWidget(firstSeed_);
    seeds->addWidget(new QLabel(QStringLiteral("à")));
    seeds->addWidget(lastSeed_);
    seeds->addStretch(1);
    form->addRow(QStringLiteral("graines de"), seeds);
    auto* cap = new QHBoxLayout;
    cap->addWidget(stepCap_);
    cap->addStretch(1);
    form->addRow(QStringLiteral("pas max. par essai"), cap);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(run_);
    buttons->addWidget(progress_, 1);
    auto* results = new QSplitter(Qt::Vertical);
    results->addWidget(table_);
    results->addWidget(chart_);
    results->setChildrenCollapsible(false);
    auto* keep = new QHBoxLayout;
    keep->addWidget(new QLabel(QStringLiteral("essai")));
    keep->addWidget(runChoice_);
    keep->addWidget(keep_);
    keep->addStretch(1);
    auto* command = new QHBoxLayout;
    command->addWidget(new QLabel(QStringLiteral("en ligne de commande")));
    command->addWidget(command_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(results, 1);
    layout->addWidget(summary_);
    layout->addLayout(keep);
    layout->addLayout(command);

    connect(run_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { runClicked(); }); });
    connect(keep_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { keepClicked(); }); });
    connect(setting1_, &QComboBox::currentIndexChanged, this, [this] { settingChosen(0); });
    connect(setting2_, &QComboBox::currentIndexChanged, this, [this] { settingChosen(1); });
    for (QLineEdit* values : {values1_, values2_})
        connect(values, &QLineEdit::textChanged, this, [this] { updateCommand(); });
    for (QSpinBox* box : {firstSeed_, lastSeed_, stepCap_})
        connect(box, &QSpinBox::valueChanged, this, [this] { updateCommand(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { showRuns(); });
    connect(runChoice_, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::networkChanged, this, [this] {
        updateActions();
        updateCommand();
    });
    connect(&bench_, &Workbench::autoRunStarted, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunFinished, this, [this] { updateActions(); });
    settingChosen(0);
    settingChosen(1);
}

// Raises the flag first so that runs under way end early and waiting tasks do nothing, then
// deletes the worker. This is done in the body because the tasks read copy_ and cancel_, which are
// destroyed after it.
GridPanel::~GridPanel() {
    cancel_ = true;
    delete worker_;
}

// Replaces the axis's values with the defaults of the setting just chosen, dropping whatever was
// typed. Axis 0 is the first box and 1 the second. With a decimal comma, 0.05 0.1 0.2 is offered
// as 0,05 0,1 0,2, in keeping with the window's own fields.
void GridPanel::settingChosen(int axis) {
    QComboBox* box = settingBox(axis);
    QLineEdit* values = valuesEdit(axis);
    const int setting = axis == 0 ? box->currentIndex() : box->currentIndex() - 1;
    values->setEnabled(setting >= 0 && !busy());
    if (setting < 0) {
        values->clear();
    } else {
        QString defaults = QString::fromUtf8(kSettings[setting].defaults);
        if (IsNumber(Setting(setting)))
            defaults.replace(QLatin1Char('.'),
                             QString::fromStdString(bench_.runFields().decimalSeparator));
        values->setText(defaults);
    }
    updateCommand();
}

// Reads the boxes as they stand, without checking the values, because updateCommand calls it while
// the user is typing; points() does the checks. The first setting comes first, and the second
// follows when one is chosen, so the result holds one or two axes.
std::vector<GridPanel::Axis> GridPanel::axes() const {
    std::vector<Axis> axes;
    // A comma is no separator, since it may be the decimal sign: "0,05; 0,1" gives the two values
    // 0,05 and 0,1.
    const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    const int second = setting2_->currentIndex() - 1;
    for (const auto& [setting, values] :
         {std::pair{setting1_->currentIndex(), values1_}, std::pair{second, values2_}}) {
        if (setting < 0) continue;
        axes.push_back({setting, values->text().split(separators, Qt::SkipEmptyParts)});
    }
    return axes;
}

// Makes one point for each combination of the axes' values: three values by two give six points.
// It throws std::invalid_argument on an empty axis, a repeated setting or a refused word, and
// writes to no member, so runClicked can call it before it gives up the previous result.
std::vector<GridPanel::Point> GridPanel::points(const std::vector<Axis>& axes) const {
    std::vector<std::int64_t> sizes;
    for (const Axis& axis : axes) {
        if (axis.values.isEmpty())
            throw std::invalid_argument(QStringLiteral("%1 : aucune valeur")
                                            .arg(QString::fromUtf8(kSettings[axis.setting].caption))
                                            .toStdString());
        sizes.push_back(axis.values.size());
    }
    // The second value would overwrite the first in Apply, and points with different labels would
    // run alike.
    if (axes.size() == 2 && axes[0].setting == axes[1].setting)
        throw std::invalid_argument("les deux réglages sont le même");
    PointSettings base;
    base.fields = bench_.runFields();
    // The cap of the step box holds for each point unless max-steps is on the grid, in which case
    // Apply replaces it or takes it away.
    base.maxSteps = stepCap_->value();
    std::vector<Point> points;
    const std::int64_t count = formes::GridPointCount(sizes);
    for (std::int64_t index = 0; index < count; ++index) {
        Point point;
        // A fresh copy for each point, so that nothing set for one combination carries over to the
        // next.
        PointSettings settings = base;
        for (const std::int64_t value : formes::GridPointValues(sizes, index))
            point.valueIndex.push_back(int(value));
        for (std::size_t a = 0; a < axes.size(); ++a) {
            point.values << axes[a].values[point.valueIndex[a]];
            Apply(Setting(axes[a].setting), point.values.last(), settings);
        }
        // Read now, as a run of "apprentissage auto" reads its fields at its start:
        // a value that is not a number stops the grid before any run.
        point.interval = settings.fields.InitInterval();
        point.continuity = settings.fields.ContinuityOption();
        point.options.run = settings.fields.AutoOptions(bench_.model());
        point.options.includeShapesInEvaluation = point.options.run.includeShapes;
        point.options.maxSteps = settings.maxSteps;
        point.options.measureRate = true;
        points.push_back(std::move(point));
    }
    return points;
}

// None of the signals connected in the constructor reports a change to the window's run fields, so
// the command line is built again whenever the panel comes into view.
void GridPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCommand();
}

// One button both starts and cancels, so a click while busy just raises the flag; the button goes
// back to its first caption in finished. Otherwise the checks that throw on bad input come before
// the previous result is cleared, so a refused grid leaves that result in sight and usable.
void GridPanel::runClicked() {
    if (busy()) {
        cancel_ = true;  // the runs under way stop at their next step
        return;
    }
    updateCommand();
    if (bench_.model().ClassCount == 0) return;
    if (lastSeed_->value() < firstSeed_->value())
        throw std::invalid_argument("la dernière graine précède la première");
    const std::vector<Axis> axes = this->axes();
    std::vector<Point> points = this->points(axes);
    // Widened before the subtraction because the range 0 to 2147483647 holds 2147483648 seeds, one
    // more than an int can count. Six points with seeds 1 to 5 make 30 runs.
    const std::int64_t seeds = std::int64_t(lastSeed_->value()) - firstSeed_->value() + 1;
    if (std::int64_t(points.size()) * seeds > kMostRuns)
        throw std::invalid_argument(
            QStringLiteral("plus de %1 essais : une telle grille se lance en ligne de commande")
                .arg(kMostRuns)
                .toStdString());
    // The boxes can be changed once the grid has run, so the axes that were run are kept apart for
    // the table, the chart and the export.
    ranAxes_ = axes;
    points_ = std::move(points);
    // The worker reads this copy, so learning in the main window meanwhile changes neither the
    // grid's runs nor one repeated later by keepClicked. It is replaced at this point because
    // busy() has been ruled out above.
    copy_ = bench_.model();
    table_->setRowCount(0);
    runChoice_->clear();
    summary_->clear();
    chart_->setData(QString(), {}, {});
    shown_ = false;
    startBatch();
}

// Starts the runs of points_ on the worker; runClicked must have filled points_ and copy_ first.
// The seeds are read from the boxes now and captured by value. runClicked's limit of 10000 runs is
// also what keeps the int arithmetic on seeds and progress from overflowing.
void GridPanel::startBatch() {
    cancel_ = false;
    const std::uint32_t firstSeed = std::uint32_t(firstSeed_->value());
    const std::int32_t seeds = lastSeed_->value() - firstSeed_->value() + 1;
    progress_->setRange(0, int(points_.size()) * seeds);
    progress_->setValue(0);
    run_->setText(kCancelCaption);

    // What each point runs with, copied for the worker thread.
    struct Job {
        formes::RepeatedRunsOptions options;
        formes::RepeatedRunsCallbacks callbacks;
    };
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < points_.size(); ++p) {
        Job job;
        job.options = points_[p].options;
        job.callbacks = callbacksOf(points_[p]);
        jobs.push_back(std::move(job));
    }
    // A pool of its own, of the window's count, as "Répéter" takes: the window's
    // recognitions never wait for the grid.
    const int threads = bench_.pool().Threads();
    worker_->run<std::shared_ptr<Outcome>>(
        [this, jobs, threads, firstSeed, seeds] {
            auto outcome = std::make_shared<Outcome>();
            try {
                // Every point's every seed is one task, in the grid's order: the
                // points, then the seeds; each run on one thread where there are several.
                const std::int64_t count = std::int64_t(jobs.size()) * seeds;
                // One slot per task, sized beforehand, so that tasks on different threads write to
                // different elements and need no lock. A slot still empty at the end marks a run
                // that was cancelled.
                std::vector<std::optional<formes::RepeatedRun>> runs(
                    static_cast<std::size_t>(count));
                formes::WorkerPool pool(threads);
                formes::RunTasksInOrder(
                    count, pool,
                    [&](std::int64_t task, formes::WorkerPool& steps) {
                        if (cancel_) return std::string();
                        // With 5 seeds from 1, task 7 is point 7 / 5 = 1 and seed 1 + 7 % 5 = 3.
                        const Job& job = jobs[std::size_t(task / seeds)];
                        runs[std::size_t(task)] =
                            formes::RunOneRepeated(copy_, job.options, job.callbacks,
                                                   firstSeed + std::uint32_t(task % seeds), steps);
                        return std::string();
                    },
                    [this](std::int64_t task, std::string&&) {
                        // Widgets may be touched only on their own thread, so the progress is
                        // posted to the panel's event loop. Tasks are reported in order, so task +
                        // 1 is the number done so far.
                        QMetaObject::invokeMethod(
                            this, [this, task] { progress_->setValue(int(task) + 1); },
                            Qt::QueuedConnection);
                    });
                outcome->runs.resize(jobs.size());
                // Groups the runs by point again. As tasks go up seed by seed, each point's runs
                // stay in seed order, and a cancelled grid still hands over those that were
                // completed, merely with gaps.
                for (std::int64_t task = 0; task < count; ++task) {
                    std::optional<formes::RepeatedRun>& run = runs[std::size_t(task)];
                    if (run)
                        outcome->runs[std::size_t(task / seeds)].push_back(std::move(*run));
                    else
                        outcome->cancelled = true;
                }
            } catch (...) {
                // An error is carried back in the outcome and thrown again in finished, under
                // guarded, instead of being let out of the worker's function.
                outcome->error = std::current_exception();
            }
            return outcome;
        },
        [this](std::shared_ptr<Outcome> outcome) { finished(false, std::move(outcome)); });
    updateActions();
}

// Runs the chosen seed of the selected point again to get its weights. The table row serves as
// index into points_, which holds because showResult fills one row per point in that order. A
// click with no result, no selected row or no run to choose does nothing.
void GridPanel::keepClicked() {
    const int row = table_->currentRow();
    if (busy() || !shown_ || row < 0 || row >= int(points_.size()) ||
        runChoice_->currentIndex() < 0)
        return;
    const Point& point = points_[std::size_t(row)];
    formes::RepeatedRunsOptions options = point.options;
    options.keepWeights = true;
    const formes::RepeatedRunsCallbacks callbacks = callbacksOf(point);
    // The seed comes from the item's data and not from its position, because a cancelled grid can
    // lack some seeds.
    const std::uint32_t seed = runChoice_->currentData().toUInt();
    // The flag may still be up from a cancelled grid, which would end this run before its time.
    cancel_ = false;
    // A range of 0 to 0 makes Qt show a moving bar, as a single run reports no progress here;
    // finished sets a real range again.
    progress_->setRange(0, 0);
    run_->setText(kCancelCaption);
    const int threads = bench_.pool().Threads();
    worker_->run<std::shared_ptr<Outcome>>(
        [this, options, callbacks, seed, threads] {
            auto outcome = std::make_shared<Outcome>();
            try {
                formes::WorkerPool pool(threads);
                // The same run again from its seed: the same bits, now with its weights.
                if (auto run = formes::RunOneRepeated(copy_, options, callbacks, seed, pool))
                    outcome->kept = std::move(run->weights);
                else
                    outcome->cancelled = true;
            } catch (...) {
                outcome->error = std::current_exception();
            }
            return outcome;
        },
        [this](std::shared_ptr<Outcome> outcome) { finished(true, std::move(outcome)); });
    updateActions();
}

// Captures the interval and continuity by value, because the callbacks are called on the worker's
// side after this function has returned. The cancel pointer is to the panel's own flag, shared by
// the runs, so one click stops them all.
formes::RepeatedRunsCallbacks GridPanel::callbacksOf(const Point& point) {
    formes::RepeatedRunsCallbacks callbacks;
    const float interval = point.interval;
    const formes::Continuity continuity = point.continuity;
    // Each run is the command line's `auto --seed s` with the point's settings.
    callbacks.prepare = [interval](formes::AnnModel& model, std::uint32_t seed) {
        formes::DrawSeededStart(model, seed, interval);
    };
    callbacks.continuity = [continuity] { return continuity; };
    callbacks.cancel = &cancel_;
    return callbacks;
}

// Ends both kinds of job: keep tells a repeated run from a grid. The caption and actions are
// restored before the outcome is looked at, so a failed job does not leave the button on its
// cancel caption. The error is thrown again inside guarded, the same wrapper the button clicks go
// through.
void GridPanel::finished(bool keep, std::shared_ptr<Outcome> outcome) {
    run_->setText(kRunCaption);
    if (keep) progress_->setRange(0, 1), progress_->setValue(outcome->kept.empty() ? 0 : 1);
    updateActions();
    guarded(this, bench_.platform(), [&] {
        if (outcome->error) std::rethrow_exception(outcome->error);
        if (!keep) {
            for (std::size_t p = 0; p < outcome->runs.size(); ++p)
                points_[p].runs = std::move(outcome->runs[p]);
            cancelled_ = outcome->cancelled;
            shown_ = true;
            showResult();
        } else if (!outcome->kept.empty()) {
            const Point& point = points_[std::size_t(table_->currentRow())];
            QStringList settings;
            for (std::size_t a = 0; a < ranAxes_.size(); ++a)
                settings << QStringLiteral("%1 %2").arg(
                    QString::fromUtf8(kSettings[ranAxes_[a].setting].caption),
                    point.values[int(a)]);
            bench_.keepRepeatedRun(copy_, outcome->kept,
                                   QStringLiteral("grille : %1, graine %2")
                                       .arg(settings.join(QStringLiteral(", ")))
                                       .arg(runChoice_->currentData().toUInt()));
        }
    });
    updateActions();
}

// Fills the table and the chart in one pass over points_, using ranAxes_ and not the boxes. A
// row's number is its point's index, which showRuns and keepClicked rely on.
void GridPanel::showResult() {
    QStringList header;
    for (const Axis& axis : ranAxes_) header << QString::fromUtf8(kSettings[axis.setting].caption);
    header << QStringLiteral("essais") << QStringLiteral("à la règle")
           << QStringLiteral("taux moy.") << QStringLiteral("é.-t.") << QStringLiteral("min.")
           << QStringLiteral("max.");
    table_->clear();
    table_->setColumnCount(int(header.size()));
    table_->setHorizontalHeaderLabels(header);
    table_->setRowCount(int(points_.size()));

    // The chart's series: one for each value of the second setting, or the only one.
    const Axis& first = ranAxes_.front();
    std::vector<GridChart::Series> series(ranAxes_.size() > 1 ? ranAxes_[1].values.size() : 1);
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (ranAxes_.size() > 1)
            series[s].name = QStringLiteral("%1 %2").arg(
                QString::fromUtf8(kSettings[ranAxes_[1].setting].caption),
                ranAxes_[1].values[int(s)]);
        // Sized for each value in advance, so that a point without runs leaves an empty list and
        // no mean rather than shifting the others.
        series[s].rates.resize(std::size_t(first.values.size()));
        series[s].means.resize(std::size_t(first.values.size()));
    }

    std::int64_t runs = 0;
    for (int row = 0; row < int(points_.size()); ++row) {
        const Point& point = points_[std::size_t(row)];
        const auto [rates, metRule, spread] = FiguresOf(point.runs);
        runs += std::int64_t(point.runs.size());
        int column = 0;
        for (const QString& value : point.values)
            table_->setItem(row, column++, Cell(value, false));
        table_->setItem(row, column++, Cell(QString::number(point.runs.size()), true));
        table_->setItem(row, column++, Cell(QString::number(metRule), true));
        // Without a spread the four cells are left blank rather than shown as zero. The deviation
        // is in percentage points: 0.034 is shown as 3.4.
        const QStringList figures =
            spread ? QStringList{Percent(spread->mean), LocaleNumber(spread->sd * 100, 1),
                                 Percent(spread->min), Percent(spread->max)}
                   : QStringList{QString(), QString(), QString(), QString()};
        for (const QString& figure : figures) table_->setItem(row, column++, Cell(figure, true));

        // valueIndex places the point: {2, 1} goes to the second series at the third value of the
        // first setting. With a single setting there is just series 0.
        GridChart::Series& line = series[point.valueIndex.size() > 1 ? point.valueIndex[1] : 0];
        line.rates[std::size_t(point.valueIndex[0])] = rates;
        if (spread) line.means[std::size_t(point.valueIndex[0])] = spread->mean;
    }
    chart_->setData(QStringLiteral("%1 (taux de reconnaissance de toutes les entrées)")
                        .arg(QString::fromUtf8(kSettings[first.setting].caption)),
                    first.values, std::move(series));
    summary_->setText(QStringLiteral("%1 points, %2 essais%3")
                          .arg(points_.size())
                          .arg(runs)
                          .arg(cancelled_ ? QStringLiteral(" (annulé)") : QString()));
}

void GridPanel::showRuns() {
    // Clearing and filling the box would call updateActions at each change of its index; with its
    // signals blocked, the one call at the end does it.
    const QSignalBlocker blocker(runChoice_);
    runChoice_->clear();
    const int row = table_->currentRow();
    if (shown_ && row >= 0 && row < int(points_.size())) {
        for (const formes::RepeatedRun& run : points_[std::size_t(row)].runs) {
            runChoice_->addItem(
                QStringLiteral("graine %1 : %2%3")
                    .arg(run.seed)
                    .arg(RateText(run.rate))
                    .arg(run.result.stopped ? QStringLiteral(" (arrêté)") : QString()),
                run.seed);
        }
    }
    updateActions();
}

// Writes the grid as a formes-cli command: a --grid option for each axis, and plain options for
// the settings that are not on the grid, taken from the window's fields and the step box. Values
// go in unchecked, so a half-typed one shows too. With a decimal comma, init values 0,05 0,1 read
// --grid init-interval=0.05,0.1.
void GridPanel::updateCommand() {
    const formes::RunFields fields = bench_.runFields();
    const QString separator = QString::fromStdString(fields.decimalSeparator);
    QStringList line{QStringLiteral("formes-cli sweep --classes …")};
    if (bench_.model().ShapeCount > 0) line << QStringLiteral("--shapes …");
    std::vector<bool> onGrid(kSettingCount, false);
    for (const Axis& axis : axes()) {
        onGrid[std::size_t(axis.setting)] = true;
        QStringList values;
        for (const QString& value : axis.values)
            values << CommandValue(Setting(axis.setting), value, separator);
        line << QStringLiteral("--grid %1=%2")
                    .arg(QString::fromUtf8(kSettings[axis.setting].option),
                         values.join(QLatin1Char(',')));
    }
    line << QStringLiteral("--seeds %1..%2").arg(firstSeed_->value()).arg(lastSeed_->value());
    const auto fixed = [&](Setting setting) { return !onGrid[std::size_t(setting)]; };
    const auto number = [&](const std::string& text) {
        return CommandValue(Setting::InitInterval, QString::fromStdString(text), separator);
    };
    if (fixed(Setting::InitInterval))
        line << QStringLiteral("--init-interval %1").arg(number(fields.initInterval));
    // Continuity and shapes add nothing to the line when they are off.
    if (fixed(Setting::Continuity) && fields.continuityEnabled)
        line << QStringLiteral("--continuity %1").arg(number(fields.continuityLimit));
    if (fixed(Setting::IncludeShapes) && fields.includeShapes)
        line << QStringLiteral("--include-shapes");
    if (fixed(Setting::Order))
        line << QStringLiteral("--order %1")
                    .arg(fields.order == formes::PresentationOrder::Sequential
                             ? QStringLiteral("sequential")
                             : QStringLiteral("restart"));
    if (fixed(Setting::Stop))
        line << QStringLiteral("--stop %1")
                    .arg(fields.stopRule == formes::StopRule::Correct ? QStringLiteral("correct")
                                                                      : QStringLiteral("margin"));
    if (fixed(Setting::Threshold))
        line << QStringLiteral("--threshold %1").arg(number(fields.threshold));
    if (fixed(Setting::MaxSteps)) line << QStringLiteral("--max-steps %1").arg(stepCap_->value());
    command_->setText(line.join(QLatin1Char(' ')));
    // setText leaves the cursor at the end, which would scroll a long line to its tail.
    command_->setCursorPosition(0);
}

// Run stays enabled while busy because it is then the cancel button; idle, it needs at least one
// class and no automatic learning under way. The fields are locked during a job. The second values
// box opens only when a second setting is chosen, the same rule as in settingChosen.
void GridPanel::updateActions() {
    const bool idle = !busy();
    run_->setEnabled(!idle || (bench_.model().ClassCount > 0 && !bench_.autoLearningRunning()));
    keep_->setEnabled(idle && shown_ && table_->currentRow() >= 0 && runChoice_->count() > 0 &&
                      !bench_.autoLearningRunning());
    for (QWidget* box : std::initializer_list<QWidget*>{setting1_, setting2_, values1_, firstSeed_,
                                                        lastSeed_, stepCap_, runChoice_})
        box->setEnabled(idle);
    values2_->setEnabled(idle && setting2_->currentIndex() > 0);
}

QImage GridPanel::picture() const {
    // The splitter became the table's parent when the table was added to it, so this takes the
    // table and the chart together.
    QWidget* results = table_->parentWidget();
    return WidgetPicture(*results);
}

// The export names the settings as the command line does, and gives rates as fractions from 0 to 1
// in place of the rounded percentages on screen. Before a result there is just the header.
QList<QStringList> GridPanel::table() const {
    QStringList header;
    for (const Axis& axis : ranAxes_) header << QString::fromUtf8(kSettings[axis.setting].option);
    header << QStringList{"essais", "a_la_regle", "taux_moy", "ecart_type", "taux_min", "taux_max"};
    QList<QStringList> rows{header};
    if (!shown_) return rows;
    for (const Point& point : points_) {
        const PointFigures figures = FiguresOf(point.runs);
        QStringList row = point.values;
        row << QString::number(point.runs.size()) << QString::number(figures.metRule);
        if (const auto& spread = figures.spread)
            row << ShortestText(spread->mean) << ShortestText(spread->sd)
                << ShortestText(spread->min) << ShortestText(spread->max);
        else
            row << QString() << QString() << QString() << QString();
        rows << row;
    }
    return rows;
}
