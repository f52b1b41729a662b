// Selecting entries, the results list and its colours, "apprendre" with the
// evaluation figures, and re-drawing the weights.

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QScrollBar>
#include <cstring>

#include "evaluation.h"
#include "gui_test_main.h"
#include "learning.h"
#include "numbers.h"
#include "program_pool.h"
#include "recognition.h"
#include "same_bits.h"
#include "window_harness.h"

namespace {

using formes::ListKind;

using formes::testing::SameBits;

// Reads the texts from the items, not from the screen, so rows scrolled out of view are included.
// An empty list gives an empty QStringList.
QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Formats the outputs the model holds at the moment of the call, so the model must last have
// recognised the entry whose rows are expected. The "." is fixed here, so the result matches a
// window only under a locale with a decimal point.
QStringList ExpectedRows(const formes::AnnModel& model) {
    QStringList rows;
    for (int i = 0; i < model.ClassCount; ++i)
        rows << QString::fromStdString(formes::FormatResultRow(model.Output(i), "."));
    return rows;
}

// The four fields in the order in which ExpectedFigures lists its values, so that the two lists
// can be compared directly.
QStringList Figures(const WindowHarness& h) {
    return {h.edit("edResEval1")->text(), h.edit("edResEval2")->text(),
            h.edit("edResEval3")->text(), h.edit("edResEval4")->text()};
}

// Evaluates the model with its present weights, so call it after the learning step whose figures
// are wanted. Callers that also compare rows recognise again afterwards and only then read the
// outputs.
QStringList ExpectedFigures(formes::AnnModel& model) {
    const auto texts = formes::FormatEvaluation(
        *formes::Evaluate(model, false, formes::testing::ProgramPool()), ".");
    // The order pairs these values with edResEval1 to edResEval4: the runner-up's smallest gap
    // comes last, after the winning mean.
    return {QString::fromStdString(texts.gapMean), QString::fromStdString(texts.runnerUpGapMean),
            QString::fromStdString(texts.winningMean),
            QString::fromStdString(texts.runnerUpGapMin)};
}

// Whether a band of rows of the picture holds a pixel of exactly this colour.
bool BandHolds(const QImage& picture, int top, int height, const QColor& colour) {
    // The comparison is exact: a glyph edge blended with its background does not count, so a text
    // colour is found only if at least one pixel has it pure. The rows looked at run from top to
    // top + height - 1.
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

// Each test builds its own WindowHarness and so starts with a fresh window, model and list of
// errors. What the tests do share is the process-wide default locale, which cleanup resets. Where
// a press of "apprendre" is checked for its numbers, the test copies the model first and replays
// the same steps on the copy.
class SelectionTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after each test function and each data row, even when a failed check has
    // left the function early. Without it the French locale would reach later tests, whose
    // expected rows are written with a point.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void selectingAClassFillsTheResults_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("row");
        // The trailing blanks belong to the expected text, since QCOMPARE compares the whole
        // string. Output 0.5 is shown as 50.0.
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << "50.0       ";
        QTest::newRow("comma") << QLocale(QLocale::French, QLocale::France) << "50,0       ";
    }
    void selectingAClassFillsTheResults() {
        QFETCH(QLocale, locale);
        QFETCH(QString, row);
        // The default is set before the window exists, because a QLocale made earlier does not
        // follow a later change of the default.
        QLocale::setDefault(locale);
        WindowHarness h;
        h.edit("edIntInit")->setText("0");  // all weights 0: every output 0.5
        // The classes come after the field is filled: no press of btnInitialize follows, so the
        // weights must be drawn from that field while the classes are added.
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 2);
        QCOMPARE(Rows(h.list("lsbResults")), (QStringList{row, row, row}));
        // Three equal outputs are a tie, so the row is compared with the model's own choice
        // instead of a fixed number.
        QCOMPARE(h.list("lsbResults")->currentRow(), h.model.Winner);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), 2);
        // 0 stands for the class list here; after a click on a shape the value is 1.
        QCOMPARE(h.window->lastListClicked(), 0);
        QVERIFY(h.button("btnLearn")->isEnabled());
        QVERIFY(h.control("cmbLearn")->isEnabled());
    }

    void selectingAShapeChoosesTheWinnerAndTheExpectedClass() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        QStringList shapes;
        // Five shapes for three classes, so that the last index, 4, is no valid class and has to
        // wrap round to be usable.
        for (int i = 0; i < 5; ++i)
            shapes << h.writePlain(QString("s%1.bmp").arg(i), 8, 8, std::uint8_t(40 * i));
        h.addShapes(shapes);
        h.clickRow("lsbTest", 4);
        // One click sets two different things: the class list follows the winner found by
        // recognition, while the combo box follows the shape's position in its list.
        QCOMPARE(h.list("lsbLearn")->currentRow(), h.model.Winner);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), 1);  // 4 modulo 3
        // The class list's selection was the program's: it ran no selection.
        QCOMPARE(h.window->lastListClicked(), 1);
        QCOMPARE(h.list("lsbResults")->currentRow(), h.model.Winner);
        QCOMPARE(Rows(h.list("lsbResults")), ExpectedRows(h.model));
    }

    void winnerIsRedAndRunnerUpNavy() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 0);
        const int winner = h.model.Winner;
        const int runnerUp = h.model.RunnerUp;
        QVERIFY(winner != runnerUp);
        // The rows are 0, 1 and 2 and add up to 3, so subtracting two of them leaves the third:
        // winner 2 and runner-up 0 give 1. This holds only for exactly three classes and a
        // runner-up different from the winner, hence the check above.
        const int other = 3 - winner - runnerUp;
        QListWidget* results = h.list("lsbResults");
        // Only the viewport is grabbed, without the frame, so row i begins at y = i * 13 as long
        // as the list is not scrolled.
        const QImage picture = results->viewport()->grab().toImage();
        const int rowHeight = results->visualItemRect(results->item(0)).height();
        // The bands below are computed with 13. A different row height fails here instead of as a
        // puzzling missing colour further down.
        QCOMPARE(rowHeight, 13);
        QVERIFY(BandHolds(picture, winner * 13, 13, QColor(255, 0, 0)));
        QVERIFY(BandHolds(picture, runnerUp * 13, 13, QColor(0, 0, 128)));
        QVERIFY(!BandHolds(picture, other * 13, 13, QColor(255, 0, 0)));
        QVERIFY(!BandHolds(picture, other * 13, 13, QColor(0, 0, 128)));
        // Shows that the third row does have text in the normal colour; otherwise the two checks
        // before it would also pass on a blank row.
        QVERIFY(BandHolds(picture, other * 13, 13,
                          results->palette().color(QPalette::Active, QPalette::WindowText)));
        // The winner's row is the selected one, its text on the selection colour.
        QVERIFY(BandHolds(picture, winner * 13, 13,
                          results->palette().color(QPalette::Active, QPalette::Highlight)));
    }

    // With one class there is no second output to rank, and the runner-up is then index 0 like the
    // winner, not -1 or an index past the end.
    void aSingleClassIsItsOwnRunnerUp() {
        WindowHarness h;
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        h.clickRow("lsbLearn", 0);
        QCOMPARE(h.model.Winner, 0);
        QCOMPARE(h.model.RunnerUp, 0);
        QCOMPARE(h.list("lsbResults")->count(), 1);
        QCOMPARE(h.list("lsbResults")->currentRow(), 0);
    }

    void resultsTopRowFollowsTheClassList_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("short names") << "c%1.bmp";
        // Wider than the list: the list must not grow a horizontal scroll bar that
        // would leave it one row further down than the results at its end.
        QTest::newRow("long names") << "une_classe_au_nom_bien_trop_long_%1.bmp";
    }
    void resultsTopRowFollowsTheClassList() {
        QFETCH(QString, name);
        WindowHarness h;
        QStringList files;
        // 45 entries are more than the list can show, so selecting the last one has to scroll. The
        // grey levels go up to 44 * 5 = 220 and still fit in a byte.
        for (int i = 0; i < 45; ++i) files << h.writePlain(name.arg(i), 2, 2, std::uint8_t(i * 5));
        h.addClasses(files);
        h.clickRow("lsbLearn", 44);
        const int top = h.list("lsbLearn")->verticalScrollBar()->value();
        // Without this check the comparison below would also hold for two lists that had both
        // stayed at 0.
        QVERIFY(top > 0);
        QCOMPARE(h.list("lsbResults")->verticalScrollBar()->value(), top);
        // A shape recognised as class 0 scrolls the class list back to its top.
        h.addShapes({h.writePlain("s.bmp", 2, 2, 0)});
        h.clickRow("lsbTest", 0);
        QCOMPARE(h.list("lsbResults")->verticalScrollBar()->value(),
                 h.list("lsbLearn")->verticalScrollBar()->value());
    }

    // 40 classes of one black pixel; only neuron 39 weighs it, so the winner of a
    // black shape is the last class, out of sight at the top of the list.
    void resultsStayBesideTheirClassesAfterTheScroll_data() {
        // The text is both the row's name and the key compared in the test. A text changed in one
        // place only would run no action; the class list would then stay at row 0 and the wait for
        // a scroll would fail.
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"End", "PageDown", "Down past the last row shown", "Up past the first row shown",
              "click on the half-shown row", "the winner chosen by the program", "a taller window"})
            QTest::newRow(action) << action;
    }
    void resultsStayBesideTheirClassesAfterTheScroll() {
        QFETCH(QString, action);
        WindowHarness h;
        QStringList files;
        for (int i = 0; i < 40; ++i) files << h.writePlain(QString("c%1.bmp").arg(i), 1, 1, 0);
        h.addClasses(files);
        h.addShapes({h.writePlain("s.bmp", 1, 1, 0)});
        std::vector<float> floats;
        // Two floats for each of the 40 neurons, 80 in all: {1, 0} for neuron 39 and {0, 0} for
        // the others.
        for (int k = 0; k < 40; ++k) floats.insert(floats.end(), {k == 39 ? 1.0f : 0.0f, 0.0f});
        // The answer is queued before the click, because the load button takes its file name from
        // here.
        h.platform.openAnswers << QStringList{h.writeAnn("net.ann", 40, 1, 1, floats)};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);

        QListWidget* classes = h.list("lsbLearn");
        QListWidget* results = h.list("lsbResults");
        // Gives the row drawn at height y of the viewport, which depends on the scroll position,
        // or -1 where there is no entry.
        const auto rowAt = [](QListWidget* list, int y) {
            return list->indexAt(QPoint(2, y)).row();
        };
        const int shown = classes->viewport()->height();
        // Clicks a height in the viewport, not a row number, so the row hit depends on how far the
        // list is scrolled at that moment.
        const auto clickAt = [&](int y) {
            QTest::mouseClick(classes->viewport(), Qt::LeftButton, {}, QPoint(20, y));
        };
        clickAt(2);  // row 0, shown: nothing scrolls
        QCOMPARE(classes->currentRow(), 0);
        // The row at the bottom pixel is taken as the half-shown one and the row before it as the
        // last whole one: if the bottom pixel lies in row 12, lastWhole is 11. This must be
        // measured now, while the list is still at its top.
        const int lastWhole = rowAt(classes, shown - 1) - 1;
        if (action == "End") {
            QTest::keyClick(classes, Qt::Key_End);
        } else if (action == "PageDown") {
            QTest::keyClick(classes, Qt::Key_PageDown);  // to the last row shown
            QTest::keyClick(classes, Qt::Key_PageDown);
        } else if (action == "Down past the last row shown") {
            clickAt(classes->visualItemRect(classes->item(lastWhole)).center().y());
            QTest::keyClick(classes, Qt::Key_Down);
        } else if (action == "Up past the first row shown") {
            // End brings the list to its bottom, the click selects the first row shown there, and
            // Up then moves to a row above the visible part, which forces a scroll upwards.
            QTest::keyClick(classes, Qt::Key_End);
            clickAt(2);
            QTest::keyClick(classes, Qt::Key_Up);
        } else if (action == "click on the half-shown row") {
            // Aims 2 pixels below the row's top, because its centre may lie below the edge of the
            // viewport.
            clickAt(classes->visualItemRect(classes->item(lastWhole + 1)).top() + 2);
            QCOMPARE(classes->currentRow(), lastWhole + 1);
        } else if (action == "the winner chosen by the program") {
            h.clickRow("lsbTest", 0);
            QCOMPARE(classes->currentRow(), 39);
        } else if (action == "a taller window") {
            // Resizing selects nothing, so the results cannot rely on a new selection to line up
            // again.
            QTest::keyClick(classes, Qt::Key_End);
            h.window->resize(h.window->width(), h.window->height() + 100);
        }
        QCOMPARE(results->count(), 40);
        // The list scrolls to a half-shown row it was clicked on a moment later.
        QTRY_VERIFY(rowAt(classes, 2) > 0);
        QCOMPARE(rowAt(results, 2), rowAt(classes, 2));
        const int selected = classes->currentRow();
        // Compares pixels as well as rows: both lists could show the same row at y = 2 and still
        // be shifted by part of a row.
        QCOMPARE(results->visualItemRect(results->item(selected)).top(),
                 classes->visualItemRect(classes->item(selected)).top());
    }

    void learningAClassLearnsTheChosenClassesImage() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 2);
        // The selected entry stays 2 while the chosen class becomes 0. This separates the two
        // roles: the press must learn class 0's image, yet show the results of entry 2.
        h.control<QComboBox>("cmbLearn")->setCurrentIndex(0);
        // Copied before the press, so that the replay starts from the same weights.
        formes::AnnModel expected = h.model;
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);

        // Class 0's own image towards class 0, recognised just before the step;
        // then the figures, then entry 2 recognised for the results.
        formes::Recognize(expected, ListKind::Classes, 0, formes::testing::ProgramPool());
        formes::LearnStep(expected, ListKind::Classes, 0, 0, formes::Continuity{false, 0.5f},
                          formes::testing::ProgramPool());
        // The order matters: the figures need the weights after the step, and the recognition of
        // entry 2 comes last so that the outputs read by ExpectedRows are that entry's.
        const QStringList figures = ExpectedFigures(expected);
        const int shown =
            formes::Recognize(expected, ListKind::Classes, 2, formes::testing::ProgramPool());
        QVERIFY(SameBits(h.model.Weights, expected.Weights));
        QCOMPARE(Figures(h), figures);
        QCOMPARE(Rows(h.list("lsbResults")), ExpectedRows(expected));
        QCOMPARE(h.list("lsbResults")->currentRow(), shown);
        QCOMPARE(h.list("lsbLearn")->currentRow(), 2);
    }

    void repeatedLearningGivesTheSameBitsAsLearningFromTheSelection() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.control<QCheckBox>("cbContMin")->setChecked(true);
        h.clickRow("lsbLearn", 1);
        // Copied after the click, so it already carries the recognition of entry 1 from which the
        // first replayed step starts.
        formes::AnnModel expected = h.model;
        for (int press = 0; press < 4; ++press)
            QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        // Without a recognition before each step: it is the latest one already.
        for (int press = 0; press < 4; ++press) {
            formes::LearnStep(expected, ListKind::Classes, 1, 1, formes::Continuity{true, 0.5f},
                              formes::testing::ProgramPool());
            // The figures are not compared here; the call keeps the replay in the order
            // evaluation, then recognition. That closing recognition is the one the next round's
            // step uses.
            formes::Evaluate(expected, false, formes::testing::ProgramPool());
            formes::Recognize(expected, ListKind::Classes, 1, formes::testing::ProgramPool());
        }
        QVERIFY(SameBits(h.model.Weights, expected.Weights));
    }

    void learningAShapeShowsTheChosenClass() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.addShapes({h.writePlain("s0.bmp", 8, 8, 0), h.writePlain("s1.bmp", 8, 8, 100)});
        h.clickRow("lsbTest", 1);
        // Winner 2 gives 0, winner 0 or 1 gives 2. The class list stands on the winner after the
        // click, so finding it on the chosen class later proves that the press moved it.
        const int chosen = h.model.Winner == 2 ? 0 : 2;  // a class other than the winner
        h.control<QComboBox>("cmbLearn")->setCurrentIndex(chosen);
        formes::AnnModel expected = h.model;
        QTest::keyClick(h.edit("edContMin"), Qt::Key_Return);  // Enter presses "apprendre"

        formes::Recognize(expected, ListKind::Shapes, 1, formes::testing::ProgramPool());
        formes::LearnStep(expected, ListKind::Shapes, 1, chosen, formes::Continuity{false, 0.5f},
                          formes::testing::ProgramPool());
        const QStringList figures = ExpectedFigures(expected);
        const int shown =
            formes::Recognize(expected, ListKind::Shapes, 1, formes::testing::ProgramPool());
        QVERIFY(SameBits(h.model.Weights, expected.Weights));
        QCOMPARE(Figures(h), figures);
        QCOMPARE(h.list("lsbLearn")->currentRow(), chosen);
        QCOMPARE(h.list("lsbResults")->currentRow(), shown);
        // The press moved the class list's selection by program, and that must not count as a
        // click on it: the shape list is still the last one clicked.
        QCOMPARE(h.window->lastListClicked(), 1);
    }

    void aLimitThatIsNotANumberStopsEveryPress() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 0);
        // Weights and rows are kept from before the faulty text, to show that a refused press
        // changes neither. The figures must stay empty, as no evaluation has run yet.
        const auto weights = h.model.Weights;
        const QStringList rows = Rows(h.list("lsbResults"));
        h.edit("edContMin")->setText("x");
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        // The second press must be refused like the first, giving two errors in total.
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        QCOMPARE(h.platform.errors.size(), 2);
        QVERIFY(SameBits(h.model.Weights, weights));
        QCOMPARE(Rows(h.list("lsbResults")), rows);
        QCOMPARE(Figures(h), (QStringList{"", "", "", ""}));
    }

    void oneClickRunsTheSelectionOnce() {
        // Weights so large that recognising overflows: every run of the selection
        // handler reports one error.
        WindowHarness h;
        h.addClasses({h.writePlain("noir.bmp", 2, 2, 0), h.writePlain("gris.bmp", 2, 2, 100)});
        // Two classes of 2 x 2 pixels, so 2 neurons with 4 weights each. The largest float is
        // about 3.4e38: 3e38 still fits, but two such terms already add up to 6e38.
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 4; ++j) h.model.NeuronBlock(k)[j] = 3e38f;
        h.clickRow("lsbLearn", 1);
        QCOMPARE(h.platform.errors.size(), 1);
        // The current row does not change here, yet the click must run the handler again, and
        // exactly once. The Up key below does change the row and must also add one error, not one
        // for the key and another for the change.
        h.clickRow("lsbLearn", 1);  // the entry already selected
        QCOMPARE(h.platform.errors.size(), 2);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Up);
        QCOMPARE(h.platform.errors.size(), 3);
        QCOMPARE(h.list("lsbResults")->count(), 0);  // the handler ended at the error
    }

    void theUserCannotTakeTheSelectionAway_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("runs");  // of the selection handler, after the first click
        QTest::newRow("click beside the entries") << "blank" << 0;
        // This gesture is still a click on an entry, so the handler runs once more although the
        // selection stays. The other three must not run it.
        QTest::newRow("Ctrl+click on the selected entry") << "ctrl-click" << 1;
        QTest::newRow("drag off the entries") << "drag" << 0;
        QTest::newRow("Ctrl+Space") << "ctrl-space" << 0;
    }
    void theUserCannotTakeTheSelectionAway() {
        QFETCH(QString, gesture);
        QFETCH(int, runs);
        // Overflowing weights: every run of the selection handler reports one error.
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        // The classes are 8 x 8 images, hence 64 weights for each of the 3 neurons.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) h.model.NeuronBlock(k)[j] = 3e38f;
        QListWidget* classes = h.list("lsbLearn");
        h.clickRow("lsbLearn", 1);
        QCOMPARE(h.platform.errors.size(), 1);
        const QPoint onEntry = classes->visualItemRect(classes->item(1)).center();
        // A point 5 pixels above the bottom of the viewport, which is blank as long as three
        // entries do not reach down that far.
        const QPoint beside(20, classes->viewport()->height() - 5);
        if (gesture == "blank") {
            QTest::mouseClick(classes->viewport(), Qt::LeftButton, {}, beside);
        } else if (gesture == "ctrl-click") {
            QTest::mouseClick(classes->viewport(), Qt::LeftButton, Qt::ControlModifier, onEntry);
        } else if (gesture == "drag") {
            // Press, move and release are sent separately so that the list sees the button held
            // while the pointer leaves the entry.
            QTest::mousePress(classes->viewport(), Qt::LeftButton, {}, onEntry);
            QTest::mouseMove(classes->viewport(), beside);
            QTest::mouseRelease(classes->viewport(), Qt::LeftButton, {}, beside);
        } else {
            QTest::keyClick(classes, Qt::Key_Space, Qt::ControlModifier);
        }
        QCOMPARE(classes->selectedItems().size(), 1);
        QCOMPARE(classes->row(classes->selectedItems().first()), 1);
        // The 1 is the error of the first click; runs counts those the gesture adds.
        QCOMPARE(h.platform.errors.size(), 1 + runs);
        // The kept selection is the one a removal works on.
        QTest::keyClick(classes, Qt::Key_Delete);
        QCOMPARE(h.model.ClassCount, 2);
        // With entry 1 removed, the former entry 2, "damier", moves up to row 1. Had another entry
        // been removed, a different name would stand here or the count would differ.
        QCOMPARE(classes->item(1)->text(), QString("damier"));
    }

    void shapesWithoutClassesShowButLearnNothing() {
        WindowHarness h;
        h.addShapes({h.writePlain("s.bmp", 8, 8, 30)});
        h.clickRow("lsbTest", 0);
        QCOMPARE(h.window->previewCell(), 20);
        QCOMPARE(h.list("lsbResults")->count(), 0);
        QVERIFY(h.button("btnLearn")->isEnabled());
        // The button is enabled although there is no class to learn towards; the press must then
        // do nothing and report nothing.
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        QVERIFY(h.platform.errors.isEmpty());
        QCOMPARE(h.model.ClassCount, 0);
        // Classes added afterwards are not chosen by adding them: until the next
        // selection no class is chosen and "apprendre" still learns nothing.
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0), h.writePlain("b.bmp", 8, 8, 255)});
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), -1);
        // Taken after the classes are added, so the comparison covers the press alone and not the
        // weights the new classes brought.
        const std::vector<float> before = h.model.Weights;
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        QVERIFY(SameBits(h.model.Weights, before));
    }

    void removingTheChosenClassLeavesNoneChosen() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 1);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), 1);
        QTest::mouseClick(h.button("btnZapL"), Qt::LeftButton);
        // Left to itself, QComboBox moves to another entry when its current one is removed. The
        // window must end with no class chosen instead, so that a press cannot learn towards a
        // class the user did not pick.
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), -1);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->count(), 2);
    }

    void reinitialisingRedrawsTheWeightsOnly() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 1);
        // Kept to show that new weights alone do not touch the outputs: they keep the old value
        // until the next recognition, although the results list is emptied at once.
        const float output = h.model.Output(1);
        h.edit("edIntInit")->setText("-3");  // below 0: every weight 0
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        QCOMPARE(h.list("lsbResults")->count(), 0);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) QCOMPARE(h.model.NeuronBlock(k)[j], 0.0f);
        QCOMPARE(h.model.Output(1), output);
        QVERIFY(h.button("btnLearn")->isEnabled());
        // A click on the entry that is still selected recognises it again.
        h.clickRow("lsbLearn", 1);
        QCOMPARE(h.list("lsbResults")->count(), 3);
        // With all weights 0 the output is 0.5, so the click really did recognise with the new
        // weights.
        QCOMPARE(h.model.Output(1), 0.5f);

        const auto weights = h.model.Weights;
        h.edit("edIntInit")->setText("1e99");  // beyond a float: the overflow is reported
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        QCOMPARE(h.platform.errors.size(), 1);
        QVERIFY(SameBits(h.model.Weights, weights));
        // The results held 3 rows after the click, so even the press that failed has emptied them,
        // while the weights stayed as they were.
        QCOMPARE(h.list("lsbResults")->count(), 0);
    }
};

FORMES_GUI_TEST_MAIN(SelectionTest)
#include "tst_selection.moc"
