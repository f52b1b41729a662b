// The history of the weights in the main window: every change recorded once, undo
// by Ctrl+Z and redo by Ctrl+Shift+Z and Ctrl+Y back to bit-identical weights,
// figures and class lists, the window left as after a removal, the cap, and what
// undo leaves alone (edit fields, automatic runs).

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <cstring>

#include "analysis/analysis_window.h"
#include "analysis/history_table.h"
#include "analysis/history_view.h"
#include "gui_test_main.h"
#include "same_bits.h"
#include "window_harness.h"

namespace {

// What a point of the history restores, as the window and the model show it.
struct Shown {
    // Copied out of the model, so a snapshot keeps its bits while later changes and restores go on
    // in the window.
    std::vector<float> weights;
    formes::ImageStore classImages;
    QStringList names;
    // ExpectShown holds the selector now on screen against the expected names, not against this
    // field of the expected snapshot, so the class list and the combo box have to agree.
    QStringList selector;
    QStringList figures;
};

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Reads names, selector entries and figures from the widgets, and weights and images from the
// model. A restored state that reached the model but not the window, or the reverse, therefore
// shows up in ExpectShown.
Shown Take(const WindowHarness& h) {
    Shown shown{h.model.Weights, h.model.ClassImages, Texts(h.list("lsbLearn")), {}, {}};
    const auto* selector = h.control<QComboBox>("cmbLearn");
    for (int i = 0; i < selector->count(); ++i) shown.selector << selector->itemText(i);
    for (const char* field : {"edResEval1", "edResEval2", "edResEval3", "edResEval4"})
        shown.figures << h.edit(field)->text();
    return shown;
}

// Bit for bit: -0 against 0 and NaNs count.
using formes::testing::SameBits;

// The number `point` serves twice: it labels a failure of the weights, and it must be the
// history's current position. By default a failed QVERIFY2 or QCOMPARE returns from this helper
// alone, so the calling test runs on and may report follow-up failures.
void ExpectShown(const WindowHarness& h, const Shown& expected, int point) {
    const Shown now = Take(h);
    QVERIFY2(SameBits(now.weights, expected.weights), qPrintable(QString("point %1").arg(point)));
    QCOMPARE(now.classImages, expected.classImages);
    QCOMPARE(now.names, expected.names);
    QCOMPARE(now.selector, expected.names);
    QCOMPARE(now.figures, expected.figures);
    QCOMPARE(h.model.ClassCount, qsizetype(expected.names.size()));
    QCOMPARE(int(h.window->history().current()), point);
}

// As after a removal: no results, no "apprendre" until the next selection.
void ExpectRecognitionEnded(const WindowHarness& h) {
    // A restore has to clear the results, because they were computed from the weights it replaced.
    QCOMPARE(h.list("lsbResults")->count(), 0);
    QVERIFY(!h.button("btnLearn")->isEnabled());
    QVERIFY(!h.control("cmbLearn")->isEnabled());
}

// The tests that send the undo and redo keys call this first. A window that does not become active
// gives a warning instead of a failure, so the warning is the first thing to look for when such a
// test fails afterwards.
void Activate(WindowHarness& h) {
    h.window->activateWindow();
    if (!QTest::qWaitForWindowActive(h.window.get())) qWarning("window not active");
}

// Sent to the class list on purpose: an edit field with the focus would take Ctrl+Z for its own
// text, as anEditFieldKeepsItsOwnUndo shows.
void Undo(WindowHarness& h) { QTest::keyClick(h.list("lsbLearn"), Qt::Key_Z, Qt::ControlModifier); }
void RedoByShiftZ(WindowHarness& h) {
    QTest::keyClick(h.list("lsbLearn"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}
void RedoByY(WindowHarness& h) {
    QTest::keyClick(h.list("lsbLearn"), Qt::Key_Y, Qt::ControlModifier);
}

// Clicks first and chooses second, since the click runs the recognition that makes "apprendre" and
// its combo box available. Kept apart from Learn so that a test can take a snapshot between the
// selection and the change itself.
void Select(WindowHarness& h, int classRow, int chosen) {
    h.clickRow("lsbLearn", classRow);
    h.control<QComboBox>("cmbLearn")->setCurrentIndex(chosen);
}

void Learn(WindowHarness& h, int classRow, int chosen) {
    Select(h, classRow, chosen);
    QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
}

// Index 0 is the state before the first change and has an empty label, hence the leading "" in the
// expected lists.
QStringList Labels(const formes::History& history) {
    QStringList labels;
    for (std::size_t i = 0; i < history.size(); ++i)
        labels << QString::fromStdString(history.point(i).label);
    return labels;
}

// Makes the history tab the current one, so that its rows can be clicked and its labels count as
// visible. A missing view aborts the whole run through qFatal: QVERIFY cannot return from a
// function with a result, and the callers use the pointer unchecked.
HistoryView* OpenView(WindowHarness& h) {
    h.window->openAnalysis();
    auto* view = h.window->analysisWindow()->findChild<HistoryView*>();
    if (!view) qFatal("no history view");
    h.window->analysisWindow()->tabs()->setCurrentWidget(view);
    return view;
}

// Goes through the model's display text, so a row can be checked whether or not it is scrolled
// into view.
QString Cell(const HistoryView* view, int row, int column) {
    return view->tableView()->model()->index(row, column).data().toString();
}

// Double-clicks a row of the view's table as the user would.
void DoubleClickRow(const HistoryView* view, int row) {
    // The rectangle from visualRect is in viewport coordinates, so the events go to the viewport
    // and not to the table. The plain click comes before the double click because a real double
    // click delivers its first press and release that way.
    QTableView* table = view->tableView();
    const QRect rect = table->visualRect(table->model()->index(row, HistoryTable::What));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

// Each slot builds its own WindowHarness, so the point numbers in a test start from 0 and depend
// on that test's steps alone.
class HistoryTest : public QObject {
    Q_OBJECT

  private slots:
    void theViewListsThePointsWithTheirFiguresAndJumps() {
        WindowHarness h;
        // Set before the classes are added, because adding classes reads this interval.
        h.edit("edIntInit")->setText("1");
        // The index in this vector equals the number of the history point: 0 is the empty window,
        // 1 the add, 2 and 3 the two learnings.
        std::vector<Shown> points{Take(h)};
        h.addClasses(h.threeClassFiles());
        // The selection comes before the snapshot, since its recognition writes outputs that
        // belong to the state point 1 must bring back.
        Select(h, 0, 0);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        // Read before the next selection. The table lists the figures as they stood right after
        // the change, whereas points[2] is only taken once class 1 has been selected.
        const QStringList afterFirst = Take(h).figures;
        Select(h, 1, 1);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        points.push_back(Take(h));

        HistoryView* view = OpenView(h);
        QCOMPARE(view->tableView()->model()->rowCount(), 4);
        QCOMPARE(Cell(view, 0, HistoryTable::What), QString("départ"));
        QCOMPARE(Cell(view, 2, HistoryTable::What), QString("apprendre gauche"));
        QCOMPARE(Cell(view, 3, HistoryTable::What), QString("apprendre haut"));
        QVERIFY(QTime::fromString(Cell(view, 3, HistoryTable::When), "HH:mm:ss").isValid());
        // The figures shown after each change, in the order of the main window.
        const QStringList columnsOrder{points[3].figures[2], points[3].figures[0],
                                       points[3].figures[1], points[3].figures[3]};
        // The table orders the figures differently from the window: its four columns hold
        // edResEval3, edResEval1, edResEval2 and edResEval4, which are indices 2, 0, 1 and 3 of a
        // snapshot.
        QStringList current, second;
        for (int column = HistoryTable::Winning; column <= HistoryTable::RunnerUpGapMin; ++column) {
            current << Cell(view, 3, column);
            second << Cell(view, 2, column);
        }
        QCOMPARE(current, columnsOrder);
        QCOMPARE(second, (QStringList{afterFirst[2], afterFirst[0], afterFirst[1], afterFirst[3]}));
        QCOMPARE(Cell(view, 3, HistoryTable::Mark), QString("\u25B6"));
        QVERIFY(Cell(view, 1, HistoryTable::Mark).isEmpty());

        // A jump may pass over points: this one goes from 3 straight to 1 and must leave the
        // window as two single undos would.
        DoubleClickRow(view, 1);
        ExpectShown(h, points[1], 1);
        ExpectRecognitionEnded(h);
        QCOMPARE(Cell(view, 1, HistoryTable::Mark), QString("\u25B6"));
        QVERIFY(!view->findChild<QPushButton*>("btnHistoryJump")->isEnabled());  // already there
        QVERIFY(view->findChild<QPushButton*>("btnHistoryRedo")->isEnabled());

        // Enter on a row, then the buttons.
        view->tableView()->setFocus();
        // Jumping forward from 1 to 3 shows that the earlier jump back kept the later points.
        view->tableView()->selectRow(3);
        QTest::keyClick(view->tableView(), Qt::Key_Return);
        ExpectShown(h, points[3], 3);
        view->tableView()->selectRow(0);
        QTest::mouseClick(view->findChild<QPushButton*>("btnHistoryJump"), Qt::LeftButton);
        ExpectShown(h, points[0], 0);
        // Point 0 has nothing before it, so undo is off there while redo still leads on to point
        // 1.
        QVERIFY(!view->findChild<QPushButton*>("btnHistoryUndo")->isEnabled());
        QTest::mouseClick(view->findChild<QPushButton*>("btnHistoryRedo"), Qt::LeftButton);
        ExpectShown(h, points[1], 1);
        QTest::mouseClick(view->findChild<QPushButton*>("btnHistoryUndo"), Qt::LeftButton);
        ExpectShown(h, points[0], 0);
        QVERIFY(h.platform.errors.isEmpty());
    }

    void theViewShowsTheMemoryAgainstTheCapAndWhatWentForIt() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        HistoryView* view = OpenView(h);
        auto* memory = view->findChild<QLabel*>("lbHistoryMemory");
        QVERIFY2(memory->text().endsWith("sur 256 Mo"), qPrintable(memory->text()));
        // A cap of 0 leaves no room for older points, yet the current one is kept: of the start,
        // the add and the learning, one row remains.
        h.window->setHistoryCap(0);
        Learn(h, 0, 0);
        QCOMPARE(view->tableView()->model()->rowCount(), 1);
        QVERIFY2(memory->text().contains("plus anciens retirés"), qPrintable(memory->text()));
    }

    void theViewRestsDuringAnAutomaticRun() {
        WindowHarness h;
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        h.edit("edIntInit")->setText("1");
        // With this stop rule and a single class the run does not end by itself, so it is still
        // going when the timer fires.
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        Learn(h, 0, 0);  // so that there is something to undo
        HistoryView* view = OpenView(h);
        // Starts as true, so the test also fails if the timer never ran.
        bool undoAvailable = true;
        // Armed before the run starts, because the click on "btnAutoLearn" returns only when the
        // run is over. The timer fires inside that call, and its second click on the same button
        // is what ends the run.
        QTimer::singleShot(30, h.window.get(), [&] {
            undoAvailable = view->findChild<QPushButton*>("btnHistoryUndo")->isEnabled();
            // Row 0 can still be selected during the run, but the jump to it has to be ignored.
            view->tableView()->selectRow(0);
            view->jumpToSelected();
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);  // stop
        });
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        QVERIFY(!undoAvailable);
        // Points 0 to 3 are the start, the add, the learning and the run itself, so a jump that
        // had gone through would show here as another number.
        QCOMPARE(int(h.window->history().current()), 3);  // no jump during the run
        QVERIFY(view->findChild<QPushButton*>("btnHistoryUndo")->isEnabled());
    }

    void everyChangeIsUndoneAndRedoneBitForBit() {
        WindowHarness h;
        Activate(h);
        h.edit("edIntInit")->setText("1");
        // Each point as it stands when the next change begins: the selection's
        // recognition just before a change has written the Outputs.
        std::vector<Shown> points{Take(h)};
        h.addClasses(h.threeClassFiles());
        Select(h, 0, 0);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        const QString saved = h.folder.filePath("reseau.ann");
        h.platform.saveAnswers << saved;
        // The file keeps the weights after the first learning. Loading it later is a change of its
        // own, while saving adds no label to the list checked below.
        QTest::mouseClick(h.button("btnSaveANN"), Qt::LeftButton);  // not a change
        Select(h, 1, 2);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        // Nothing is selected between this learning and the initialisation, so the state right
        // after the one is also the state in which the other begins. The same holds for the
        // snapshots that follow.
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        points.push_back(Take(h));
        h.platform.openAnswers << QStringList{saved};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        points.push_back(Take(h));

        QCOMPARE(
            Labels(h.window->history()),
            (QStringList{"", "ajouter 3 classes", "apprendre gauche", "apprendre damier",
                         "reinitialiser ANN", "charger ANN reseau.ann", "apprentissage auto"}));
        // Back to the empty window, one change at a time, and forth again, twice.
        for (int round = 0; round < 2; ++round) {
            // Seven points were made and the last one, 6, is current, so the first undo lands on
            // 5. The second round shows that restoring a state does not alter what the history
            // stores.
            for (int point = 5; point >= 0; --point) {
                Undo(h);
                ExpectShown(h, points[std::size_t(point)], point);
                ExpectRecognitionEnded(h);
            }
            Undo(h);  // nothing before the first point
            ExpectShown(h, points[0], 0);
            // At point 0 there is no class, so the controls that need one must be off again; they
            // come back with the redo.
            QVERIFY(!h.button("btnInitialize")->isEnabled());
            QVERIFY(!h.control("plAA")->isEnabled());
            for (int point = 1; point <= 6; ++point) {
                // Odd points are reached by Ctrl+Shift+Z and even ones by Ctrl+Y, so both keys are
                // tried on one chain.
                point % 2 ? RedoByShiftZ(h) : RedoByY(h);
                ExpectShown(h, points[std::size_t(point)], point);
                ExpectRecognitionEnded(h);
            }
            QVERIFY(h.button("btnInitialize")->isEnabled());
            QVERIFY(h.control("plAA")->isEnabled());
        }
        QVERIFY(h.platform.errors.isEmpty());
    }

    void aRemovedClassComesBackWithItsImageNameAndNeuron() {
        WindowHarness h;
        Activate(h);
        h.edit("edIntInit")->setText("1");
        h.addClasses(h.threeClassFiles());
        Learn(h, 2, 2);
        // Selects the class to be removed. Its recognition updates the outputs, so the snapshot is
        // taken after it; that state is point 2, after the start, the add and the learning.
        h.clickRow("lsbLearn", 1);
        const Shown three = Take(h);
        QTest::mouseClick(h.button("btnZapL"), Qt::LeftButton);
        // Point 3. Row 1 has gone and "damier" has moved up into it.
        const Shown two = Take(h);
        QCOMPARE(two.names, (QStringList{"gauche", "damier"}));

        Undo(h);
        ExpectShown(h, three, 2);
        ExpectRecognitionEnded(h);
        // The selection stays on its row; no class is chosen for learning.
        QCOMPARE(h.list("lsbLearn")->currentRow(), 1);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->currentIndex(), -1);
        RedoByY(h);
        ExpectShown(h, two, 3);

        // The class list emptied and filled again, with what depends on its count.
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        const Shown one = Take(h);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        QCOMPARE(h.model.ClassCount, 0);
        QVERIFY(!h.button("btnZapL")->isEnabled());
        Undo(h);
        ExpectShown(h, one, 4);
        QVERIFY(h.button("btnZapL")->isEnabled());
        QVERIFY(h.button("btnSaveANN")->isEnabled());
        Undo(h);
        ExpectShown(h, two, 3);
    }

    void aChangeThatDidNotHappenIsNotRecorded() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.addClasses({});                                    // cancelled
        h.addClasses({h.writePlain("grand.bmp", 9, 9, 0)});  // refused size
        h.platform.openAnswers << QStringList{h.writeBytes("x.ann", "court")};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);  // refused file
        h.clickRow("lsbLearn", 0);
        // The text is no number and the box makes the learning read it, so the learning fails
        // before it changes a weight.
        h.edit("edContMin")->setText("x");
        h.control<QCheckBox>("cbContMin")->setChecked(true);
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);  // conversion error
        h.addShapes({h.writePlain("s.bmp", 8, 8, 0)});            // shapes carry no weights
        // Of all the attempts above, one alone is reported as an error; the labels then show that
        // none of them left a point.
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(Labels(h.window->history()), (QStringList{"", "ajouter 3 classes"}));
    }

    void aNewChangeAfterAnUndoDropsTheRedo() {
        WindowHarness h;
        Activate(h);
        h.addClasses(h.threeClassFiles());
        Learn(h, 0, 0);
        Learn(h, 1, 1);
        Undo(h);
        Undo(h);
        // The two undos lead back to point 1, so this learning becomes point 2 and the former
        // points 2 and 3 are gone.
        Learn(h, 2, 2);
        QCOMPARE(Labels(h.window->history()),
                 (QStringList{"", "ajouter 3 classes", "apprendre damier"}));
        const Shown now = Take(h);
        // With nothing to redo, the key must leave even the recognition alone. A restore would
        // have emptied the results, so three rows still there prove that none took place.
        RedoByY(h);
        QVERIFY(SameBits(h.model.Weights, now.weights));
        QCOMPARE(h.list("lsbResults")->count(), 3);  // nothing redone, nothing ended
    }

    void theCapDropsTheOldestPoints() {
        WindowHarness h;
        Activate(h);
        h.edit("edIntInit")->setText("1");
        h.addClasses(h.threeClassFiles());
        std::vector<Shown> points;  // points 1 onwards, as each change begins
        Select(h, 0, 0);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        // Measured and not computed, so the test does not depend on how many bytes a point takes.
        // At this moment the history holds the start, the add and one learning.
        const std::size_t twoStates = h.window->history().bytesUsed();
        Select(h, 1, 1);
        points.push_back(Take(h));
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        const std::size_t perState = h.window->history().bytesUsed() - twoStates;
        // Room for the points made so far plus half of another. The next learning costs about one
        // perState, so it already exceeds the cap and forces the oldest out.
        h.window->setHistoryCap(twoStates + perState + perState / 2);
        for (int i = 0; i < 5; ++i) {
            // Each image is taught as another class than its own row: 0 as 1, 1 as 2, 2 as 0, then
            // 0 as 1 and 1 as 2.
            Select(h, i % 3, (i + 1) % 3);
            points.push_back(Take(h));
            QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
            QVERIFY(h.window->history().bytesUsed() <= h.window->history().cap());
        }
        // Eight points made (the empty start, the add, seven steps); the oldest went.
        const formes::History& history = h.window->history();
        // Nine points were made, numbered 0 to 8. If 6 were dropped, 3 would remain and 2 undos
        // would lead to original point 6, which is points[5] because this vector starts at point
        // 1.
        const int dropped = int(history.droppedCount());
        QVERIFY(dropped >= 4);
        QCOMPARE(int(history.size()), 9 - dropped);
        int undone = 0;
        while (history.canUndo()) {
            Undo(h);
            ++undone;
        }
        QCOMPARE(undone, 8 - dropped);
        // Back at the oldest point kept: original point `dropped`.
        QVERIFY(SameBits(h.model.Weights, points[std::size_t(dropped - 1)].weights));
    }

    void undoRestsDuringAnAutomaticRunWhichIsOneRecord() {
        WindowHarness h;
        Activate(h);
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        // The weights are drawn anew as the run starts; then one class never passes.
        h.edit("edIntInit")->setText("1");
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        const Shown before = Take(h);
        // Starts as true so that a timer that never fired cannot pass for a refused undo.
        bool undone = true;
        QTimer::singleShot(30, h.window.get(), [&] {
            // Both ways are tried, the key and the direct call; the call reports by its result
            // that nothing was undone.
            Undo(h);
            undone = h.window->undoChange();
            // "apprendre" during the run belongs to the run's record.
            h.clickRow("lsbLearn", 0);
            QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);  // stop
        });
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        QVERIFY(!undone);
        QCOMPARE(Labels(h.window->history()),
                 (QStringList{"", "ajouter seul", "apprentissage auto"}));
        // One undo takes back the whole run, the learning clicked in the middle of it included.
        Undo(h);
        ExpectShown(h, before, 1);
    }

    void anEditFieldKeepsItsOwnUndo() {
        WindowHarness h;
        Activate(h);
        h.addClasses(h.threeClassFiles());
        Learn(h, 0, 0);
        const Shown learned = Take(h);
        QLineEdit* field = h.edit("edIntInit");
        field->setFocus();
        // Selecting the old text lets the typed keys replace it. Ctrl+Z must then change the field
        // while weights, figures and history position stay as learned.
        field->selectAll();
        QTest::keyClicks(field, "0,7");
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(field->text() != "0,7");
        ExpectShown(h, learned, 2);
    }

    void aNewImageSizeEndsTheHistoryWithANote() {
        WindowHarness h;
        Activate(h);
        // Into a fresh window: no class, so nothing recorded and nothing to end.
        h.addShapes({h.writePlain("s.bmp", 4, 4, 0)});
        h.clickRow("lsbTest", 0);
        QTest::keyClick(h.list("lsbTest"), Qt::Key_Delete);
        // The start is not recorded on its own: it enters the history together with the first
        // change. Shapes are no such change, so the size is still 0.
        QCOMPARE(int(h.window->history().size()), 0);
        QVERIFY(h.window->history().note().empty());
        h.addClasses({h.writePlain("petit.bmp", 8, 8, 0)});
        h.clickRow("lsbLearn", 0);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        // The start, the add and the removal. The class list is empty again, which is what allows
        // another image size, but the history still holds states of 8 x 8.
        QCOMPARE(int(h.window->history().size()), 3);
        h.addShapes({h.writePlain("grand.bmp", 16, 16, 0)});
        QCOMPARE(int(h.window->history().size()), 0);
        QVERIFY(QString::fromStdString(h.window->history().note()).contains("16 x 16"));
        auto* note = OpenView(h)->findChild<QLabel*>("lbHistoryNote");
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains("historique effacé"), qPrintable(note->text()));
        // The history is empty, so the key must not bring back the 8 x 8 class or its size.
        Undo(h);
        QCOMPARE(h.model.ClassCount, 0);
        QCOMPARE(h.model.ShapeWidth, 16);
        // The same size again keeps the history.
        h.addClasses({h.writePlain("c.bmp", 16, 16, 0)});
        // One add after the clearing gives two points again, the new start and the add.
        QCOMPARE(int(h.window->history().size()), 2);
    }
};

FORMES_GUI_TEST_MAIN(HistoryTest)
#include "tst_history.moc"
