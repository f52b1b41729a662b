// "Valider" in the analysis window: the folds on a copy of the model against the
// core's folds on the same lists and options; the main window's network kept as it
// was until a fold's network is kept, as one change; the share; the refusals.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "analysis/analysis_view.h"
#include "analysis/analysis_window.h"
#include "analysis/validate_view.h"
#include "folds.h"
#include "gui_test_main.h"
#include "program_pool.h"
#include "repeated_runs.h"
#include "window_harness.h"

namespace {

// Adds an open analysis window, turned to the validate tab, to the main window's harness. `view`
// belongs to that window and is not deleted here.
struct ValidateHarness : WindowHarness {
    ValidateView* view = nullptr;

    ValidateHarness() {
        window->openAnalysis();
        AnalysisWindow* analysis = window->analysisWindow();
        view = analysis->findChild<ValidateView*>();
        // Stops the whole program, because the next lines and the tests use `view` without
        // checking it. A window that is merely not exposed gets a warning.
        if (!view) qFatal("no validate view");
        analysis->tabs()->setCurrentWidget(view);
        analysis->resize(900, 700);
        if (!QTest::qWaitForWindowExposed(analysis)) qWarning("analysis not exposed");
    }

    // Three classes and `rounds` rounds of noisy shapes near them.
    void addRounds(int rounds) {
        addClasses(threeClassFiles());
        QStringList shapes;
        // Shape s belongs to round s / 3 and stands for class s % 3, so the classes take turns as
        // complete rounds require. The dark dots depend on s alone, so each run makes the same
        // images: shape 4 starts at pixel 1, steps by 3 and uses grey 80; shape 5 starts at 2,
        // steps by 4 and uses 0.
        for (int s = 0; s < 3 * rounds; ++s) {
            std::vector<std::uint8_t> grey(64, 255);
            for (int p = s % 3; p < 64; p += 3 + s % 2)
                grey[std::size_t(p)] = std::uint8_t(20 * (s % 5));
            // The number is padded to three digits, so sorting by name keeps the order of the
            // rounds.
            shapes << writeGrey(QStringLiteral("s%1.bmp").arg(s, 3, 10, QLatin1Char('0')), 8, 8,
                                grey);
        }
        addShapes(shapes);
    }

    // True means that the view is no longer busy within 30 seconds. That is also the case after a
    // refusal, so the callers check the table as well.
    bool validate() {
        QTest::mouseClick(view->validateButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !view->busy(); }, 30000);
    }
    QString cell(int row, int column) const {
        return view->foldsTable()->item(row, column)->text();
    }
};

// The core's folds on the same lists with the window's default fields but the margin rule.
formes::CrossValidation CoreFolds(const formes::AnnModel& model, const formes::HoldOut& holdOut,
                                  std::uint32_t seed, float threshold, int cap) {
    formes::FoldRunOptions options;
    options.run.stopRule = formes::StopRule::Margin;
    options.run.threshold = threshold;
    options.maxSteps = cap;
    // Each fold's copy starts from weights drawn from its seed, with 0.1 as in the window's
    // `edIntInit` field by default.
    options.prepare = [](formes::AnnModel& copy, std::uint32_t s) {
        formes::DrawSeededStart(copy, s, 0.1f);
    };
    // The test of the kept network compares these weights, so the folds have to hand them back.
    options.keepWeights = true;
    return formes::RunFolds(model, options, seed, holdOut, formes::testing::ProgramPool());
}

}  // namespace

class ValidateTest : public QObject {
    Q_OBJECT
  private slots:
    void theFoldsAreTheCoresFoldsOnACopy() {
        ValidateHarness h;
        h.addRounds(7);
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("40");
        // Taken after the lists are filled and before the folds run: it is both the input for the
        // core's own folds and the proof that the window's network did not change.
        const formes::AnnModel before = h.model;
        const std::size_t points = h.window->history().size();
        h.view->foldsBox()->setValue(3);
        h.view->seedBox()->setValue(4);
        h.view->stepCapBox()->setValue(300);
        QVERIFY(h.validate());

        formes::HoldOut holdOut;
        holdOut.folds = 3;
        // Seed 4, margin 40 and cap 300 repeat what was entered in the fields above. A change on
        // one side needs the same change on the other.
        const formes::CrossValidation expected = CoreFolds(before, holdOut, 4, 40, 300);
        QCOMPARE(h.view->foldsTable()->rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            const formes::FoldResult& fold = expected.folds[std::size_t(row)];
            QCOMPARE(h.cell(row, 0), QString::number(row + 1));
            QCOMPARE(h.cell(row, 1), QString::number(fold.trainShapes));
            QCOMPARE(h.cell(row, 2), QString::number(fold.testShapes));
            QCOMPARE(h.cell(row, 3), QString::number(fold.run.learnings));
            QCOMPARE(h.cell(row, 4), QString::number(fold.run.recognitions));
            QCOMPARE(h.cell(row, 6), RateText(fold.test));
            QCOMPARE(h.cell(row, 8), RateText(fold.baseline));
        }
        // Seven rounds in three folds: the first holds out three rounds, 9 shapes, and the other
        // two hold out two rounds, 6 shapes each. That is 9 + 6 + 6 = 21, the total checked below.
        QCOMPARE(h.cell(0, 2), QString("9"));  // rounds 0, 3 and 6
        QVERIFY(h.view->summary()->text().startsWith("3 plis : moyenne"));
        // The confusion over the held-out shapes: every shape once.
        std::int64_t total = 0;
        for (int e = 0; e < 3; ++e)
            for (int w = 0; w < 3; ++w)
                total += h.view->confusionTable()->item(e, w)->text().toLongLong();
        QCOMPARE(total, 21);
        QCOMPARE(h.view->progress()->value(), 3);
        QCOMPARE(h.model.Weights, before.Weights);
        QCOMPARE(h.window->history().size(), points);

        // Keeping fold 2's network: its weights, as one change that undo takes back.
        QVERIFY(!h.view->keepButton()->isEnabled());
        // Rows count from 0, so row 1 is fold 2, matching `expected.folds[1]`. The keep button is
        // disabled until a row is selected.
        h.view->foldsTable()->selectRow(1);
        QTest::mouseClick(h.view->keepButton(), Qt::LeftButton);
        // The pixel weights: the outputs are those of the main window's evaluation after.
        const std::vector<float>& kept = expected.folds[1].weights;
        // Class k's block starts at k times the block size in the kept weights. The comparison
        // stops after the pixel weights, because the outputs are computed again once the network
        // is kept.
        for (int k = 0; k < h.model.ClassCount; ++k)
            QVERIFY(std::equal(h.model.NeuronBlock(k),
                               h.model.NeuronBlock(k) + h.model.PixelCount(),
                               kept.begin() + std::ptrdiff_t(k) * h.model.BlockSize()));
        // One new entry in the history, so a single undo must bring back the whole network.
        QCOMPARE(h.window->history().size(), points + 1);
        QVERIFY(h.window->undoChange());
        QCOMPARE(h.model.Weights, before.Weights);
    }

    void aShareHoldsOutTheLastRounds() {
        ValidateHarness h;
        h.addRounds(10);
        QTest::mouseClick(h.view->shareChoice(), Qt::LeftButton);
        // The number of folds has no meaning while a share is chosen, so its field is off.
        QVERIFY(!h.view->foldsBox()->isEnabled());
        h.view->shareBox()->setValue(25);  // ceil(2.5) = 3 rounds of 10
        h.view->stepCapBox()->setValue(200);
        QVERIFY(h.validate());
        QCOMPARE(h.view->foldsTable()->rowCount(), 1);
        // Ten rounds are 30 shapes: 3 rounds held out make 9, and the other 7 make 21. A share
        // gives one split, hence the single row.
        QCOMPARE(h.cell(0, 1), QString("21"));
        QCOMPARE(h.cell(0, 2), QString("9"));
    }

    void listsThatCannotBeCutAreRefusedWithAMessage() {
        ValidateHarness h;
        h.addRounds(2);
        h.view->foldsBox()->setValue(3);
        QTest::mouseClick(h.view->validateButton(), Qt::LeftButton);
        // Checked right after the click, without waiting: a refusal must come before work starts.
        QVERIFY(!h.view->busy());
        QCOMPARE(
            h.platform.messages,
            QStringList{"3 plis demandent au moins autant de tours de formes ; la liste en a 2"});
        // Seven shapes are two rounds and one left over. There are still too few rounds for 3
        // folds, so the new message also shows that incomplete rounds are reported first.
        h.addShapes({h.writePlain("x.bmp", 8, 8, 0)});
        QTest::mouseClick(h.view->validateButton(), Qt::LeftButton);
        QCOMPARE(h.platform.messages.last(),
                 QString("il faut des tours complets de formes (une de chaque classe)"));
        QCOMPARE(h.view->foldsTable()->rowCount(), 0);
    }

    void cancelKeepsTheMainNetworkAndShowsNoUnfinishedFold() {
        ValidateHarness h;
        h.addRounds(4);
        // A margin of 200 % is never reached: every fold goes on until cancelled.
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        h.edit("edAAarretE2")->setText("200");
        h.view->foldsBox()->setValue(2);
        // The cap must not end the folds either, or they could finish before the cancel and fill
        // the table.
        h.view->stepCapBox()->setValue(std::numeric_limits<int>::max());
        const std::vector<float> weights = h.model.Weights;
        // Clicked directly, because `validate()` would wait for an end that does not come by
        // itself.
        QTest::mouseClick(h.view->validateButton(), Qt::LeftButton);
        QVERIFY(h.view->busy());
        QCOMPARE(h.view->validateButton()->text(), QString("annuler"));
        // Lets the folds get under way and the event loop run, so that the cancel meets work in
        // progress.
        QTest::qWait(50);
        QTest::mouseClick(h.view->validateButton(), Qt::LeftButton);
        // The cancel is a request: the view stays busy until the running folds have stopped, so
        // the test waits before it looks at the results.
        QVERIFY(QTest::qWaitFor([&] { return !h.view->busy(); }, 20000));
        QCOMPARE(h.view->validateButton()->text(), QString("valider"));
        QCOMPARE(h.view->foldsTable()->rowCount(), 0);
        QCOMPARE(h.view->summary()->text(), QString("annulé : aucun pli fini"));
        QCOMPARE(h.model.Weights, weights);
    }
};

FORMES_GUI_TEST_MAIN(ValidateTest)
#include "tst_validate.moc"
