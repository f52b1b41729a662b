// Automatic learning in the window: the runs under each order and stop rule, the
// end steps, a stop and a quit pressed during a run, the error paths that leave
// "stop" on the button, and the list controls that rest during a run.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <cstring>

#include "auto_learning.h"
#include "evaluation.h"
#include "gui_test_main.h"
#include "program_pool.h"
#include "random_weights.h"
#include "window_harness.h"

namespace {

using formes::PresentationOrder;
using formes::StopRule;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // Tests set this back to 0 from inside a run, just before asking for an update, so that paints
    // from before that moment do not count.
    int paints = 0;
    // Returning false passes the event on, so the watched widget still paints itself and the
    // filter only observes.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Works the automatic learning button of one harness and reads its labels. It holds a reference,
// so the harness must outlive it; the tests declare it after the harness.
struct Run {
    WindowHarness& h;
    // Presses the button; `during` runs from a timer once the run is going.
    void press(const std::function<void()>& during = {}, int afterMs = 30) {
        // The timer has to be armed before the click, because the click returns only when the run
        // is over. The callback then fires from the events dispatched during the run. With the
        // window as context object, it is dropped if the window is destroyed first.
        if (during) QTimer::singleShot(afterMs, h.window.get(), during);
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    }
    QString caption() const { return h.button("btnAutoLearn")->text(); }
    QString learnings() const { return h.control<QLabel>("lbAAapprent")->text(); }
    QString recognitions() const { return h.control<QLabel>("lbAArecon")->text(); }
};

// One class under "ecart 2° >" with a positive threshold never passes: the run goes
// on until it is stopped.
void MakeEndlessRun(WindowHarness& h) {
    // A single 4 x 4 class gives 16 weights, so each step is short and many fit in the few
    // milliseconds before a stop.
    h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
    h.control<QCheckBox>("cbAAinitialize")->setChecked(false);
    QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
}

}  // namespace

// Each test builds its own window and model, so nothing learned or typed in one reaches the next.
class AutoLearningTest : public QObject {
    Q_OBJECT
  private slots:
    // Four rows cover each order with each stop rule. The shapes flag is spread so that each order
    // and each rule runs once with shapes and once without.
    void runsEndAsTheEngineSays_data() {
        QTest::addColumn<PresentationOrder>("order");
        QTest::addColumn<StopRule>("rule");
        QTest::addColumn<bool>("shapes");
        QTest::newRow("sequentiel, justes")
            << PresentationOrder::Sequential << StopRule::Correct << false;
        QTest::newRow("sequentiel, ecart, shapes")
            << PresentationOrder::Sequential << StopRule::Margin << true;
        QTest::newRow("suiv. si prec., justes, shapes")
            << PresentationOrder::RestartAfterFailure << StopRule::Correct << true;
        QTest::newRow("suiv. si prec., ecart")
            << PresentationOrder::RestartAfterFailure << StopRule::Margin << false;
    }
    // Runs the engine directly on a copy of the model, then the window on its own model, and
    // expects the same counts, weights and evaluation from both.
    void runsEndAsTheEngineSays() {
        QFETCH(PresentationOrder, order);
        QFETCH(StopRule, rule);
        QFETCH(bool, shapes);
        WindowHarness h;
        Run run{h};
        h.addClasses(h.threeClassFiles());
        const QStringList classFiles = h.threeClassFiles();
        h.addShapes(classFiles);  // the same three images again, one group of shapes
        // Selecting a class first gives the end of the test something to check: the row and the
        // last list clicked must survive the run, while the results list must be emptied.
        h.clickRow("lsbLearn", 0);
        // With new random weights the window would start from other values than the copy below,
        // and the two runs could not be compared.
        h.control<QCheckBox>("cbAAinitialize")->setChecked(false);
        h.control<QCheckBox>("cbIncludeF")->setChecked(shapes);
        // Only the choices that differ from the window's initial state are clicked, so the other
        // rows also depend on the window opening with the sequential order and the "justes" rule.
        if (order == PresentationOrder::RestartAfterFailure)
            QTest::mouseClick(h.control<QRadioButton>("rbAAtypeSSP"), Qt::LeftButton);
        if (rule == StopRule::Margin) {
            QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
            QVERIFY(h.edit("edAAarretE2")->isEnabled());
        }

        // Copied after the images are added and before the button is pressed, so both runs start
        // from the same images and weights.
        formes::AnnModel expected = h.model;
        formes::AutoLearningOptions options;
        options.includeShapes = shapes;
        options.order = order;
        options.stopRule = rule;
        // The test does not write to edAAarretE2, so the margin rows match only while that field's
        // initial text means this same threshold.
        options.threshold = 5;
        formes::AutoLearningCallbacks callbacks;
        // Stands in for the user, who does not press stop here. The step limit turns a fixture
        // that fails to converge into an immediate failure instead of a hang.
        callbacks.beforeStep = [](std::int64_t step) {
            if (step > 1000000) qFatal("the fixture does not end");
            return false;
        };
        callbacks.continuity = [] { return formes::Continuity{false, 0.5f}; };
        const auto result =
            formes::RunAutoLearning(expected, options, callbacks, formes::testing::ProgramPool());
        // Evaluated after the run, because the window is expected to show the mean for the weights
        // the run ended with, not for those it started from.
        const auto figures = formes::FormatEvaluation(
            *formes::Evaluate(expected, shapes, formes::testing::ProgramPool()), ".");

        run.press();
        QCOMPARE(run.learnings(), QString("%1 apprentissages").arg(result.learnings));
        QCOMPARE(run.recognitions(), QString("%1 reconnaissances").arg(result.recognitions));
        // Each learning follows a recognition, and the rule ends the run only after a full round
        // without learning: 3 classes, or 6 images with the shapes. With 10 learnings and shapes,
        // at least 16 recognitions are due.
        QVERIFY(result.recognitions >= result.learnings + (shapes ? 6 : 3));
        // Exact float equality is meant: one step more, or the same steps in another order, would
        // generally change the weights.
        QVERIFY(h.model.Weights == expected.Weights);
        QCOMPARE(h.edit("edResEval3")->text(), QString::fromStdString(figures.winningMean));
        QCOMPARE(run.caption(), QString("apprentissage auto"));
        QCOMPARE(h.list("lsbResults")->count(), 0);
        QVERIFY(!h.button("btnLearn")->isEnabled());
        QVERIFY(!h.control("cmbLearn")->isEnabled());
        QCOMPARE(h.platform.alerts, 1);
        QVERIFY(h.platform.errors.isEmpty());
        // The preview, the selections and the last list clicked stay as they were.
        QCOMPARE(h.list("lsbLearn")->currentRow(), 0);
        QCOMPARE(h.window->lastListClicked(), 0);
    }

    // With one class no other output can win, so the first recognition is right whatever the
    // weights, and the run ends after 1 recognition and 0 learnings.
    void aSingleClassPassesAtOnceUnderJustes() {
        WindowHarness h;
        Run run{h};
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        run.press();
        QCOMPARE(run.learnings(), QString("0 apprentissages"));
        QCOMPARE(run.recognitions(), QString("1 reconnaissances"));
    }

    void initialiseRedrawsTheWeightsBeforeTheRun() {
        WindowHarness h;
        Run run{h};
        h.addClasses(h.threeClassFiles());
        // An interval of 0 makes each drawn weight 0, whatever the state of the random source.
        // That is why the copy below can use a source of its own and still match.
        h.edit("edIntInit")->setText("0");
        formes::AnnModel expected = h.model;
        formes::RandomSource anySource;
        formes::InitializeWeights(expected, anySource, 0.0f);
        run.press();
        // All weights drawn as 0 before the run: the same run as from zero weights.
        formes::AutoLearningCallbacks callbacks;
        callbacks.beforeStep = [](std::int64_t) { return false; };
        callbacks.continuity = [] { return formes::Continuity{}; };
        // The default options have to agree with the window's untouched controls, otherwise the
        // two runs would take different steps.
        formes::RunAutoLearning(expected, {}, callbacks, formes::testing::ProgramPool());
        formes::Evaluate(expected, false, formes::testing::ProgramPool());
        QVERIFY(h.model.Weights == expected.Weights);
    }

    void stopEndsTheRunWithItsEndSteps() {
        WindowHarness h;
        Run run{h};
        MakeEndlessRun(h);
        QString captionDuring;
        // The callback runs while the first click is still being handled, so the second click on
        // the same button is nested inside it. It asks for the stop, and press() returns after the
        // end steps.
        run.press([&] {
            captionDuring = run.caption();
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        });
        QCOMPARE(captionDuring, QString("stop"));
        QCOMPARE(run.caption(), QString("apprentissage auto"));
        QCOMPARE(h.platform.alerts, 1);
        // Every step learned, the step during which the stop came included.
        const int learned = run.learnings().section(' ', 0, 0).toInt();
        QVERIFY(learned > 0);
        // The number was cut from this same label, so rebuilding the text checks the rest of it
        // too.
        QCOMPARE(run.learnings(), QString("%1 apprentissages").arg(learned));
        // No recognition passes in this run, so each one is followed by a learning. A learning
        // dropped by the stop would leave the recognitions one ahead, for example 13 against 12.
        QCOMPARE(run.recognitions(), QString("%1 reconnaissances").arg(learned));
        QVERIFY(!h.window->autoLearningRunning());
    }

    void theWindowKeepsWorkingDuringARun() {
        WindowHarness h;
        Run run{h};
        MakeEndlessRun(h);
        h.addShapes({h.writePlain("s.bmp", 4, 4, 9)});
        PaintCounter counter;
        h.button("Button2")->installEventFilter(&counter);
        bool listsRested = false;
        // Starts at a value no list can have, so a callback that did not run is not mistaken for
        // an empty list.
        int resultsDuring = -1;
        run.press([&] {
            listsRested = !h.button("btnAddL")->isEnabled() && !h.button("btnAddT")->isEnabled() &&
                          !h.button("btnZapL")->isEnabled() && !h.button("btnZapT")->isEnabled();
            // Delete in either list does nothing while the run goes on.
            h.clickRow("lsbLearn", 0);
            QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
            h.clickRow("lsbTest", 0);
            QTest::keyClick(h.list("lsbTest"), Qt::Key_Delete);
            resultsDuring = h.list("lsbResults")->count();
            counter.paints = 0;
            h.button("Button2")->update();
            // update() only schedules a paint. Stopping from a second timer gives the run time to
            // dispatch it; a stop clicked here at once could end the run before any repaint.
            QTimer::singleShot(40, h.window.get(), [&] {
                QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
            });
        });
        QVERIFY(listsRested);
        QCOMPARE(resultsDuring, 1);   // a selection during the run is handled
        QVERIFY(counter.paints > 0);  // and the window repaints
        QCOMPARE(h.model.ClassCount, 1);
        QCOMPARE(h.model.ShapeCount, 1);
        QCOMPARE(h.list("lsbResults")->count(), 0);  // emptied by the end steps
        for (const char* name : {"btnAddL", "btnAddT", "btnZapL", "btnZapT"})
            QVERIFY2(h.button(name)->isEnabled(), name);
    }

    void quittingDuringARunStopsItThenCloses() {
        WindowHarness h;
        Run run{h};
        MakeEndlessRun(h);
        bool visibleAfterClose = false;
        run.press([&] {
            QTest::mouseClick(h.button("Button3"), Qt::LeftButton);
            // Read straight after the quit click, still inside the run: the window must not have
            // closed yet.
            visibleAfterClose = h.window->isVisible();
        });
        QVERIFY(visibleAfterClose);  // the run's end steps come first
        QCOMPARE(h.platform.alerts, 1);
        QVERIFY(!run.learnings().isEmpty());
        // The close may come from a later event, after press() has returned, so the check polls
        // instead of looking once.
        QTRY_VERIFY(!h.window->isVisible());
    }

    // The threshold row keeps the "justes" rule, showing that the field is read even when that
    // rule is chosen. The interval row needs the initialise box ticked, since the interval serves
    // to draw new weights.
    void aThresholdThatIsNotANumberLeavesStopOnTheButton_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("initialise");
        QTest::newRow("threshold, under justes") << "edAAarretE2" << false;
        QTest::newRow("init interval") << "edIntInit" << true;
    }
    void aThresholdThatIsNotANumberLeavesStopOnTheButton() {
        QFETCH(QString, field);
        QFETCH(bool, initialise);
        WindowHarness h;
        Run run{h};
        h.addClasses(h.threeClassFiles());
        const auto weights = h.model.Weights;
        h.control<QCheckBox>("cbAAinitialize")->setChecked(initialise);
        h.edit(field.toLatin1().constData())->setText("n'est pas un nombre");
        run.press();
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(run.caption(), QString("stop"));
        // Holds for the interval row as well: the error comes before any weight is redrawn.
        QVERIFY(h.model.Weights == weights);
        QCOMPARE(h.platform.alerts, 0);
        // The next press only restores the caption; the one after starts a run.
        h.edit(field.toLatin1().constData())->setText(field == "edIntInit" ? "0.1" : "5");
        run.press();
        QCOMPARE(run.caption(), QString("apprentissage auto"));
        QVERIFY(run.learnings().isEmpty());
        run.press();
        QCOMPARE(h.platform.alerts, 1);
        QVERIFY(!run.learnings().isEmpty());
    }

    void aLimitThatIsNotANumberEndsTheRunWithoutItsEndSteps() {
        WindowHarness h;
        Run run{h};
        MakeEndlessRun(h);
        h.clickRow("lsbLearn", 0);
        const auto weights = h.model.Weights;
        // Unlike a bad threshold, this field is read once the run has begun, so the error has to
        // end a run already under way.
        h.edit("edContMin")->setText("?");
        run.press();
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(run.caption(), QString("stop"));
        QVERIFY(run.learnings().isEmpty());
        // The line shown by the click on the class is still there; the end steps would have
        // emptied the list and disabled btnLearn.
        QCOMPARE(h.list("lsbResults")->count(), 1);
        QVERIFY(h.button("btnLearn")->isEnabled());
        QCOMPARE(h.platform.alerts, 0);
        // 16 floats are the 4 x 4 weights of the single class. Comparing bytes also catches a
        // change that == would miss, such as 0 becoming -0.
        QVERIFY(std::memcmp(weights.data(), h.model.Weights.data(), 16 * sizeof(float)) == 0);
        QVERIFY(h.button("btnAddL")->isEnabled());  // the run is over
    }

    void theStopRuleButtonsSetTheThresholdField() {
        WindowHarness h;
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        // Selecting the margin rule first shows the field enabled, so its disabled state
        // afterwards is the work of the second click.
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        QVERIFY(h.edit("edAAarretE2")->isEnabled());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretJuste"), Qt::LeftButton);
        QVERIFY(!h.edit("edAAarretE2")->isEnabled());
    }

    void stopIsHandledPromptlyOnTheLargestImages() {
        // 26 classes of 160 x 160: a stop and a repaint are still dispatched during
        // the run (the figures themselves are measured outside the tests).
        WindowHarness h;
        Run run{h};
        // At 160 x 160 = 25600 weights a class, 26 classes make 665600 weights, so a step takes
        // far longer than in the other tests.
        h.addClasses(h.largestClassFiles());
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        // A high threshold keeps the margin rule from ending the run before the stop is clicked.
        h.edit("edAAarretE2")->setText("99");
        PaintCounter counter;
        h.button("Button2")->installEventFilter(&counter);
        run.press([&] {
            counter.paints = 0;
            h.button("Button2")->update();
            QTimer::singleShot(30, h.window.get(), [&] {
                QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
            });
        });
        QVERIFY(counter.paints > 0);
        QCOMPARE(run.caption(), QString("apprentissage auto"));
        QCOMPARE(h.platform.alerts, 1);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here for its
// Q_OBJECT members to be defined.
FORMES_GUI_TEST_MAIN(AutoLearningTest)
#include "tst_auto.moc"
