// The drawing pad of the analysis window, driven with the mouse and its buttons:
// what the strokes and edits paint, the outputs shown beside it (the forward pass,
// leaving the model as it was), and adding the drawing to a list through the
// folder dialog and the normal import.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/drawing_outputs.h"
#include "analysis/drawing_pad.h"
#include "analysis/drawing_view.h"
#include "bmp/bmp_reader.h"
#include "drawing/grey_canvas.h"
#include "forward_pass.h"
#include "grey.h"
#include "gui_test_main.h"
#include "model_bytes.h"
#include "window_harness.h"

namespace {

// The window, its analysis window open on "Dessin", and the pad's parts.
struct DrawingHarness : WindowHarness {
    DrawingView* view = nullptr;
    DrawingPad* pad = nullptr;
    QtTempFolder drawings;

    DrawingHarness() {
        window->openAnalysis();
        AnalysisWindow* analysis = window->analysisWindow();
        view = analysis->findChild<DrawingView*>();
        if (!view) qFatal("no drawing view");
        analysis->tabs()->setCurrentWidget(view);
        analysis->resize(900, 600);
        if (!QTest::qWaitForWindowExposed(analysis)) qWarning("analysis not exposed");
        pad = view->pad();
    }

    template <class Widget = QWidget>
    Widget* tool(const char* name) const {
        auto* found = view->findChild<Widget*>(QString::fromLatin1(name));
        if (!found) qFatal("no tool %s", name);
        return found;
    }
    void press(const char* name) { QTest::mouseClick(tool<QAbstractButton>(name), Qt::LeftButton); }

    // A drag with one button from pixel to pixel, through the given pixels.
    void drag(Qt::MouseButton button, const QList<QPoint>& pixels) {
        QTest::mousePress(pad, button, {}, pad->pixelCentre(pixels[0].x(), pixels[0].y()));
        for (qsizetype i = 1; i < pixels.size(); ++i)
            QTest::mouseMove(pad, pad->pixelCentre(pixels[i].x(), pixels[i].y()));
        const QPoint last = pixels.last();
        QTest::mouseRelease(pad, button, {}, pad->pixelCentre(last.x(), last.y()));
    }
    void dot(Qt::MouseButton button, int x, int y) { drag(button, {{x, y}}); }

    void setSpin(const char* name, int value) { tool<QSpinBox>(name)->setValue(value); }

    OutputBars* bars() const { return view->bars(); }
};

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

std::vector<std::uint8_t> Row(const formes::GreyCanvas& canvas, int y) {
    return {canvas.pixels.begin() + y * canvas.width,
            canvas.pixels.begin() + (y + 1) * canvas.width};
}

}  // namespace

class DrawingTest : public QObject {
    Q_OBJECT

  private slots:
    void isATabOfTheAnalysisAtTheShapesSize() {
        DrawingHarness h;
        QTabWidget* tabs = h.window->analysisWindow()->tabs();
        QCOMPARE(tabs->tabText(tabs->indexOf(h.view)), QStringLiteral("Dessin"));
        // Before any image: the default size, blank.
        QCOMPARE(h.pad->canvas(), formes::GreyCanvas(8, 8));
        QCOMPARE(h.bars()->outputs().size(), 0u);
        h.addShapes({h.writePlain("s.bmp", 13, 7, 0)});
        QCOMPARE(h.pad->canvas(), formes::GreyCanvas(13, 7));
        // Square cells, the whole picture inside the pad.
        const int cell = h.pad->cellSize();
        QVERIFY(cell >= 8);
        QVERIFY(h.pad->pictureOrigin().x() + 13 * cell <= h.pad->width());
        QVERIFY(h.pad->pictureOrigin().y() + 7 * cell <= h.pad->height());
    }

    // Long class names and a narrow pane: the names give way, the output and its mark
    // ("gagnant") are written whole inside the widget at every width it may take.
    void theOutputsAndTheirMarksFitAtEveryWidth() {
        OutputBars bars;
        QStringList names;
        for (int k = 0; k < 36; ++k)
            names << QStringLiteral("v%1_3triangle_long").arg(k, 2, 10, QChar('0'));
        bars.setOutputs(names, std::vector<float>(36, 0.5f), 35, 0);
        const QFontMetrics bold = [&] {
            QFont f = bars.font();
            f.setBold(true);
            return QFontMetrics(f);
        }();
        const int needed = bold.horizontalAdvance(bars.valueText(35));
        for (int width = bars.minimumSizeHint().width(); width <= 600; width += 7) {
            bars.resize(width, bars.sizeHint().height());
            const QRect value = bars.valueRect(35);
            QVERIFY2(bars.rect().contains(value) && value.width() >= needed,
                     qPrintable(QStringLiteral("at %1 pixels: %2 from %3, %4 needed")
                                    .arg(width)
                                    .arg(value.width())
                                    .arg(value.left())
                                    .arg(needed)));
        }
    }

    // An empty pad gives every class 0.5: the outputs tie, and no class is called
    // the winner, nor the second, in the bars or in the exported table.
    void tiedOutputsNameNoWinner() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        QCOMPARE(h.bars()->outputs(), std::vector<float>(3, 0.5f));
        QCOMPARE(h.bars()->winner(), -1);
        QCOMPARE(h.bars()->runnerUp(), -1);
        const QList<QStringList> table = h.view->table();
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(h.bars()->mark(k), QStringLiteral("ex aequo"));
            QVERIFY(h.bars()->valueText(k).endsWith(QStringLiteral("ex aequo")));
            QCOMPARE(table[k + 1][3], QStringLiteral("ex aequo"));
        }
        // A stroke parts them: one winner again, the others no longer tied.
        h.setSpin("spinInkLevel", 0);
        h.drag(Qt::LeftButton, {{0, 0}, {3, 3}});
        const formes::ForwardResult expected =
            formes::ForwardPass(h.model, h.pad->canvas().pixels.data());
        QVERIFY(formes::TiedForFirst(expected).empty());
        QCOMPARE(h.bars()->winner(), expected.winner);
        QCOMPARE(h.bars()->mark(expected.winner), QStringLiteral("gagnant"));
        for (int k = 0; k < 3; ++k) QVERIFY(!h.bars()->tied(k));
    }

    void leftDrawsTheInkRightDrawsWhite() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.drag(Qt::LeftButton, {{1, 1}, {4, 1}, {4, 3}});
        const formes::GreyCanvas& c = h.pad->canvas();
        QCOMPARE(Row(c, 1), (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255, 255, 255}));
        QCOMPARE(c.At(4, 2), 0);
        QCOMPARE(c.At(4, 3), 0);
        QCOMPARE(std::count(c.pixels.begin(), c.pixels.end(), 0), 6);

        h.dot(Qt::RightButton, 2, 1);
        QCOMPARE(h.pad->canvas().At(2, 1), 255);

        // A grey level and a brush of 2: the 2 x 2 square from the pixel down-right.
        h.setSpin("spinInkLevel", 100);
        h.setSpin("spinBrushSize", 2);
        h.dot(Qt::LeftButton, 6, 6);
        for (int y = 6; y < 8; ++y) QCOMPARE(Row(h.pad->canvas(), y).back(), 100);
        QCOMPARE(h.pad->canvas().At(6, 6), 100);
        QCOMPARE(h.pad->canvas().At(5, 6), 255);
        // The right button still paints white, with the same brush.
        h.dot(Qt::RightButton, 6, 6);
        QCOMPARE(h.pad->canvas().At(7, 7), 255);
    }

    void aFastDragLeavesNoGap() {
        DrawingHarness h;
        h.drag(Qt::LeftButton, {{0, 0}, {7, 7}});
        for (int i = 0; i < 8; ++i) QCOMPARE(h.pad->canvas().At(i, i), 0);
    }

    void editsByTheirButtons() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.dot(Qt::LeftButton, 3, 3);
        const struct {
            const char* button;
            QPoint moved;
        } shifts[] = {{"btnShiftRight", {4, 3}},
                      {"btnShiftDown", {4, 4}},
                      {"btnShiftLeft", {3, 4}},
                      {"btnShiftUp", {3, 3}}};
        for (const auto& shift : shifts) {
            h.press(shift.button);
            QCOMPARE(h.pad->canvas().At(shift.moved.x(), shift.moved.y()), 0);
            QCOMPARE(std::count(h.pad->canvas().pixels.begin(), h.pad->canvas().pixels.end(), 0),
                     1);
        }
        h.press("btnDrawingInvert");
        QCOMPARE(h.pad->canvas().At(3, 3), 255);
        QCOMPARE(h.pad->canvas().At(0, 0), 0);
        h.press("btnDrawingClear");
        QCOMPARE(h.pad->canvas(), formes::GreyCanvas(8, 8));

        // Noise as the core draws it, from seed 1, then other noise from seed 2.
        h.setSpin("spinNoise", 25);
        h.dot(Qt::LeftButton, 0, 0);
        formes::GreyCanvas expected = h.pad->canvas();
        h.press("btnDrawingNoise");
        formes::AddNoise(expected, 25, 1);
        QCOMPARE(h.pad->canvas(), expected);
        h.press("btnDrawingNoise");
        formes::AddNoise(expected, 25, 2);
        QCOMPARE(h.pad->canvas(), expected);
    }

    void outputsFollowTheDrawingAndLeaveTheModel() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 2);
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);  // weights not all alike
        h.clickRow("lsbLearn", 1);
        const auto before = formes::testing::ModelBytes(h.model);
        const QStringList resultsBefore = [&] {
            QStringList rows;
            for (int i = 0; i < h.list("lsbResults")->count(); ++i)
                rows << h.list("lsbResults")->item(i)->text();
            return rows;
        }();

        h.setSpin("spinBrushSize", 4);
        for (const QList<QPoint>& stroke :
             {QList<QPoint>{{1, 1}, {1, 6}}, QList<QPoint>{{5, 0}, {5, 7}, {7, 7}}}) {
            h.drag(Qt::LeftButton, stroke);
            const formes::ForwardResult expected =
                formes::ForwardPass(h.model, h.pad->canvas().pixels.data());
            QCOMPARE(h.bars()->outputs().size(), 3u);
            for (std::size_t k = 0; k < 3; ++k)
                QCOMPARE(std::bit_cast<std::uint32_t>(h.bars()->outputs()[k]),
                         std::bit_cast<std::uint32_t>(expected.outputs[k]));
            QCOMPARE(h.bars()->winner(), expected.winner);
            QCOMPARE(h.bars()->mark(expected.winner), QStringLiteral("gagnant"));
            if (expected.runnerUp != expected.winner)
                QCOMPARE(h.bars()->mark(expected.runnerUp), QStringLiteral("second"));
        }
        QCOMPARE(formes::testing::ModelBytes(h.model), before);
        for (int i = 0; i < resultsBefore.size(); ++i)
            QCOMPARE(h.list("lsbResults")->item(i)->text(), resultsBefore[i]);
        QVERIFY(h.button("btnLearn")->isEnabled());

        // A learning step in the main window is shown at once.
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        const formes::ForwardResult after =
            formes::ForwardPass(h.model, h.pad->canvas().pixels.data());
        QCOMPARE(h.bars()->outputs(), after.outputs);
    }

    // The selected entry copied into the pad gives the outputs that the selection's
    // recognition stored in the model, to the bit.
    void aCopiedEntryShowsTheOutputsOfItsRecognition() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.addShapes({h.writePlain("s.bmp", 8, 8, 60)});
        QVERIFY(!h.tool<QPushButton>("btnDrawingCopy")->isEnabled());
        h.clickRow("lsbLearn", 2);
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);  // outputs not all alike
        for (const auto& [listName, row] :
             {std::pair{"lsbLearn", 0}, std::pair{"lsbLearn", 2}, std::pair{"lsbTest", 0}}) {
            h.clickRow(listName, row);
            QVERIFY(h.tool<QPushButton>("btnDrawingCopy")->isEnabled());
            h.press("btnDrawingCopy");
            const auto list = QByteArray(listName) == "lsbLearn" ? formes::ListKind::Classes
                                                                 : formes::ListKind::Shapes;
            const std::uint8_t* image = h.model.Image(list, row);
            QCOMPARE(h.pad->canvas().pixels, std::vector<std::uint8_t>(image, image + 64));
            for (int k = 0; k < 3; ++k)
                QCOMPARE(std::bit_cast<std::uint32_t>(h.bars()->outputs()[std::size_t(k)]),
                         std::bit_cast<std::uint32_t>(h.model.Output(k)));
            QCOMPARE(h.bars()->winner(), h.model.Winner);
        }
        // A removal leaves the shape list without a selection: nothing to copy.
        QTest::mouseClick(h.button("btnZapT"), Qt::LeftButton);
        QVERIFY(!h.tool<QPushButton>("btnDrawingCopy")->isEnabled());
    }

    void theAddButtonsWaitForTheEndOfAnAutomaticRun() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        bool disabledDuringTheRun = false;
        connect(h.window.get(), &TF::autoRunStarted, this, [&] {
            disabledDuringTheRun = !h.tool<QPushButton>("btnDrawingToShapes")->isEnabled() &&
                                   !h.tool<QPushButton>("btnDrawingToClasses")->isEnabled();
        });
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        QVERIFY(disabledDuringTheRun);
        QVERIFY(h.tool<QPushButton>("btnDrawingToShapes")->isEnabled());
        QVERIFY(h.tool<QPushButton>("btnDrawingToClasses")->isEnabled());
    }

    void outputsThatCannotBeComputedAreSaidInPlace() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.press("btnDrawingInvert");  // every pixel dark: the sums overflow
        std::fill(h.model.Weights.begin(), h.model.Weights.end(), 3e38f);
        emit h.window->networkChanged();
        QCOMPARE(h.bars()->outputs().size(), 0u);
        QVERIFY(h.bars()->note().startsWith(QStringLiteral("pas de sortie : ")));
        QVERIFY(h.platform.errors.isEmpty());
    }

    void addedToTheShapesWithTheExactLevels() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.setSpin("spinInkLevel", 0);
        h.drag(Qt::LeftButton, {{0, 0}, {7, 0}});
        h.setSpin("spinInkLevel", 100);
        h.drag(Qt::LeftButton, {{0, 3}, {7, 3}});
        h.setSpin("spinInkLevel", 201);
        h.dot(Qt::LeftButton, 2, 6);
        const std::vector<std::uint8_t> drawn = h.pad->canvas().pixels;

        h.platform.folderAnswers << h.drawings.path();
        h.press("btnDrawingToShapes");
        QCOMPARE(h.platform.folderRequests.size(), 1);
        QCOMPARE(h.list("lsbTest")->count(), 1);
        QCOMPARE(h.list("lsbTest")->item(0)->text(), QStringLiteral("dessin"));
        QCOMPARE(h.list("lsbTest")->currentRow(), 0);
        QCOMPARE(h.model.ShapeCount, 1);
        QCOMPARE(std::vector<std::uint8_t>(h.model.ShapeImages.begin(),
                                           h.model.ShapeImages.begin() + 64),
                 drawn);
        // The file holds them too, for our reader.
        const QString file = QDir(h.drawings.path()).filePath("dessin.bmp");
        QCOMPARE(formes::ToGrey(formes::ReadBmpFile(file.toStdString(), 160)), drawn);

        // The folder is asked once; the next drawing takes the next free name.
        h.press("btnDrawingInvert");
        h.press("btnDrawingToShapes");
        QCOMPARE(h.platform.folderRequests.size(), 1);
        QCOMPARE(h.list("lsbTest")->item(1)->text(), QStringLiteral("dessin-2"));
        QCOMPARE(h.model.ShapeImages[64], 255);
        QVERIFY(h.platform.messages.isEmpty());
        QVERIFY(h.platform.errors.isEmpty());
    }

    // After an add, the new entry is selected as a click on it would select it: the
    // results are its own and "apprendre" learns it, in either list.
    void theAddedDrawingIsSelectedAsAClickWould_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::newRow("formes") << "btnDrawingToShapes"
                                << "lsbTest";
        QTest::newRow("classes") << "btnDrawingToClasses"
                                 << "lsbLearn";
    }
    void theAddedDrawingIsSelectedAsAClickWould() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 1);
        const QStringList before = Texts(h.list("lsbResults"));
        h.setSpin("spinInkLevel", 0);
        h.drag(Qt::LeftButton, {{0, 7}, {7, 0}});
        QSignalSpy selected(h.window.get(), &TF::entrySelected);

        h.platform.folderAnswers << h.drawings.path();
        h.press(button.toLatin1().constData());
        QListWidget* entries = h.list(list.toLatin1().constData());
        const int added = entries->count() - 1;
        QCOMPARE(entries->currentRow(), added);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(h.window->lastListClicked(), list == "lsbTest" ? 1 : 0);
        QVERIFY(h.button("btnLearn")->isEnabled());
        const QStringList shown = Texts(h.list("lsbResults"));
        QVERIFY(shown != before);

        // The same as the user's own click on the new entry.
        h.clickRow("lsbLearn", 0);
        h.clickRow(list.toLatin1().constData(), added);
        QCOMPARE(Texts(h.list("lsbResults")), shown);
        QVERIFY(h.platform.messages.isEmpty());
    }

    void addedToTheClassesAsANewNeuron() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        h.control<QLineEdit>("edIntInit")->setText(QStringLiteral("0"));
        h.dot(Qt::LeftButton, 4, 4);
        h.view->findChild<QLineEdit*>("edDrawingName")->setText(QStringLiteral("point"));
        h.platform.folderAnswers << h.drawings.path();
        h.press("btnDrawingToClasses");
        QCOMPARE(h.model.ClassCount, 4);
        QCOMPARE(h.list("lsbLearn")->item(3)->text(), QStringLiteral("point"));
        QCOMPARE(h.control<QComboBox>("cmbLearn")->itemText(3), QStringLiteral("point"));
        QCOMPARE(h.model.ClassImages[3 * 64 + 4 * 8 + 4], 0);
        // The new neuron is in the bars: weights of 0 give 50 %.
        QCOMPARE(h.bars()->outputs().size(), 4u);
        QCOMPARE(h.bars()->outputs()[3], 0.5f);
    }

    void theFirstDrawingIntoEmptyListsSetsTheSize() {
        DrawingHarness h;
        h.dot(Qt::LeftButton, 0, 0);
        h.platform.folderAnswers << h.drawings.path();
        h.press("btnDrawingToShapes");
        QCOMPARE(h.model.ShapeCount, 1);
        QCOMPARE(h.control<QLabel>("lbSize")->text(),
                 QStringLiteral("dimensions formes : 8 x 8 pixels"));
    }

    // A first image refused as too big leaves its size behind, up to 2^31 - 1 a side:
    // the pad keeps a picture an image can have, the analysis window stays on the
    // screen and draws every view, and the drawing added then sets the size as any
    // first image does.
    void aSizeLeftByARefusedImageIsNotDrawn_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("openedFirst");
        for (const bool first : {true, false}) {
            const char* when = first ? "pad open" : "pad opened after";
            QTest::addRow("161 x 8, %s", when) << 161 << 8 << first;
            QTest::addRow("100000 x 1, %s", when) << 100000 << 1 << first;
            QTest::addRow("2147483647 x 2147483647, %s", when) << 2147483647 << 2147483647 << first;
        }
    }
    void aSizeLeftByARefusedImageIsNotDrawn() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, openedFirst);
        WindowHarness h;
        QtTempFolder drawings;
        const auto openPad = [&h] {
            h.window->openAnalysis();
            AnalysisWindow* analysis = h.window->analysisWindow();
            auto* view = analysis->findChild<DrawingView*>();
            analysis->tabs()->setCurrentWidget(view);
            return view;
        };
        DrawingView* view = openedFirst ? openPad() : nullptr;
        const QString file = h.writeHeaderOnly("enorme.bmp", width, height);
        h.addShapes({file});
        QCOMPARE(h.platform.messages, QStringList{"image too big"});
        QCOMPARE(h.model.ShapeWidth, width);
        if (!view) view = openPad();
        // Every view is drawn at that size without a tile, a cell or a grid of it.
        AnalysisWindow* analysis = h.window->analysisWindow();
        QTabWidget* tabs = analysis->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QVERIFY(QTest::qWaitFor([&] { return !analysis->feed()->busy(); }, 5000));
            QVERIFY(!analysis->grab().isNull());
        }
        tabs->setCurrentWidget(view);

        const formes::GreyCanvas& canvas = view->pad()->canvas();
        QCOMPARE(QSize(canvas.width, canvas.height), QSize(8, 8));
        QVERIFY(h.window->analysisWindow()->width() <= 4000);
        h.platform.folderAnswers << drawings.path();
        QTest::mouseClick(view->findChild<QPushButton*>("btnDrawingToShapes"), Qt::LeftButton);
        QCOMPARE(h.platform.messages.size(), 1);
        QCOMPARE(h.model.ShapeCount, 1);
        QCOMPARE(h.control<QLabel>("lbSize")->text(),
                 QStringLiteral("dimensions formes : 8 x 8 pixels"));
    }

    void refusalsLeaveTheListsAlone() {
        DrawingHarness h;
        h.addClasses(h.threeClassFiles());
        const auto before = formes::testing::ModelBytes(h.model);

        // The folder dialog cancelled: nothing written, nothing added.
        h.press("btnDrawingToShapes");
        QCOMPARE(h.platform.folderRequests.size(), 1);
        QCOMPARE(QDir(h.drawings.path()).entryList(QDir::Files).size(), 0);

        // A name with a folder in it.
        h.view->findChild<QLineEdit*>("edDrawingName")->setText(QStringLiteral("../x"));
        h.press("btnDrawingToShapes");
        QCOMPARE(h.platform.messages, QStringList{QStringLiteral("nom de fichier invalide")});
        h.view->findChild<QLineEdit*>("edDrawingName")->setText(QStringLiteral("dessin"));

        // A file that cannot be written, here for a name longer than a folder allows:
        // one message with the path and the system's reason, and no file.
        const QString longName(300, QLatin1Char('a'));
        h.view->findChild<QLineEdit*>("edDrawingName")->setText(longName);
        h.platform.folderAnswers << h.drawings.path();
        h.press("btnDrawingToShapes");
        QCOMPARE(h.platform.messages.size(), 2);
        const QString path = QDir(h.drawings.path()).filePath(longName + ".bmp");
        QCOMPARE(h.platform.messages[1],
                 QStringLiteral("impossible d'écrire %1 (%2)")
                     .arg(path, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
        QCOMPARE(QDir(h.drawings.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
        h.view->findChild<QLineEdit*>("edDrawingName")->setText(QStringLiteral("dessin"));

        // A class with an init interval that is not a number: the import's own error,
        // and no class.
        h.control<QLineEdit>("edIntInit")->setText(QStringLiteral("abc"));
        h.press("btnDrawingToClasses");
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.list("lsbLearn")->count(), 3);
        QCOMPARE(formes::testing::ModelBytes(h.model), before);
    }
};

FORMES_GUI_TEST_MAIN(DrawingTest)
#include "tst_drawing.moc"
