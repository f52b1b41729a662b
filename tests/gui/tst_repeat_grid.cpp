// The grid of "Répéter": each point's runs against the core's run of the same
// settings and seed and against formes-cli auto, the spread and the chart from
// those runs, keeping one run, cancel, the values refused, and the command line
// shown for the same grid.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <charconv>

#include "analysis.h"
#include "analysis/analysis_view.h"
#include "analysis/analysis_window.h"
#include "analysis/grid_chart.h"
#include "analysis/grid_panel.h"
#include "analysis/repeat_view.h"
#include "auto_learning.h"
#include "cli_json.h"
#include "evaluation.h"
#include "grid_figures.h"
#include "gui_test_main.h"
#include "program_pool.h"
#include "repeated_runs.h"
#include "window_harness.h"

namespace {

// The main window with its analysis window open on the grid. `grid` belongs to that window and
// goes with it, so the pointer is valid no longer than the harness.
struct GridHarness : WindowHarness {
    GridPanel* grid = nullptr;

    GridHarness() {
        window->openAnalysis();
        AnalysisWindow* analysis = window->analysisWindow();
        auto* view = analysis->findChild<RepeatView*>();
        // Stops the process, as the next lines and the tests use the view and its grid unchecked.
        if (!view) qFatal("no repeat view");
        analysis->tabs()->setCurrentWidget(view);
        // The grid is a page inside the repeat page, so both levels have to be made current before
        // its widgets are shown.
        view->pages()->setCurrentWidget(view->grid());
        grid = view->grid();
        analysis->resize(900, 700);
        if (!QTest::qWaitForWindowExposed(analysis)) qWarning("analysis not exposed");
    }

    // Chooses the settings by their command line's names ("" for no second one).
    void choose(const QString& first, const QString& firstValues, const QString& second = {},
                const QString& secondValues = {}) {
        // The name has to match settingNames() exactly: an unknown one gives index -1, which
        // leaves the box without a choice.
        grid->settingBox(0)->setCurrentIndex(int(GridPanel::settingNames().indexOf(first)));
        grid->valuesEdit(0)->setText(firstValues);
        // The second box has one entry more, "none", in front, so each name sits one place further
        // than in the first box. A misspelt second name gives -1 + 1 = 0 and silently means no
        // second setting.
        grid->settingBox(1)->setCurrentIndex(
            second.isEmpty() ? 0 : int(GridPanel::settingNames().indexOf(second)) + 1);
        if (!second.isEmpty()) grid->valuesEdit(1)->setText(secondValues);
    }
    // Runs the grid to its end.
    bool run(int firstSeed, int lastSeed, int cap) {
        // Both ends are included: seeds 2 to 4 make three runs at each point.
        grid->firstSeedBox()->setValue(firstSeed);
        grid->lastSeedBox()->setValue(lastSeed);
        grid->stepCapBox()->setValue(cap);
        QTest::mouseClick(grid->runButton(), Qt::LeftButton);
        // Events are handled during the wait; false means that the grid was still busy after 30 s.
        // A grid refused at the click gives true at once, so callers check the point count as
        // well.
        return QTest::qWaitFor([&] { return !grid->busy(); }, 30000);
    }
    // Valid only for a cell the table has filled, as item() is null elsewhere.
    QString cell(int row, int column) const {
        return grid->tableWidget()->item(row, column)->text();
    }
};

// The reference for one run of the grid, with the share of entries recognised, from which the
// table and the chart are made.
struct PlainRun {
    formes::AutoLearningResult result;
    formes::RecognitionRate rate;
    std::vector<float> weights;
};

// One run as "apprentissage auto" makes it from the weights of the seed, then its
// evaluation and the rate of every entry.
PlainRun RunFromSeed(formes::AnnModel model, std::uint32_t seed, float interval,
                     const formes::AutoLearningOptions& options, std::int64_t cap) {
    // Draws into the function's own copy of the model, so the runs of a point start from the same
    // model whatever ran before.
    formes::DrawSeededStart(model, seed, interval);
    formes::AutoLearningCallbacks callbacks;
    // True ends the run: with a cap of 9, step 8 is still made and the call for step 9 stops it.
    callbacks.beforeStep = [cap](std::int64_t step) { return step >= cap; };
    PlainRun run;
    run.result = formes::RunAutoLearning(model, options, callbacks, formes::testing::ProgramPool());
    // Has to come before AnalyseEntries. Its return value is not kept, so it counts only through
    // what it leaves in the model, which the analysis then reads.
    formes::Evaluate(model, options.includeShapes, formes::testing::ProgramPool());
    run.rate = formes::RateOf(formes::AnalyseEntries(model), formes::EntrySet::All);
    run.weights = model.Weights;
    return run;
}

// Takes a fraction and writes it as the table does, with one decimal in the default locale and a
// non-breaking space: 0.625 gives "62.5 %" or "62,5 %".
QString Percent(double rate) {
    return QLocale().toString(rate * 100, 'f', 1) + QStringLiteral("\u00a0%");
}

// The lines formes-cli prints, one JSON object each; none when it fails.
std::vector<std::string> SweepLines(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(FORMES_CLI_PATH), arguments);
    // A program that does not start, does not finish within 20 s or returns an error gives an
    // empty list, which the caller catches by checking the number of lines.
    if (!cli.waitForFinished(20000) || cli.exitCode() != 0) return {};
    std::vector<std::string> lines;
    // The output ends with a line break, so the split leaves an empty last piece that is not a
    // JSON object.
    for (const QByteArray& line : cli.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

// from_chars reads a decimal point whatever the locale, as JSON needs. Text that does not begin
// with a number leaves the result at 0.
double Number(const formes::clitest::JsonValue& value) {
    double number = 0;
    std::from_chars(value.text.data(), value.text.data() + value.text.size(), number);
    return number;
}

}  // namespace

// The tests set the main window's fields, then the grid's settings, and run it. The grid takes
// from the main window what it does not vary, so the reference runs and the command lines have to
// repeat both.
class RepeatGridTest : public QObject {
    Q_OBJECT
  private slots:
    // Two settings, three seeds: the points in the grid's order, the last setting
    // varying fastest, each run the core's run of its settings, and the table's and
    // the chart's figures from those runs.
    void eachRunIsTheCoreRunOfItsPointAndSeed() {
        GridHarness h;
        h.addClasses(h.threeClassFiles());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("95");
        // Taken before the grid runs: it is both the start of the reference runs and the state the
        // main window must still be in at the end.
        const formes::AnnModel before = h.model;
        const std::size_t points = h.window->history().size();
        // The points are 60 sequential, 60 restart, 95 sequential and 95 restart. The grid's
        // threshold replaces the 95 typed in the main window for the first two.
        h.choose("threshold", "60 ; 95", "order", "sequential restart");
        const int cap = 9;
        QVERIFY(h.run(2, 4, cap));
        QCOMPARE(h.grid->pointCount(), 4);
        QCOMPARE(h.grid->tableWidget()->rowCount(), 4);
        // Progress counts runs, not points: 4 points of 3 seeds.
        QCOMPARE(h.grid->progress()->value(), 12);

        const float thresholds[] = {60, 95};
        const formes::PresentationOrder orders[] = {formes::PresentationOrder::Sequential,
                                                    formes::PresentationOrder::RestartAfterFailure};
        const QString orderNames[] = {"sequential", "restart"};
        int stopped = 0;
        // The second setting varies fastest, so point / 2 picks the threshold and point % 2 the
        // order: point 2 is 95 with sequential.
        for (int point = 0; point < 4; ++point) {
            formes::AutoLearningOptions options;
            options.stopRule = formes::StopRule::Margin;
            options.threshold = thresholds[point / 2];
            options.order = orders[point % 2];
            QCOMPARE(h.cell(point, 0), QString::number(thresholds[point / 2]));
            QCOMPARE(h.cell(point, 1), orderNames[point % 2]);
            const auto& runs = h.grid->runsAt(point);
            QCOMPARE(int(runs.size()), 3);
            std::vector<double> rates;
            int met = 0;
            for (int s = 0; s < 3; ++s) {
                // Seeds 2, 3 and 4 at each point, with the init interval 0.1 of the main window,
                // which this grid does not vary. The runs of a point are expected in the order of
                // their seeds.
                const PlainRun plain =
                    RunFromSeed(before, std::uint32_t(2 + s), 0.1f, options, cap);
                QCOMPARE(runs[std::size_t(s)].seed, std::uint32_t(2 + s));
                QCOMPARE(runs[std::size_t(s)].result.learnings, plain.result.learnings);
                QCOMPARE(runs[std::size_t(s)].result.recognitions, plain.result.recognitions);
                QCOMPARE(runs[std::size_t(s)].result.stopped, plain.result.stopped);
                QCOMPARE(runs[std::size_t(s)].rate.right, plain.rate.right);
                QCOMPARE(runs[std::size_t(s)].rate.entries, plain.rate.entries);
                // Kept in seed order, because the chart's rates are compared with this list
                // element by element.
                rates.push_back(*plain.rate.Rate());
                met += plain.result.stopped ? 0 : 1;
                stopped += plain.result.stopped ? 1 : 0;
            }
            // Mean, deviation and extremes are worked out from the reference runs, not from the
            // grid's own, so a fault in either the runs or the summing up shows.
            const formes::RateSpread spread = *formes::SpreadOf(rates);
            QCOMPARE(h.cell(point, 2), QStringLiteral("3"));
            QCOMPARE(h.cell(point, 3), QString::number(met));
            QCOMPARE(h.cell(point, 4), Percent(spread.mean));
            // The deviation is shown in percentage points, without the percent sign the other
            // rates carry.
            QCOMPARE(h.cell(point, 5), QLocale().toString(spread.sd * 100, 'f', 1));
            QCOMPARE(h.cell(point, 6), Percent(spread.min));
            QCOMPARE(h.cell(point, 7), Percent(spread.max));
            // The table's file: the figures whole, as fractions.
            QCOMPARE(
                h.grid->table()[point + 1],
                (QStringList{h.cell(point, 0), orderNames[point % 2], "3", QString::number(met),
                             ShortestText(spread.mean), ShortestText(spread.sd),
                             ShortestText(spread.min), ShortestText(spread.max)}));
            // The chart: the first setting along, one line for each order.
            const GridChart::Series& line = h.grid->chart()->series()[std::size_t(point % 2)];
            // One series for each order and one place in it for each threshold: point 3 is series
            // 1, place 1.
            QCOMPARE(line.rates[std::size_t(point / 2)], rates);
            QCOMPARE(*line.means[std::size_t(point / 2)], spread.mean);
        }
        // Makes sure that the cap ended some of the 12 runs and left others to their rule, so the
        // column of runs that met the rule is tested with both kinds.
        QVERIFY2(stopped > 0 && stopped < 12, "the cap should end some runs and not others");
        QCOMPARE(h.grid->chart()->series().size(), std::size_t(2));
        // Row 0 of the exported table is this heading, which is why point p is read at row p + 1
        // above.
        QCOMPARE(h.grid->table()[0],
                 (QStringList{"threshold", "order", "essais", "a_la_regle", "taux_moy",
                              "ecart_type", "taux_min", "taux_max"}));
        QCOMPARE(h.grid->summary()->text(), QStringLiteral("4 points, 12 essais"));
        // The main window's network and history are as they were.
        QCOMPARE(h.model.Weights, before.Weights);
        QCOMPARE(h.window->history().size(), points);
    }

    // A run of the grid is `formes-cli auto --seed s` with the point's settings, and
    // the line shown is the sweep of the same grid.
    void eachRunIsTheCommandLinesRunOfItsPoint() {
        GridHarness h;
        const QStringList classes = h.threeClassFiles();
        QStringList shapes;
        // Six different pictures: white, with each fifth pixel from number i set to 0, 40 or 80.
        // For i = 5 these are pixels 5, 10 ... 60 with grey 40 * (5 % 3) = 80.
        for (int i = 0; i < 6; ++i) {
            std::vector<std::uint8_t> grey(64, 255);
            for (int p = i; p < 64; p += 5) grey[std::size_t(p)] = std::uint8_t(40 * (i % 3));
            shapes << h.writeGrey(QStringLiteral("s%1.bmp").arg(i), 8, 8, grey);
        }
        h.addClasses(classes);
        h.addShapes(shapes);
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("60");
        // The values are typed as the user's locale writes them, while the command line shown has
        // to use points: "0,10 0,12" becomes 0.10,0.12.
        const QString comma = QLocale().decimalPoint();
        h.choose("init-interval", QStringLiteral("0") + comma + "10 0" + comma + "12",
                 "include-shapes", "yes no");
        const int cap = 40;
        QVERIFY(h.run(7, 8, cap));
        // Settings the grid does not vary, here the order, the stop rule and its threshold, appear
        // as plain options with the main window's values. The numbers keep the digits typed, 0.10
        // and not 0.1.
        QCOMPARE(h.grid->commandLine()->text(),
                 QStringLiteral("formes-cli sweep --classes … --shapes … --grid "
                                "init-interval=0.10,0.12 --grid include-shapes=yes,no --seeds 7..8 "
                                "--order sequential --stop margin --threshold 60 --max-steps 40"));
        // The line shown, on the same files, runs the same runs and sums them up alike.
        const QString shown = h.grid->commandLine()->text();
        // The "…" in the line stand for the file names and cannot be run. The test cuts off this
        // beginning and lets WithFiles put the real files in; the rest can be split at spaces
        // because none of its values holds one.
        const QString files = QStringLiteral("formes-cli sweep --classes … --shapes … ");
        QVERIFY(shown.startsWith(files));
        const std::vector<std::string> sweep = SweepLines(
            WithFiles(QStringList{"sweep"} + shown.mid(files.size()).split(' '), classes, shapes));
        // One line for each run, 2 * 2 points of 2 seeds, then one summary for each of the 4
        // points.
        QCOMPARE(sweep.size(), std::size_t(8 + 4));
        for (int point = 0; point < 4; ++point) {
            std::vector<double> rates;
            for (int s = 0; s < 2; ++s) {
                const formes::RepeatedRun& run = h.grid->runsAt(point)[std::size_t(s)];
                formes::clitest::JsonValue line =
                    formes::clitest::ParseJson(sweep[std::size_t(2 * point + s)]);
                QCOMPARE(line["seed"].Integer(), std::int64_t(7 + s));
                QCOMPARE(run.result.learnings, line["learnings"].Integer());
                QCOMPARE(run.result.recognitions, line["recognitions"].Integer());
                QCOMPARE(*run.rate.Rate(), Number(line["rate"]));
                rates.push_back(*run.rate.Rate());
            }
            formes::clitest::JsonValue summary =
                formes::clitest::ParseJson(sweep[std::size_t(8 + point)]);
            const formes::RateSpread spread = *formes::SpreadOf(rates);
            QCOMPARE(spread.mean, Number(summary["rate"]["mean"]));
            QCOMPARE(spread.sd, Number(summary["rate"]["sd"]));
            // The table's file must hold the mean in the same short form as the number the command
            // line printed, once that number is read back.
            QCOMPARE(h.grid->table()[point + 1][4], ShortestText(Number(summary["rate"]["mean"])));
        }

        const char* intervals[] = {"0.10", "0.12"};
        // The same runs once more, each through `auto` with its settings written out, so the grid
        // is checked against the single run and not only against the sweep.
        for (int point = 0; point < 4; ++point) {
            for (int s = 0; s < 2; ++s) {
                QStringList arguments{"auto",
                                      "--seed",
                                      QString::number(7 + s),
                                      "--init-interval",
                                      intervals[point / 2],
                                      "--stop",
                                      "margin",
                                      "--threshold",
                                      "60",
                                      "--max-steps",
                                      QString::number(cap)};
                // The flag takes no value: the even points are those of "yes", and "no" is
                // expressed by leaving it out.
                if (point % 2 == 0) arguments << "--include-shapes";
                formes::clitest::JsonValue json;
                RunCli(WithFiles(arguments, classes, shapes), json);
                // A check that fails inside RunCli ends only that function, so the loop is left
                // here before the JSON is read.
                if (QTest::currentTestFailed()) return;
                const formes::RepeatedRun& run = h.grid->runsAt(point)[std::size_t(s)];
                QCOMPARE(run.result.learnings, json["learnings"].Integer());
                QCOMPARE(run.result.recognitions, json["recognitions"].Integer());
                QCOMPARE(run.result.stopped, json["stopped"].boolean);
            }
        }
    }

    void keepingARunPutsItsWeightsInAsOneChange() {
        GridHarness h;
        h.addClasses(h.threeClassFiles());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("95");
        const formes::AnnModel before = h.model;
        h.choose("order", "sequential restart");
        // Two points of three seeds. Row 1 is the order "restart" and entry 2 of its run list is
        // seed 12, the pair that the reference run below is made with.
        QVERIFY(h.run(10, 12, 400));
        QVERIFY(!h.grid->keepButton()->isEnabled());  // no point chosen yet
        h.grid->tableWidget()->selectRow(1);
        // Choosing a point fills the list with its runs; without a chosen point the button stays
        // off, since there would be no weights to keep.
        QCOMPARE(h.grid->runBox()->count(), 3);
        h.grid->runBox()->setCurrentIndex(2);
        QVERIFY(h.grid->keepButton()->isEnabled());
        // Read after the grid has run, so that the one point more in the history is due to the
        // keep.
        const std::size_t points = h.window->history().size();
        QTest::mouseClick(h.grid->keepButton(), Qt::LeftButton);
        // The keep may go on after the click returns, so the model is read only when the grid is
        // idle.
        QVERIFY(QTest::qWaitFor([&] { return !h.grid->busy(); }, 20000));

        // The margin rule and 95 come from the main window's fields, the order from the chosen
        // point.
        formes::AutoLearningOptions options;
        options.stopRule = formes::StopRule::Margin;
        options.threshold = 95;
        options.order = formes::PresentationOrder::RestartAfterFailure;
        QCOMPARE(h.model.Weights, RunFromSeed(before, 12, 0.1f, options, 400).weights);
        QCOMPARE(h.window->history().size(), points + 1);
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
        // One undo must be enough to return to the weights from before the keep.
        QVERIFY(h.window->undoChange());
        QCOMPARE(h.model.Weights, before.Weights);
    }

    void cancelEndsTheGridWithTheRunsFinished() {
        GridHarness h;
        // One class under the margin rule never passes: every run goes to its cap.
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        const std::vector<float> weights = h.model.Weights;
        // The first point has no cap and so does not end by itself; the second would stop after 5
        // steps. Whenever the cancel comes, it finds the first point still at work.
        h.choose("max-steps", "none 5");
        h.grid->lastSeedBox()->setValue(50);
        // Clicked directly, because run() would wait for an end that does not come without the
        // cancel.
        QTest::mouseClick(h.grid->runButton(), Qt::LeftButton);
        QVERIFY(h.grid->busy());
        QCOMPARE(h.grid->runButton()->text(), QString("annuler"));
        QVERIFY(!h.grid->valuesEdit(0)->isEnabled());
        QTest::qWait(50);  // the window goes on answering meanwhile
        QTest::mouseClick(h.grid->runButton(), Qt::LeftButton);
        // The running work has to notice the cancel first, so the button's text and the summary
        // are checked only after this wait.
        QVERIFY(QTest::qWaitFor([&] { return !h.grid->busy(); }, 20000));
        QCOMPARE(h.grid->runButton()->text(), QString("lancer la grille"));
        QVERIFY(h.grid->summary()->text().endsWith("(annulé)"));
        // The endless point had no run finished; the capped one never started.
        QCOMPARE(h.grid->pointCount(), 2);
        QVERIFY(h.grid->runsAt(0).empty() && h.grid->runsAt(1).empty());
        QCOMPARE(h.model.Weights, weights);
    }

    void valuesASettingCannotTakeAreRefusedBeforeAnyRun_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstValues");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("lastSeed");
        QTest::addColumn<QString>("error");
        // The message names the setting by its label in the window, "ordre", and not by the
        // command line's name used to choose it. It quotes the bad value alone, although the value
        // before it is good.
        QTest::newRow("order") << "order"
                               << "sequential sideways"
                               << "" << 3 << "ordre : « sideways » n'est pas sequential ou restart";
        QTest::newRow("stop") << "stop"
                              << "right"
                              << "" << 3 << "arrêt : « right » n'est pas correct ou margin";
        QTest::newRow("include-shapes")
            << "include-shapes"
            << "oui"
            << "" << 3 << "inclure formes : « oui » n'est pas yes ou no";
        // "none" is the way to ask for no cap, so 0 is refused and not read as unlimited.
        QTest::newRow("max-steps")
            << "max-steps"
            << "0"
            << "" << 3 << "pas max. : « 0 » n'est pas none ni un nombre de pas >= 1";
        // Separators with nothing between them count as no value at all.
        QTest::newRow("no value") << "threshold"
                                  << " ; "
                                  << "" << 3 << "ecart 2° > : aucune valeur";
        // The values of the two settings do not matter here; choosing one setting twice is refused
        // in itself.
        QTest::newRow("same twice") << "order"
                                    << "restart"
                                    << "order" << 3 << "les deux réglages sont le même";
        QTest::newRow("seeds") << "order"
                               << "restart"
                               << "" << 0 << "la dernière graine précède la première";
        // Two points with seeds up to 6000: from seed 1 that is 12000 runs, over the limit of
        // 10000. The limit is on runs, since the seeds alone would pass.
        QTest::newRow("too many") << "order"
                                  << "sequential restart"
                                  << "" << 6000
                                  << "plus de 10000 essais : une telle grille se lance en ligne de "
                                     "commande";
    }
    void valuesASettingCannotTakeAreRefusedBeforeAnyRun() {
        QFETCH(QString, first);
        QFETCH(QString, firstValues);
        QFETCH(QString, second);
        QFETCH(int, lastSeed);
        QFETCH(QString, error);
        GridHarness h;
        h.addClasses(h.threeClassFiles());
        // "restart" is ignored in the rows with an empty second setting, as choose() then leaves
        // the second field alone.
        h.choose(first, firstValues, second, "restart");
        h.grid->lastSeedBox()->setValue(lastSeed);
        QTest::mouseClick(h.grid->runButton(), Qt::LeftButton);
        // Read straight after the click: the refusal has to come before the grid becomes busy.
        QVERIFY(!h.grid->busy());
        // Comparing the whole list also requires that a single error is shown, with no second
        // message after it.
        QCOMPARE(h.platform.errors, QStringList{error});
        QCOMPARE(h.grid->pointCount(), 0);
    }

    // A field of the main window that is not a number stops the grid with the
    // window's own message, as "apprentissage auto" would.
    void aFieldThatIsNotANumberStopsTheGrid() {
        GridHarness h;
        h.addClasses(h.threeClassFiles());
        // The first value, 5, is a good threshold, yet no point may be made from it: one bad value
        // refuses the whole grid.
        h.choose("threshold", "5 x");
        QTest::mouseClick(h.grid->runButton(), Qt::LeftButton);
        QVERIFY(!h.grid->busy());
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.grid->pointCount(), 0);
    }
};

FORMES_GUI_TEST_MAIN(RepeatGridTest)
#include "tst_repeat_grid.moc"
