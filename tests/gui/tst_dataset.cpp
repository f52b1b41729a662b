// "Données" in the analysis window: a folder of class folders or an IDX pair read
// and shown class by class, the cap and the prototype choice, and « importer »
// replacing both lists round-robin as one change, after a confirmation when the
// lists are not empty.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "analysis/analysis_window.h"
#include "analysis/data_view.h"
#include "gui_test_main.h"
#include "idx_writer.h"
#include "test_files.h"
#include "window_harness.h"

namespace {

// A window harness whose analysis window is already open on the data view. It inherits the main
// window's lists, model and scripted dialog answers, so a test can follow an import from the view
// to the lists.
struct DataHarness : WindowHarness {
    DataView* view = nullptr;

    DataHarness() {
        window->openAnalysis();
        AnalysisWindow* analysis = window->analysisWindow();
        view = analysis->findChild<DataView*>();
        // Stops with a clear message here; a null view would otherwise crash later, in whichever
        // test used it first.
        if (!view) qFatal("no data view");
        // Brings the tab to the front, since the tests click its buttons with the mouse and a
        // hidden page is not laid out for that.
        analysis->tabs()->setCurrentWidget(view);
    }

    // Classes "rond" (classe.bmp and 3 examples) and "carre" (4 images: the first
    // the class image, 3 examples) and "croix" (3 images: 2 examples), 4 x 4.
    QString tree() {
        const QString root = folder.filePath("formes");
        const std::pair<const char*, int> classes[] = {{"rond", 3}, {"carre", 4}, {"croix", 3}};
        // Raised before each write, so the ten numbered images get ten different levels, from 20
        // to 110, and cannot be confused with classe.bmp at 0.
        int level = 10;
        for (const auto& [name, count] : classes) {
            // The folder must exist before its images are written; mkpath also creates the parent
            // on the first turn.
            QDir().mkpath(root + "/" + name);
            for (int e = 0; e < count; ++e)
                writePlain(QStringLiteral("formes/%1/e%2.bmp").arg(name).arg(e), 4, 4,
                           std::uint8_t(level += 10));
        }
        // Only "rond" has a named class image, so it keeps its three numbered files as examples,
        // while the other two classes each give up their first image.
        writePlain("formes/rond/classe.bmp", 4, 4, 0);
        return root;
    }
    QStringList texts(const char* listName) const {
        QStringList all;
        for (int i = 0; i < list(listName)->count(); ++i) all << list(listName)->item(i)->text();
        return all;
    }
    // The row and column must hold an item: item() returns null for an empty cell, and the result
    // is not checked.
    QString cell(int row, int column) const {
        return view->classesTable()->item(row, column)->text();
    }
};

}  // namespace

class DatasetTest : public QObject {
    Q_OBJECT
  private slots:
    void aFolderOfClassFoldersIsShownThenImportedRoundRobin() {
        DataHarness h;
        // The answer is queued before the click, because the folder dialog is answered while the
        // click is being handled.
        h.platform.folderAnswers << h.tree();
        QVERIFY(!h.view->importButton()->isEnabled());
        QTest::mouseClick(h.view->folderButton(), Qt::LeftButton);
        QCOMPARE(h.view->classesTable()->rowCount(), 3);
        // Folders by name: carre, croix, rond.
        QCOMPARE(h.cell(0, 0), QString("carre"));
        // carre has 4 images and the first becomes its class image, which leaves 3 examples; croix
        // goes from 3 to 2 in the same way.
        QCOMPARE(h.cell(0, 1), QString("3"));
        QCOMPARE(h.cell(1, 1), QString("2"));
        QCOMPARE(h.cell(0, 2), QString("2"));  // the smallest count
        // The examples left out: 3 - 2 = 1 for carre and for rond. With the cap at 1 below, carre
        // leaves out 3 - 1 = 2.
        QCOMPARE(h.cell(0, 3), QString("1"));
        QCOMPARE(h.cell(2, 3), QString("1"));
        h.view->capBox()->setValue(1);
        QCOMPARE(h.cell(0, 3), QString("2"));
        QVERIFY(h.view->summary()->text().startsWith("3 classes de 4 x 4 pixels ; 3 formes"));
        // 0 means no cap: the import below takes 2 examples from each class again, 6 shapes in
        // all, where a cap of 1 would give 3.
        h.view->capBox()->setValue(0);

        const std::size_t points = h.window->history().size();
        QTest::mouseClick(h.view->importButton(), Qt::LeftButton);
        QVERIFY(h.platform.questions.isEmpty());  // the lists were empty
        QCOMPARE(h.texts("lsbLearn"), (QStringList{"carre", "croix", "rond"}));
        // Two rounds in the order carre, croix, rond: e1, e1, e0, then e2, e2, e1. The e0 of carre
        // and croix are class images, and the e2 of rond is the example left out.
        QCOMPARE(h.texts("lsbTest"), (QStringList{"e1", "e1", "e0", "e2", "e2", "e1"}));
        QCOMPARE(h.control<QComboBox>("cmbLearn")->count(), 3);
        QCOMPARE(h.model.ClassCount, 3);
        QCOMPARE(h.model.ShapeCount, 6);
        // One change (the first of a history also keeps the point before it).
        QCOMPARE(h.window->history().size(), points + 2);
        QCOMPARE(h.window->history().point(points + 1).label, std::string("importer formes"));
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
    }

    // Presses import twice on the same data, refused and then accepted. The folder is answered
    // once, so a refusal must leave the data in the view, ready for another import.
    void listsThatAreNotEmptyAreReplacedOnlyOnceConfirmed() {
        DataHarness h;
        h.addClasses(h.threeClassFiles());
        const formes::AnnModel before = h.model;
        h.platform.folderAnswers << h.tree();
        QTest::mouseClick(h.view->folderButton(), Qt::LeftButton);
        h.platform.confirmAnswers << false;
        QTest::mouseClick(h.view->importButton(), Qt::LeftButton);
        QCOMPARE(h.platform.questions.size(), 1);
        QVERIFY(h.platform.questions[0].contains("3 classes et les 0 formes"));
        // The images are compared as well as the names, since a refused import must not have
        // touched the model either.
        QCOMPARE(h.model.ClassImages, before.ClassImages);
        QCOMPARE(h.texts("lsbLearn"), (QStringList{"gauche", "haut", "damier"}));

        h.platform.confirmAnswers << true;
        h.view->prototypeChoice()->setCurrentIndex(1);  // the mean: every image an example
        QCOMPARE(h.cell(2, 0), QString("rond (moyenne)"));
        QCOMPARE(h.cell(0, 1), QString("4"));
        QTest::mouseClick(h.view->importButton(), Qt::LeftButton);
        QCOMPARE(h.texts("lsbLearn"),
                 (QStringList{"carre (moyenne)", "croix (moyenne)", "rond (moyenne)"}));
        // croix has the fewest examples, 3 now that none is taken as the class image, so 3 classes
        // give 3 x 3 = 9 shapes.
        QCOMPARE(h.model.ShapeCount, 9);
    }

    void aLongReadShowsItsProgressAndMayBeCancelled() {
        DataHarness h;
        // Cancels at the very first step, before the read can finish.
        h.platform.cancelAtStep = 0;
        h.platform.folderAnswers << h.tree();
        QTest::mouseClick(h.view->folderButton(), Qt::LeftButton);
        QCOMPARE(h.platform.progresses.size(), 1);
        // The total counts each file: 3 + 4 + 3 numbered images and classe.bmp.
        QCOMPARE(h.platform.progresses[0].label, QStringLiteral("lecture de 11 images…"));
        QVERIFY(!h.platform.progresses[0].open);
        // A cancelled read shows no partial table, and the checks below expect neither an import
        // nor a message, since cancelling is not an error.
        QCOMPARE(h.view->classesTable()->rowCount(), 0);
        QVERIFY(!h.view->importButton()->isEnabled());
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
    }

    void anIdxPairAndAFileThatLies() {
        DataHarness h;
        std::vector<std::uint8_t> pixels, labels;
        // Labels alternate 1, 7, 1, 7, so each class gets four 3 x 3 images, each of a single grey
        // level.
        for (int i = 0; i < 8; ++i) {
            labels.push_back(std::uint8_t(i % 2 ? 7 : 1));
            for (int p = 0; p < 9; ++p) pixels.push_back(std::uint8_t(30 * i));
        }
        const QString images = h.folder.filePath("train-images.gz");
        const QString labelFile = h.folder.filePath("train-labels");
        formes::testing::WriteBytes(
            images.toStdString(),
            formes::testing::Gzipped(formes::testing::IdxImageBytes(8, 3, 3, pixels)));
        formes::testing::WriteBytes(labelFile.toStdString(),
                                    formes::testing::IdxLabelBytes(labels));
        // The labels' file chosen first is still read as the labels.
        h.platform.openAnswers << QStringList{labelFile, images};
        QTest::mouseClick(h.view->idxButton(), Qt::LeftButton);
        QVERIFY2(h.platform.errors.isEmpty(), qPrintable(h.platform.errors.join("; ")));
        QCOMPARE(h.view->classesTable()->rowCount(), 2);
        QCOMPARE(h.cell(0, 0), QString("1"));
        // Four images of the label 7, less the first one taken as the class image.
        QCOMPARE(h.cell(1, 1), QString("3"));
        QTest::mouseClick(h.view->importButton(), Qt::LeftButton);
        // Names join the label and the image's position in the file, counted from 0. Images 0 and
        // 1 became the class images, so the first round takes 2 and 3.
        QCOMPARE(h.texts("lsbTest").mid(0, 2), (QStringList{"1-000002", "7-000003"}));

        // The header now announces 9 images of 9 bytes, 81 in all, but the same 72 bytes of pixels
        // follow it.
        formes::testing::WriteBytes(images.toStdString(),
                                    formes::testing::IdxImageBytes(9, 3, 3, pixels));
        h.platform.openAnswers << QStringList{images, labelFile};
        QTest::mouseClick(h.view->idxButton(), Qt::LeftButton);
        QCOMPARE(h.platform.errors.size(), 1);
        QVERIFY(h.platform.errors[0].startsWith(images.toUtf8() + " : "));
        // The failed read also clears the two classes shown by the earlier good one, so old data
        // cannot be imported by mistake after an error.
        QCOMPARE(h.view->classesTable()->rowCount(), 0);
        QVERIFY(!h.view->importButton()->isEnabled());
    }

    // Names that do not tell the labels apart: the headers do, in either order.
    void anIdxPairIsToldApartByItsHeadersInEitherOrder() {
        std::vector<std::uint8_t> pixels, labels;
        // Labels run 0, 1, 2, 0, 1, 2: three classes of two 2 x 2 images, so the table must have
        // three rows with "2" last.
        for (int i = 0; i < 6; ++i) {
            labels.push_back(std::uint8_t(i % 3));
            for (int p = 0; p < 4; ++p) pixels.push_back(std::uint8_t(40 * i));
        }
        for (const bool gzip : {false, true}) {
            for (const bool labelsFirst : {true, false}) {
                // A new harness for each of the four combinations gives each its own folder and an
                // empty error list.
                DataHarness h;
                const QString images = h.folder.filePath("images.idx");
                const QString labelFile = h.folder.filePath("etiquettes.idx");
                const auto pack = [gzip](std::vector<std::uint8_t> bytes) {
                    return gzip ? formes::testing::Gzipped(bytes) : bytes;
                };
                formes::testing::WriteBytes(images.toStdString(),
                                            pack(formes::testing::IdxImageBytes(6, 2, 2, pixels)));
                formes::testing::WriteBytes(labelFile.toStdString(),
                                            pack(formes::testing::IdxLabelBytes(labels)));
                h.platform.openAnswers << (labelsFirst ? QStringList{labelFile, images}
                                                       : QStringList{images, labelFile});
                QTest::mouseClick(h.view->idxButton(), Qt::LeftButton);
                // All combinations share one test function, so the failure message has to say
                // which one was being read.
                const QByteArray context = QByteArray(gzip ? "gzip, " : "plain, ") +
                                           (labelsFirst ? "labels first" : "images first");
                QVERIFY2(h.platform.errors.isEmpty(),
                         qPrintable(context + ": " + h.platform.errors.join("; ")));
                QCOMPARE(h.view->classesTable()->rowCount(), 3);
                QCOMPARE(h.cell(2, 0), QString("2"));
            }
        }
    }
};

FORMES_GUI_TEST_MAIN(DatasetTest)
#include "tst_dataset.moc"
