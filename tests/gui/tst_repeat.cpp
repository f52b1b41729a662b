// "Répéter" in the analysis window: the runs from consecutive seeds on a copy of the
// model, against a plain loop over the same seeds; the main window's network kept
// as it was until a run is kept; cancel; the guards of keeping.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "analysis/analysis_window.h"
#include "analysis/repeat_view.h"
#include "auto_learning.h"
#include "cli_json.h"
#include "evaluation.h"
#include "gui_test_main.h"
#include "program_pool.h"
#include "repeated_runs.h"
#include "window_harness.h"

namespace {

// The main window with its analysis window open on the repeat page. `view` belongs to the analysis
// window, which deletes it, so the pointer must not be used after the harness is gone.
struct RepeatHarness : WindowHarness {
    RepeatView* view = nullptr;

    RepeatHarness() {
        window->openAnalysis();
        AnalysisWindow* analysis = window->analysisWindow();
        view = analysis->findChild<RepeatView*>();
        // Ends the whole process, because the tests use `view` without checking it.
        if (!view) qFatal("no repeat view");
        // Pages that are not current stay hidden; this one has to be shown for the simulated
        // clicks to reach its buttons.
        analysis->tabs()->setCurrentWidget(view);
        analysis->resize(900, 600);
        if (!QTest::qWaitForWindowExposed(analysis)) qWarning("analysis not exposed");
    }

    // Runs the batch to its end.
    bool repeat(int runs, int firstSeed, int cap) {
        // Seeds run from `firstSeed` up by one for each run: 6 runs from 3 use 3 to 8. The wait
        // handles events until the view is idle and gives false after 20 s. It also gives true at
        // once if the click started nothing, so callers still have to check the rows.
        view->runsBox()->setValue(runs);
        view->firstSeedBox()->setValue(firstSeed);
        view->stepCapBox()->setValue(cap);
        QTest::mouseClick(view->repeatButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !view->busy(); }, 20000);
    }
    // The row must already be filled: item() is null for a cell that was never set, and the result
    // is used unchecked.
    QString cell(int row, int column) const {
        return view->tableWidget()->item(row, column)->text();
    }
};

// What a reference run leaves behind for comparison: the counts and the way it ended, and the
// weights it reached.
struct PlainRun {
    formes::AutoLearningResult result;
    std::vector<float> weights;
};

// One run as "apprentissage auto" makes it, evaluation included, from the weights
// of the seed with the init interval 0.1, the window's default options but the
// margin rule.
PlainRun RunFromSeed(formes::AnnModel model, std::uint32_t seed, float threshold, int cap) {
    // The model is passed by value, so the draw and the learning work on a copy and the caller can
    // start each seed from the same model.
    formes::DrawSeededStart(model, seed, 0.1f);
    formes::AutoLearningOptions options;
    options.stopRule = formes::StopRule::Margin;
    options.threshold = threshold;
    formes::AutoLearningCallbacks callbacks;
    // Returning true ends the run and marks it as stopped. With a cap of 9, the call for step 8
    // lets the run go on and the call for step 9 ends it.
    callbacks.beforeStep = [cap](std::int64_t step) { return step >= cap; };
    PlainRun run;
    run.result = formes::RunAutoLearning(model, options, callbacks, formes::testing::ProgramPool());
    formes::Evaluate(
        model, false,
        formes::testing::ProgramPool());  // the run's end: its outputs are the evaluation's
    run.weights = model.Weights;
    return run;
}

}  // namespace

// The tests set the main window's fields first, because the view reads its settings there, then
// run the batch and compare its table with reference runs made from a copy of the model taken
// beforehand.
class RepeatTest : public QObject {
    Q_OBJECT
  private slots:
    void theRunsAreThoseOfAPlainLoopOnACopy() {
        RepeatHarness h;
        h.addClasses(h.threeClassFiles());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        // Margins of 95 % take these runs 8 to 11 steps: a cap of 9 ends some of them.
        h.edit("edAAarretE2")->setText("95");
        // The copy holds the classes as well as the weights, so it is all that RunFromSeed needs
        // to make the runs again.
        const formes::AnnModel before = h.model;
        const std::size_t points = h.window->history().size();

        QVERIFY(h.repeat(6, 3, 9));
        QCOMPARE(h.view->tableWidget()->rowCount(), 6);
        int met = 0;
        for (int row = 0; row < 6; ++row) {
            // Row 0 is seed 3 and row 5 is seed 8. The settings repeat those given to the window:
            // margin rule, threshold 95, cap 9.
            const PlainRun plain = RunFromSeed(before, std::uint32_t(3 + row), 95, 9);
            QCOMPARE(h.cell(row, 0), QString::number(3 + row));
            QCOMPARE(h.cell(row, 1), QString::number(plain.result.learnings));
            QCOMPARE(h.cell(row, 2), QString::number(plain.result.recognitions));
            QCOMPARE(h.cell(row, 3), plain.result.stopped ? QString("arrêté") : QString("règle"));
            // A run not stopped by the cap ended by its rule; the summary line must give this same
            // count.
            met += plain.result.stopped ? 0 : 1;
        }
        // If the runs all ended the same way, the fourth column would be tested with one of its
        // two texts and the count in the summary would prove little.
        QVERIFY2(met > 0 && met < 6, "the cap should end some runs and not others");
        QVERIFY(h.view->summary()->text().startsWith(
            QStringLiteral("6 essais, %1 arrivés à la règle").arg(met)));
        // Progress counts finished runs, including those the cap ended.
        QCOMPARE(h.view->progress()->value(), 6);
        QCOMPARE(h.view->progress()->text(), QStringLiteral("100 %"));
        // The main window's network and history are as they were.
        QCOMPARE(h.model.Weights, before.Weights);
        QCOMPARE(h.window->history().size(), points);
    }

    // The seed of a row is the command line's: `formes-cli auto --seed s` on the same
    // files and fields makes the same run, to the figures' last digit.
    void eachRunIsTheCommandLinesRunOfItsSeed() {
        RepeatHarness h;
        const QStringList classes = h.threeClassFiles();
        QStringList shapes;
        // Six different 8 x 8 pictures: white, with each fifth pixel from number i darkened to 0,
        // 40 or 80. For i = 4 the pixels are 4, 9 ... 59 and the grey is 40 * (4 % 3) = 40.
        for (int i = 0; i < 6; ++i) {
            std::vector<std::uint8_t> grey(64, 255);
            for (int p = i; p < 64; p += 5) grey[std::size_t(p)] = std::uint8_t(40 * (i % 3));
            shapes << h.writeGrey(QStringLiteral("s%1.bmp").arg(i), 8, 8, grey);
        }
        h.addClasses(classes);
        h.addShapes(shapes);
        h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("60");
        const int cap = 40;
        QVERIFY(h.repeat(4, 7, cap));

        for (int row = 0; row < 4; ++row) {
            const int seed = 7 + row;
            formes::clitest::JsonValue json;
            // The options repeat the fields set above. The init interval is not among them, so the
            // window's default and the command line's must agree for the runs to match.
            RunCli(WithFiles({"auto", "--seed", QString::number(seed), "--include-shapes", "--stop",
                              "margin", "--threshold", "60", "--max-steps", QString::number(cap)},
                             classes, shapes),
                   json);
            // A failed check inside RunCli returns from RunCli alone, so the test has to stop
            // itself before reading a JSON value that may be missing.
            if (QTest::currentTestFailed()) return;
            QCOMPARE(h.cell(row, 0), QString::number(seed));
            QCOMPARE(h.cell(row, 1), QString::number(json["learnings"].Integer()));
            QCOMPARE(h.cell(row, 2), QString::number(json["recognitions"].Integer()));
            QCOMPARE(h.cell(row, 3), json["stopped"].boolean ? "arrêté" : "règle");
            const char* figures[] = {"winning_mean", "gap_mean", "runner_up_gap_mean",
                                     "runner_up_gap_min"};
            // Columns 4 to 7 hold these figures in this order. They are compared as text, so a
            // difference in rounding or in the number of digits fails too; the comma of a French
            // locale is turned into a point first.
            for (int f = 0; f < 4; ++f)
                QCOMPARE(h.cell(row, 4 + f).replace(QLatin1Char(','), QLatin1Char('.')),
                         QString::fromStdString(json["evaluation"][figures[f]].text));
        }
    }

    void keepingARunPutsItsWeightsInAsOneChange() {
        RepeatHarness h;
        h.addClasses(h.threeClassFiles());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("95");
        const formes::AnnModel before = h.model;
        QVERIFY(h.repeat(4, 10, 400));
        QVERIFY(!h.view->keepButton()->isEnabled());  // no run chosen yet
        // Row 2 of a batch from seed 10 is seed 12, the seed given to the reference run below.
        h.view->tableWidget()->selectRow(2);
        QVERIFY(h.view->keepButton()->isEnabled());
        // Counted after the batch and just before keeping, so the one point more can only come
        // from the keep.
        const std::size_t points = h.window->history().size();
        QTest::mouseClick(h.view->keepButton(), Qt::LeftButton);
        // The view may still be busy when the click returns, so the weights are read once it is
        // idle again.
        QVERIFY(QTest::qWaitFor([&] { return !h.view->busy(); }, 20000));

        QCOMPARE(h.model.Weights, RunFromSeed(before, 12, 95, 400).weights);
        QCOMPARE(h.window->history().size(), points + 1);
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
        // A single undo has to bring back the earlier weights, which shows that the keep was
        // recorded as one change.
        QVERIFY(h.window->undoChange());
        QCOMPARE(h.model.Weights, before.Weights);
    }

    void keepingIsRefusedOnceTheListsHaveChanged() {
        RepeatHarness h;
        h.addClasses(h.threeClassFiles());
        QVERIFY(h.repeat(2, 1, 400));
        // The new shape makes the lists differ from those the runs were made on. The weights are
        // copied after this step, so the final check concerns the keep alone.
        h.addShapes({h.writePlain("s.bmp", 8, 8, 0)});
        const std::vector<float> weights = h.model.Weights;
        h.view->tableWidget()->selectRow(0);
        QTest::mouseClick(h.view->keepButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !h.view->busy(); }, 20000));
        QCOMPARE(h.platform.messages, QStringList{"les listes ont changé depuis la répétition"});
        QCOMPARE(h.model.Weights, weights);
    }

    void cancelEndsTheBatchWithTheRunsFinished() {
        RepeatHarness h;
        // One class under the margin rule never passes: every run goes to its cap.
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        const std::vector<float> weights = h.model.Weights;
        // The boxes are filled here and not through repeat(), which would wait for the end of the
        // batch.
        h.view->runsBox()->setValue(1000);
        // The cap is set as high as the box accepts, so the first run is still going when the
        // cancel comes and the table ends with no row.
        h.view->stepCapBox()->setValue(std::numeric_limits<int>::max());
        QTest::mouseClick(h.view->repeatButton(), Qt::LeftButton);
        QVERIFY(h.view->busy());
        QCOMPARE(h.view->repeatButton()->text(), QString("annuler"));
        QVERIFY(!h.view->runsBox()->isEnabled());
        // Lets events through for 50 ms, so that the cancel reaches a batch already at work.
        QTest::qWait(50);
        QTest::mouseClick(h.view->repeatButton(), Qt::LeftButton);
        // Cancelling is a request: the view stays busy until the running work has seen it.
        QVERIFY(QTest::qWaitFor([&] { return !h.view->busy(); }, 20000));
        QCOMPARE(h.view->repeatButton()->text(), QString("répéter"));
        QCOMPARE(h.view->tableWidget()->rowCount(), 0);
        QVERIFY(h.view->summary()->text().contains("(annulé)"));
        QCOMPARE(h.model.Weights, weights);
    }

    void aFieldThatIsNotANumberStartsNothing() {
        RepeatHarness h;
        h.addClasses(h.threeClassFiles());
        h.edit("edAAarretE2")->setText("abc");  // read in every run, as by the main window
        QTest::mouseClick(h.view->repeatButton(), Qt::LeftButton);
        // Checked without waiting, since the refusal has to come before any work starts; it is
        // recorded in `errors`, not in `messages`.
        QVERIFY(!h.view->busy());
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.view->tableWidget()->rowCount(), 0);
    }

    void nothingToRepeatWithoutAClass() {
        RepeatHarness h;
        // The analysis window is already open at this point, so the button has to follow the later
        // change of the class list by itself.
        QVERIFY(!h.view->repeatButton()->isEnabled());
        h.addClasses({h.writePlain("a.bmp", 4, 4, 0)});
        QVERIFY(h.view->repeatButton()->isEnabled());
    }
};

FORMES_GUI_TEST_MAIN(RepeatTest)
#include "tst_repeat.moc"
