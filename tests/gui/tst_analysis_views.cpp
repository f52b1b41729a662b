// The views of the analysis window through their real widgets: they leave the model
// as it was, a click on a confusion cell and then on a thumbnail (or on a row of the
// margins) selects the entry in the main window, they follow an automatic run while
// it goes, their exports write valid files, and they show the command line's figures.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_pictures.h"
#include "analysis/analysis_window.h"
#include "analysis/confusion_matrix.h"
#include "analysis/curve_view.h"
#include "analysis/drawing_outputs.h"
#include "analysis/drawing_pad.h"
#include "analysis/drawing_view.h"
#include "analysis/explanation_view.h"
#include "analysis/margins_view.h"
#include "analysis/results_view.h"
#include "analysis/weights_view.h"
#include "cli_json.h"
#include "csv_reader.h"
#include "gui_test_main.h"
#include "model_bytes.h"
#include "network_file.h"
#include "window_harness.h"

namespace {

// Three 8 x 8 classes and six shapes: two groups, the second with the images
// lightened, so that the network gets some of them wrong.
struct Fixture {
    WindowHarness h;
    QStringList classes;
    QStringList shapes;

    Fixture() {
        classes = h.threeClassFiles();
        h.addClasses(classes);
        // The class images again, lightened in the second group.
        for (int group = 0; group < 2; ++group)
            for (int k = 0; k < 3; ++k) {
                std::vector<std::uint8_t> levels(64);
                for (int p = 0; p < 64; ++p) {
                    const int dark = h.model.ClassImages[std::size_t(k) * 64 + std::size_t(p)];
                    levels[std::size_t(p)] =
                        std::uint8_t(group == 0 ? dark : std::min(255, dark + 120 + 2 * p));
                }
                shapes << h.writeGrey(QString("s%1%2.bmp").arg(group).arg(k), 8, 8, levels);
            }
        h.addShapes(shapes);
    }

    AnalysisWindow* open() {
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        settle(analysis);
        return analysis;
    }
    static void settle(AnalysisWindow* analysis) {
        QTRY_VERIFY_WITH_TIMEOUT(analysis->feed()->latest() && !analysis->feed()->busy(), 5000);
        QCoreApplication::processEvents();
    }
};

// The rows of a CSV file, quoted fields read whole (the French figures hold commas).
QList<QStringList> ReadCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> rows;
    for (const std::vector<std::string>& fields :
         formes::testing::ReadCsvRows(file.readAll().toStdString())) {
        QStringList row;
        for (const std::string& field : fields) row << QString::fromStdString(field);
        rows << row;
    }
    return rows;
}

// The entry a Marges row names ("classe n° 3" is index 2, "forme n° 5" index 4).
struct MarginRow {
    bool isClass;
    int index;
};
MarginRow MarginEntryAt(const QTableView* table, int row) {
    const QString label = table->model()->index(row, MarginsModel::List).data().toString();
    return {label.startsWith("classe"), label.section(' ', -1).toInt() - 1};
}

// The row of the thumbnail captioned `name`, -1 when none is.
int ThumbnailRow(const QListWidget* thumbnails, const QString& name) {
    for (int i = 0; i < thumbnails->count(); ++i)
        if (thumbnails->item(i)->text() == name) return i;
    return -1;
}

}  // namespace

class AnalysisViewsTest : public QObject {
    Q_OBJECT

  private slots:
    // With both lists empty the sides may still be those a refused header claimed:
    // every view is drawn, in room of its usual size, with no product of the sides
    // overflowing (the weights' tiles summed 2147483647 and their gap in an int).
    void everyViewIsDrawnAfterARefusedHeadersSize() {
        WindowHarness h;
        const QString file = h.writeHeaderOnly("enorme.bmp", 2147483647, 2147483647);
        h.addShapes({file});
        QCOMPARE(h.platform.messages, QStringList{"image too big"});
        QCOMPARE(h.model.ShapeWidth, 2147483647);

        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!analysis->feed()->busy(), 5000);
        for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
            analysis->tabs()->setCurrentIndex(tab);
            QVERIFY(!analysis->tabs()->currentWidget()->grab().isNull());
        }
        const QSize tiles = analysis->weightsView()->tiles()->sizeHint();
        QVERIFY2(tiles.width() > 0 && tiles.width() < 1000,
                 qPrintable(QString::number(tiles.width())));
    }

    // The first opening sizes the window for its views: showing any of them later
    // does not widen it past that (the explanation's one-line hint made it 945
    // pixels wide, past the right edge of a 1600-pixel screen).
    void noViewWidensTheWindowWhenShown() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        const int width = analysis->width();
        for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
            analysis->tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QString title = analysis->tabs()->tabText(tab);
            QVERIFY2(analysis->tabs()->currentWidget()->minimumSizeHint().width() <= width,
                     qPrintable(title));
            QVERIFY2(analysis->width() == width, qPrintable(title));
        }
    }

    void theViewsComeInTheirOrder() {
        Fixture f;
        QTabWidget* tabs = f.open()->tabs();
        QStringList titles;
        for (int i = 0; i < 5; ++i) titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"Poids", "Résultats", "Marges", "Explication", "Courbe"}));
    }

    // Every tab shown, its controls used and both its exports written by its buttons: a
    // picture that reads back and a table whose rows are as wide as its header. Not one
    // byte of the model changes (the next "apprendre" still reads the latest recognition).
    void everyViewExportsAndNoneChangesTheModel() {
        Fixture f;
        f.h.clickRow("lsbTest", 4);
        const std::vector<std::uint8_t> before = formes::testing::ModelBytes(f.h.model);
        AnalysisWindow* analysis = f.open();
        QTabWidget* tabs = analysis->tabs();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QString title = tabs->tabText(tab);
            tabs->setCurrentIndex(tab);
            Fixture::settle(analysis);
            QWidget* page = tabs->widget(tab);
            if (auto* drawing = qobject_cast<DrawingView*>(page))
                QTest::mouseClick(drawing->pad(), Qt::LeftButton, {},
                                  drawing->pad()->pixelCentre(3, 3));
            QVERIFY2(dynamic_cast<ExportableView*>(page), qPrintable(title));
            const QString png = f.h.folder.filePath(QString("v%1.png").arg(tab));
            const QString csv = f.h.folder.filePath(QString("v%1.csv").arg(tab));
            f.h.platform.saveAnswers << png << csv;
            QTest::mouseClick(page->findChild<QPushButton*>("btnExportPng"), Qt::LeftButton);
            QTest::mouseClick(page->findChild<QPushButton*>("btnExportCsv"), Qt::LeftButton);
            QVERIFY2(!QImage(png).isNull(), qPrintable(title));
            const QList<QStringList> rows = ReadCsv(csv);
            QVERIFY2(!rows.isEmpty(), qPrintable(title));
            for (const QStringList& row : rows)
                QVERIFY2(row.size() == rows.first().size(),
                         qPrintable(title + QStringLiteral(": ") + row.join('|')));
            QCOMPARE(formes::testing::ModelBytes(f.h.model), before);
        }
        QCOMPARE(f.h.platform.saveRequests.size(), 2 * tabs->count());
        analysis->weightsView()->findChild<QComboBox*>("cmbScale")->setCurrentIndex(1);
        QTest::mouseMove(analysis->weightsView()->tiles(),
                         analysis->weightsView()->tiles()->tileRect(1).center());
        analysis->resultsView()->findChild<QComboBox*>("cmbEntrySet")->setCurrentIndex(2);
        analysis->resultsView()->showCell(1, 1);
        analysis->marginsView()->findChild<QCheckBox*>("cbWrongOnly")->setChecked(true);
        QCOMPARE(formes::testing::ModelBytes(f.h.model), before);
        QVERIFY(f.h.platform.errors.isEmpty());
        QVERIFY(f.h.platform.messages.isEmpty());
    }

    // The drawing goes out as the grey picture itself, at the shapes' size, and its
    // outputs as the bars show them.
    void theDrawingExportsItsPixelsAndItsOutputs() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        auto* drawing = analysis->findChild<DrawingView*>();
        analysis->tabs()->setCurrentWidget(drawing);
        QTest::mouseClick(drawing->pad(), Qt::LeftButton, {}, drawing->pad()->pixelCentre(2, 5));
        const QString png = f.h.folder.filePath("dessin.png");
        const QString csv = f.h.folder.filePath("dessin.csv");
        f.h.platform.saveAnswers << png << csv;
        QVERIFY(drawing->exportPicture());
        QVERIFY(drawing->exportTable());
        const QImage image(png);
        QCOMPARE(image.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(qGray(image.pixel(x, y)),
                         int(drawing->pad()->canvas().pixels[std::size_t(y * 8 + x)]));
        const QList<QStringList> rows = ReadCsv(csv);
        QCOMPARE(rows.size(), 1 + 3);
        const std::vector<float>& outputs = drawing->bars()->outputs();
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rows[k + 1][2].toFloat(), outputs[std::size_t(k)]);
            QCOMPARE(rows[k + 1][3] == "gagnante", k == drawing->bars()->winner());
        }
    }

    // With many classes the matrix keeps cells a pointer can hit and scrolls, every
    // cell in it, and the window's least size stays what it is with a few classes
    // (it used to grow by six pixels a class, past the screen's bottom).
    void manyClassesScrollTheMatrixInsteadOfGrowingTheWindow() {
        Fixture few;
        const QSize fewLeast = few.open()->minimumSizeHint();
        WindowHarness h;
        QStringList classes;
        for (int k = 0; k < 120; ++k)
            classes << h.writePlain(QStringLiteral("k%1.bmp").arg(k, 3, 10, QLatin1Char('0')), 2, 2,
                                    std::uint8_t(2 * k));
        h.addClasses(classes);
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        Fixture::settle(analysis);
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        QCoreApplication::processEvents();
        QVERIFY2(analysis->minimumSizeHint().height() <= fewLeast.height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(analysis->minimumSizeHint().height())
                                .arg(fewLeast.height())));
        ConfusionMatrixWidget* matrix = analysis->resultsView()->matrix();
        QVERIFY(matrix->height() >= matrix->minimumSizeHint().height());
        QVERIFY(matrix->rect().contains(matrix->cellRect(119, 119)));
    }

    // An export that cannot be written says which file and why, and leaves what is
    // there as it was.
    void anExportThatCannotBeWrittenSaysWhy() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        ResultsView* results = analysis->resultsView();
        const QString folder = f.h.folder.filePath("dossier.csv");
        QVERIFY(QDir().mkdir(folder));
        const QString missing = f.h.folder.filePath("absent/r.png");
        f.h.platform.saveAnswers << folder << missing;
        QVERIFY(results->exportTable());
        QVERIFY(results->exportPicture());
        const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
        QCOMPARE(f.h.platform.messages,
                 (QStringList{
                     QStringLiteral("impossible d'écrire %1 (%2)").arg(folder, reason(EISDIR)),
                     QStringLiteral("impossible d'écrire %1 (%2)").arg(missing, reason(ENOENT))}));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!QFileInfo::exists(f.h.folder.filePath("absent")));
    }

    void aClickOnAConfusionCellListsItsEntriesAndAThumbnailSelectsOne() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        ResultsView* results = analysis->resultsView();
        // Class 2's entries: c2, s2 and s5 (2 and 5 modulo 3), wherever they were won.
        const SnapshotPtr s = analysis->feed()->latest();
        const int winner = s->entries[5].winner;  // shape s2 (after the three classes)
        QTest::mouseClick(results->matrix(), Qt::LeftButton, {},
                          results->matrix()->cellRect(2, winner).center());
        QListWidget* thumbnails = results->thumbnails();
        QVERIFY(thumbnails->count() >= 1);
        const int row = ThumbnailRow(thumbnails, QStringLiteral("s02"));
        QVERIFY(row >= 0);
        QTest::mouseClick(thumbnails->viewport(), Qt::LeftButton, {},
                          thumbnails->visualItemRect(thumbnails->item(row)).center());

        // As a click on shape 2 in its list: selected, recognised, learnable.
        QCOMPARE(f.h.list("lsbTest")->currentRow(), 2);
        QCOMPARE(f.h.window->lastListClicked(), 1);
        QCOMPARE(f.h.list("lsbResults")->count(), 3);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
        QCOMPARE(f.h.model.Winner, winner);
        // The explanation follows the main window's selection.
        analysis->tabs()->setCurrentWidget(analysis->explanationView());
        QCOMPARE(analysis->explanationView()->index(), 2);
        QVERIFY(
            analysis->explanationView()->findChild<QLabel*>("lbExplained")->text().contains("s02"));
        // The map's caption gives the bound of its colours, its strongest pixel.
        const formes::Contributions c =
            formes::ContributionMap(f.h.model, f.h.model.Image(formes::ListKind::Shapes, 2),
                                    f.h.model.Winner, f.h.model.RunnerUp);
        const QStringList captions =
            analysis->explanationView()->findChild<ExplanationPictures*>()->captions();
        QCOMPARE(captions.size(), 4);
        QCOMPARE(captions.last(),
                 QStringLiteral("contributions, ±%1").arg(QLocale().toString(c.largest, 'f', 3)));
    }

    // A click on a Marges row, or Enter on it, selects its entry in the main window
    // as a click in its list does: the first row (the closest call) and another.
    void aMarginRowSelectsItsEntry_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("row");
        QTest::newRow("click on the closest call") << false << 0;
        QTest::newRow("Enter on the third row") << true << 2;
    }
    void aMarginRowSelectsItsEntry() {
        QFETCH(bool, byEnter);
        QFETCH(int, row);
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const MarginRow entry = MarginEntryAt(table, row);
        if (byEnter) {
            table->setCurrentIndex(table->model()->index(row, MarginsModel::Entry));
            QTest::keyClick(table, Qt::Key_Return);
        } else {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(row, 1)).center());
        }
        QCOMPARE(f.h.list(entry.isClass ? "lsbLearn" : "lsbTest")->currentRow(), entry.index);
        QCOMPARE(f.h.window->lastListClicked(), entry.isClass ? 0 : 1);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
    }

    // The row a user chose stays chosen, on its entry, while new weights move the rows:
    // a learning step of the chosen entry, and new weights for the whole network.
    void aChosenMarginRowStaysOnItsEntryThroughUpdates() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const int row = table->model()->rowCount() - 2;
        const QString label = table->model()->index(row, MarginsModel::List).data().toString();
        // Three rows tall: the chosen row is out of sight once the user scrolls back up.
        table->setFixedHeight(table->horizontalHeader()->height() + 3 * table->rowHeight(0) +
                              2 * table->frameWidth());
        table->scrollTo(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
        table->scrollToTop();
        for (const char* button : {"btnLearn", "btnInitialize"}) {
            const quint64 serial = analysis->feed()->latest()->serial;
            QTest::mouseClick(f.h.button(button), Qt::LeftButton);
            QTRY_VERIFY(analysis->feed()->latest()->serial > serial);
            Fixture::settle(analysis);
            const QModelIndexList chosen =
                table->selectionModel()->selectedRows(MarginsModel::List);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.first().data().toString(), label);
            QCOMPARE(table->currentIndex().row(), chosen.first().row());
            QCOMPARE(table->verticalScrollBar()->value(), 0);  // the view did not chase it
        }
    }

    // Enter on a thumbnail selects its entry, as a click does.
    void enterOnAThumbnailSelectsAsAClickDoes() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        ResultsView* results = analysis->resultsView();
        const SnapshotPtr s = analysis->feed()->latest();
        results->showCell(1, s->entries[4].winner);  // shape s01 is expected in class 1
        QListWidget* thumbnails = results->thumbnails();
        const int row = ThumbnailRow(thumbnails, QStringLiteral("s01"));
        QVERIFY(row >= 0);
        thumbnails->setCurrentRow(row);
        QTest::keyClick(thumbnails, Qt::Key_Enter);
        QCOMPARE(f.h.window->lastListClicked(), 1);
        QCOMPARE(f.h.list("lsbTest")->currentRow(), 1);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
    }

    // The closest calls come first (the wrong entries, then the smallest margins); a
    // click on a header sorts by that column's values, margins as numbers ("10,00 %"
    // after "9,00 %"), and a second click reverses the order.
    void theMarginsSortByTheirHeaders() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const SnapshotPtr s = analysis->feed()->latest();
        const auto entryOfRow = [&](int row) {
            const MarginRow entry = MarginEntryAt(table, row);
            return s->entries[std::size_t(entry.isClass ? entry.index : 3 + entry.index)];
        };
        const int rows = table->model()->rowCount();
        QCOMPARE(rows, 9);
        const auto firstOrder = [&] {
            std::vector<std::size_t> order;
            for (int row = 0; row < rows; ++row) {
                const formes::EntryVerdict e = entryOfRow(row);
                order.push_back(
                    std::size_t(e.list == formes::ListKind::Classes ? e.index : 3 + e.index));
            }
            return order;
        };
        QVERIFY(firstOrder() == formes::ClosestCallsFirst(s->entries));

        QHeaderView* header = table->horizontalHeader();
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        clickHeader(MarginsModel::Margin);
        const Qt::SortOrder first = header->sortIndicatorOrder();
        for (int round = 0; round < 2; ++round) {
            const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
            for (int row = 1; row < rows; ++row) {
                const double previous = entryOfRow(row - 1).margin;
                const double next = entryOfRow(row).margin;
                QVERIFY2(
                    ascending ? previous <= next : previous >= next,
                    qPrintable(
                        QStringLiteral("row %1: %2 then %3").arg(row).arg(previous).arg(next)));
            }
            clickHeader(MarginsModel::Margin);
        }
        QVERIFY(header->sortIndicatorOrder() == first);
        // Back to the closest calls first by their rank.
        for (int clicks = 0; clicks < 2 && (header->sortIndicatorSection() != MarginsModel::Rank ||
                                            header->sortIndicatorOrder() != Qt::AscendingOrder);
             ++clicks)
            clickHeader(MarginsModel::Rank);
        QVERIFY(firstOrder() == formes::ClosestCallsFirst(s->entries));
    }

    // One class: no runner-up. The explanation says so once, and does not set the
    // class against itself in a difference of two sums.
    void theExplanationOfAnEntryWithoutRunnerUp() {
        WindowHarness h;
        h.addClasses({h.threeClassFiles().first()});
        h.clickRow("lsbLearn", 0);
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        analysis->tabs()->setCurrentWidget(analysis->explanationView());
        QTRY_VERIFY(analysis->feed()->latest() && !analysis->feed()->busy());
        QCoreApplication::processEvents();
        QCOMPARE(analysis->explanationView()->index(), 0);
        const QString text = analysis->explanationView()->findChild<QLabel*>("lbSums")->text();
        QVERIFY2(!text.contains(QStringLiteral("(bleu)")), qPrintable(text));
        bool saysNone = false;
        for (const QLabel* label : analysis->explanationView()->findChildren<QLabel*>())
            saysNone = saysNone || label->text().startsWith(QStringLiteral("Aucune 2e"));
        QVERIFY(saysNone);
    }

    // The weight under the pointer, pixel for pixel, in whichever tile.
    void theWeightUnderThePointer_data() {
        QTest::addColumn<int>("neuron");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("first tile, first pixel") << 0 << 0 << 0;
        QTest::newRow("second tile, last pixel") << 1 << 7 << 7;
        QTest::newRow("third tile, inside") << 2 << 5 << 2;
    }
    void theWeightUnderThePointer() {
        QFETCH(int, neuron);
        QFETCH(int, x);
        QFETCH(int, y);
        Fixture f;
        AnalysisWindow* analysis = f.open();
        WeightsView* weights = analysis->weightsView();
        analysis->tabs()->setCurrentWidget(weights);
        QCoreApplication::processEvents();
        WeightTiles* tiles = weights->tiles();
        const QRect tile = tiles->tileRect(neuron);
        const int zoom = tile.width() / 8;
        // Sent to the tiles themselves: on the small offscreen screen the main window
        // lies over part of this one.
        const QPointF at = tile.topLeft() + QPoint(x * zoom + zoom / 2, y * zoom + zoom / 2);
        QMouseEvent move(QEvent::MouseMove, at, tiles->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tiles, &move);
        const QString shown = weights->findChild<QLabel*>("lbValue")->text();
        const float weight = f.h.model.NeuronBlock(neuron)[y * 8 + x];
        QVERIFY2(shown.contains(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QLocale().toString(weight, 'f', 6)), qPrintable(shown));
        QVERIFY2(shown.startsWith(f.h.list("lsbLearn")->item(neuron)->text()), qPrintable(shown));
        // Off the tiles the line says what it is for, rather than standing empty.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tiles, &leave);
        QVERIFY(
            weights->findChild<QLabel*>("lbValue")->text().contains(QStringLiteral("pointeur")));
    }

    // "inclure formes" ticked but unavailable (the shapes no longer make whole groups):
    // the held-out note does not say the box is unticked.
    void theHeldOutNoteNamesATickedButUnavailableBoxRightly() {
        Fixture f;
        QCheckBox* include = f.h.control<QCheckBox>("cbIncludeF");
        include->setChecked(true);
        f.h.addShapes({f.classes[0]});
        QVERIFY(include->isChecked() && !include->isEnabled());
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        Fixture::settle(analysis);
        const QString note = analysis->resultsView()->findChild<QLabel*>("lbHeldOut")->text();
        QVERIFY2(!note.contains(QStringLiteral("n'est pas coché")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("indisponible")), qPrintable(note));
    }

    // With many classes the rows are thinner than the text: each name shown is still
    // drawn whole, as tall as the font, not cut to its row's few pixels.
    void theConfusionMatrixDrawsWholeNamesBesideThinRows() {
        const int n = 36;
        formes::ConfusionMatrix counts(n, std::vector<std::int64_t>(n, 0));
        QStringList names;
        for (int k = 0; k < n; ++k) names << QStringLiteral("Hgk%1").arg(k);
        ConfusionMatrixWidget matrix;
        matrix.setMatrix(counts, names);
        matrix.resize(matrix.minimumSizeHint());
        QImage image(matrix.size(), QImage::Format_RGB32);
        matrix.render(&image);
        const QRect first = matrix.cellRect(0, 0);
        QVERIFY2(first.height() < matrix.fontMetrics().height(), "rows are not thin here");
        // The first name, left of the grid, reaches down past its row into the next one,
        // which has no name of its own.
        int inkBottom = -1;
        for (int y = first.top(); y < first.top() + matrix.fontMetrics().height(); ++y)
            for (int x = 0; x < first.left() - 2; ++x)
                if (qGray(image.pixel(x, y)) < 128) inkBottom = std::max(inkBottom, y);
        QVERIFY2(inkBottom > first.bottom(),
                 qPrintable(QStringLiteral("ink down to %1, the row ends at %2")
                                .arg(inkBottom)
                                .arg(first.bottom())));
    }

    // Every column of a few classes carries its class's name, short names across as
    // the digits', long ones standing up (every second one was left out before).
    void theConfusionMatrixNamesEveryColumn_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("digits") << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        QTest::newRow("samples") << QStringList{"1carre", "2rond", "3triangle", "4croix"};
        QTest::newRow("long") << QStringList{"cercle_plein", "triangle_isocele", "losange",
                                             "rectangle_allonge", "croix"};
    }
    void theConfusionMatrixNamesEveryColumn() {
        QFETCH(QStringList, names);
        const int n = int(names.size());
        ConfusionMatrixWidget matrix;
        matrix.setMatrix(formes::ConfusionMatrix(n, std::vector<std::int64_t>(n, 1)), names);
        matrix.resize(matrix.sizeHint());
        QImage image(matrix.size(), QImage::Format_RGB32);
        matrix.render(&image);
        // Between the axis title and the grid, in the middle third of each column.
        const int top = matrix.fontMetrics().height() + 6;
        const int bottom = matrix.cellRect(0, 0).top() - 2;
        QVERIFY(bottom > top);
        for (int k = 0; k < n; ++k) {
            const QRect column = matrix.cellRect(0, k);
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y)
                for (int x = column.left() + column.width() / 3;
                     x < column.right() - column.width() / 3 && !ink; ++x)
                    ink = qGray(image.pixel(x, y)) < 128;
            QVERIFY2(ink, qPrintable(QStringLiteral("no name over column %1").arg(k)));
        }
    }

    // A thumbnail at scale 1, 2 and 1.5: every device pixel is the grey of its picture
    // pixel, with no smoothed grey between two pixels (at scale 2 the thumbnails were
    // a logical-size icon, enlarged with smoothing).
    void thumbnailsKeepTheirPixelsSquareAtEveryScale_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("1.5") << 1.5;
    }
    void thumbnailsKeepTheirPixelsSquareAtEveryScale() {
        QFETCH(double, ratio);
        QImage picture(4, 4, QImage::Format_Grayscale8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) picture.scanLine(y)[x] = uchar((x + y) % 2 ? 0 : 255);
        const QSize size(48, 48);
        const QIcon icon = PixelIcon(picture, size, ratio);
        // A fractional scale draws from the next whole one.
        const int whole = int(std::ceil(ratio));
        const QImage shown = icon.pixmap(size, whole).toImage();
        QCOMPARE(shown.size(), size * whole);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int expected =
                    picture.scanLine(y * 4 / shown.height())[x * 4 / shown.width()];
                QCOMPARE(qGray(shown.pixel(x, y)), expected);
            }
    }

    // Small cells have no room for their counts: the pointer over one tells its two
    // classes and its count; off the grid the matrix's own hint shows.
    void theConfusionMatrixTellsTheCellUnderThePointer() {
        const int n = 26;
        formes::ConfusionMatrix counts(n, std::vector<std::int64_t>(n, 0));
        counts[4][7] = 3;
        QStringList names;
        for (int k = 0; k < n; ++k) names << QStringLiteral("lettre_%1").arg(QChar('A' + k));
        ConfusionMatrixWidget matrix;
        matrix.setToolTip(QStringLiteral("Cliquez une case pour voir ses entrées."));
        matrix.setMatrix(counts, names);
        matrix.resize(matrix.minimumSizeHint());
        matrix.show();
        QVERIFY(QTest::qWaitForWindowExposed(&matrix));
        const QPoint at = matrix.cellRect(4, 7).center();
        QHelpEvent help(QEvent::ToolTip, at, matrix.mapToGlobal(at));
        QApplication::sendEvent(&matrix, &help);
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("attendue « lettre_E », gagnante « lettre_H » : 3 entrée(s)"));
        QToolTip::hideText();
        QHelpEvent outside(QEvent::ToolTip, QPoint(1, 1), matrix.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&matrix, &outside);
        QCOMPARE(QToolTip::text(), matrix.toolTip());
    }

    // The curve's axes count recognitions and learnings: their marks are distinct whole
    // numbers from the empty chart (a top of 1) up, never "0 0 0 1 1 1".
    void theCurvesAxesMarkWholeCounts_data() {
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("ticks");
        for (const double top : {1.0, 2.0, 3.0, 7.0, 40.0, 12345.0})
            for (const int ticks : {3, 6}) QTest::addRow("%g in %d", top, ticks) << top << ticks;
    }
    void theCurvesAxesMarkWholeCounts() {
        QFETCH(double, top);
        QFETCH(int, ticks);
        const double step = CountAxisStep(top, ticks);
        QVERIFY2(step >= 1 && step == std::floor(step), qPrintable(QString::number(step)));
        QVERIFY(top / step <= 2 * ticks);
    }

    // A run that never meets its rule, stopped after a while: the weights view and
    // the curve are fed while it goes, between its steps.
    void theViewsFollowAnAutomaticRunWhileItGoes() {
        Fixture f;
        // A third group of shapes, each the image of the next class: no network gets
        // them all right, so the run goes on until the stop.
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->weightsView());
        QList<quint64> seenDuringRun;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            const SnapshotPtr s = analysis->weightsView()->snapshot();
            if (s && s->run == AnalysisSnapshot::Run::During &&
                (seenDuringRun.isEmpty() || seenDuringRun.last() != s->serial))
                seenDuringRun << s->serial;
        });
        watcher.start(20);
        QTimer::singleShot(1500,
                           [&] { QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton); });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        watcher.stop();
        QVERIFY2(seenDuringRun.size() >= 3, qPrintable(QString::number(seenDuringRun.size())));
        // At most a few per second: 1.5 s of run gives no more than about 7.
        QVERIFY(seenDuringRun.size() <= 8);
        Fixture::settle(analysis);
        const std::vector<formes::RunPoint>& points = analysis->curveView()->points();
        QVERIFY(points.size() >= 3);
        QVERIFY(points.back().recognitions > points.front().recognitions);
        // The last point is the run's end, with the counts the main window shows.
        const QString recognitions = f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0);
        QCOMPARE(QString::number(points.back().recognitions), recognitions);
        // And the weights shown are the run's final ones.
        const SnapshotPtr last = analysis->feed()->latest();
        QCOMPARE(formes::testing::ModelBytes(last->model).size(),
                 formes::testing::ModelBytes(f.h.model).size());
        QVERIFY(last->model.Weights == f.h.model.Weights);
    }

    // A run that can never meet its rule: once its rate has stayed flat for long, the
    // curve says so in plain words and names "stop"; the hint goes with the run. A run
    // that ends by itself never shows it.
    void theCurveHintsAtAStuckRunWhileItGoes() {
        Fixture f;
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});  // never all right
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->curveView());
        const QLabel* hint = analysis->curveView()->findChild<QLabel*>("lbStuckHint");
        bool shownDuringRun = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            if (!analysis->curveView()->hintShown() || !f.h.window->autoLearningRunning()) return;
            shownDuringRun = hint->isVisible();
            QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);  // "stop"
        });
        watcher.start(50);
        QTimer::singleShot(20000, [&] {
            if (f.h.window->autoLearningRunning())
                QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        watcher.stop();
        QVERIFY(shownDuringRun);
        QVERIFY(hint->text().contains(QStringLiteral("« stop »")));
        Fixture::settle(analysis);
        QVERIFY(!analysis->curveView()->hintShown());

        // Three classes alone, "justes": met within a few steps.
        Fixture g;
        AnalysisWindow* other = g.open();
        other->tabs()->setCurrentWidget(other->curveView());
        QTest::mouseClick(g.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(other);
        QVERIFY(!other->curveView()->points().empty());
        QVERIFY(!other->curveView()->hintShown());
    }

    // The curve runs from the weights a run starts from (no recognition, no learning
    // yet) to its end, even when a second run starts before the first one's last
    // reading is analysed: each curve holds its own run's points only.
    void theCurveRunsFromTheStartOfTheRunToItsEnd() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->curveView());
        // One run, then two in a row with no event between the end of one and the next.
        for (const int runs : {1, 2}) {
            for (int run = 0; run < runs; ++run)
                QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
            Fixture::settle(analysis);
            const std::vector<formes::RunPoint>& points = analysis->curveView()->points();
            QVERIFY(points.size() >= 2);
            QCOMPARE(points.front().recognitions, 0);
            QCOMPARE(points.front().learnings, 0);
            for (std::size_t i = 1; i < points.size(); ++i)
                QVERIFY(points[i].recognitions > points[i - 1].recognitions);
            const QString recognitions =
                f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0);
            QCOMPARE(QString::number(points.back().recognitions), recognitions);
            // The last reading is the run's end, with its final weights.
            QVERIFY(analysis->feed()->latest()->model.Weights == f.h.model.Weights);
        }
    }

    // A short run gets a point after each of its learning steps (replayed from its
    // first weights once it has ended), drawn as steps, in the exported table too,
    // ending with the counts and the rates of its final weights. A long run keeps
    // its readings (theViewsFollowAnAutomaticRunWhileItGoes).
    void aShortRunsCurveHasAPointForEachLearningStep() {
        Fixture f;
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        f.h.control<QRadioButton>("rbAAarretE2")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        CurveView* curve = analysis->curveView();
        analysis->tabs()->setCurrentWidget(curve);
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);

        const std::vector<formes::RunPoint>& points = curve->points();
        const qint64 learnings =
            f.h.control<QLabel>("lbAAapprent")->text().section(' ', 0, 0).toLongLong();
        const qint64 recognitions =
            f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong();
        QVERIFY2(learnings >= 3, qPrintable(QString::number(learnings)));
        QVERIFY(std::size_t(learnings) + 1 <= points.size());
        QVERIFY(points.size() <= std::size_t(learnings) + 2);
        QCOMPARE(points.front().recognitions, 0);
        for (std::size_t i = 1; i < points.size(); ++i) {
            QVERIFY(points[i].recognitions > points[i - 1].recognitions);
            // One learning step from one point to the next (the end may add none).
            QVERIFY(points[i].learnings == points[i - 1].learnings + 1 ||
                    (i + 1 == points.size() && points[i].learnings == points[i - 1].learnings));
        }
        QCOMPARE(points.back().recognitions, recognitions);
        QCOMPARE(points.back().learnings, learnings);
        const std::vector<formes::EntryVerdict> now = formes::AnalyseEntries(f.h.model);
        QCOMPARE(points.back().classes.right, formes::RateOf(now, formes::EntrySet::Classes).right);
        QCOMPARE(points.back().shapes.right, formes::RateOf(now, formes::EntrySet::Shapes).right);
        QVERIFY(curve->findChild<RunChart*>()->steps());
        QVERIFY(curve->findChild<QLabel*>("lbRunStatus")
                    ->text()
                    .contains("un point par apprentissage"));
        QCOMPARE(curve->table().size(), qsizetype(points.size()) + 1);

        // The next run starts its curve afresh, as readings until it is replayed.
        f.h.control<QRadioButton>("rbAAarretJuste")->setChecked(true);
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);
        QVERIFY(curve->points().size() >= 2);
        QCOMPARE(curve->points().back().recognitions,
                 f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong());
    }

    // A learning step made by hand during a run leaves weights no replay of the run's
    // own steps reaches: the curve keeps the readings taken while it went.
    void aRunChangedBesideItKeepsItsReadings() {
        Fixture f;
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});  // never all right
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        CurveView* curve = analysis->curveView();
        analysis->tabs()->setCurrentWidget(curve);
        f.h.clickRow("lsbLearn", 0);
        f.h.control<QComboBox>("cmbLearn")->setCurrentIndex(1);
        // Before the first step: a manual learning step, then the stop, so that the
        // run is short enough to replay.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(f.h.button("btnLearn"), Qt::LeftButton);
            QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);
        QVERIFY(f.h.control<QLabel>("lbAAapprent")->text().section(' ', 0, 0).toLongLong() <=
                formes::kMostReplayedLearnings);
        QVERIFY(!curve->findChild<RunChart*>()->steps());
        QVERIFY(curve->points().size() >= 2);
        QCOMPARE(curve->points().back().recognitions,
                 f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong());
    }

    void nothingIsAnalysedWhileTheWindowIsHidden() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        const quint64 serial = analysis->feed()->latest()->serial;
        analysis->close();
        QTest::mouseClick(f.h.button("btnInitialize"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!analysis->feed()->busy());
        QCOMPARE(analysis->feed()->latest()->serial, serial);
        // Opened again, it analyses the network as it now stands.
        f.h.window->openAnalysis();
        Fixture::settle(analysis);
        QVERIFY(analysis->feed()->latest()->serial > serial);
        QVERIFY(analysis->feed()->latest()->model.Weights == f.h.model.Weights);
    }

    void exportsWriteAValidPictureAndTable() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        const QString png = f.h.folder.filePath("marges.png");
        const QString csv = f.h.folder.filePath("marges.csv");
        f.h.platform.saveAnswers << png << csv;
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportPng"),
                          Qt::LeftButton);
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportCsv"),
                          Qt::LeftButton);
        QCOMPARE(f.h.platform.saveRequests.size(), 2);
        QCOMPARE(f.h.platform.saveRequests[0].defaultSuffix, QStringLiteral("png"));
        const QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), analysis->marginsView()->view()->size());
        const QList<QStringList> rows = ReadCsv(csv);
        QCOMPARE(rows.size(), 1 + 9);  // the header, three classes and six shapes
        QCOMPARE(rows[0].first(), QStringLiteral("rang"));
        // A cancelled dialog writes nothing.
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportCsv"),
                          Qt::LeftButton);
        QCOMPARE(QDir(f.h.folder.path()).entryList({"*.csv"}).size(), 1);
    }

    // The window and formes-cli analyse, on the same images and the same network file.
    void theWindowShowsTheCommandLinesFigures() {
        Fixture f;
        const QString ann = f.h.folder.filePath("n.ann");
        QVERIFY(formes::SaveNetwork(f.h.model, ann.toStdString()).saved);
        formes::clitest::JsonValue json;
        RunCli(WithFiles({"analyse"}, f.classes, f.shapes) << "--ann" << ann, json);
        if (QTest::currentTestFailed()) return;

        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        // The rates as the view shows them.
        const char* labels[3] = {"lbRateClasses", "lbRateShapes", "lbRateAll"};
        const char* keys[3] = {"classes", "shapes", "all"};
        for (int i = 0; i < 3; ++i) {
            const QString shown = analysis->resultsView()->findChild<QLabel*>(labels[i])->text();
            // Read without the C library, which follows the process's locale here.
            const double rate = QString::fromStdString(json["rates"][keys[i]].text).toDouble();
            QVERIFY2(shown.startsWith(QLocale().toString(rate * 100, 'f', 1)),
                     qPrintable(shown + " / " + QString::number(rate)));
        }
        // The nearest prototype's rates beside them, as analyse gives them.
        const QString baseline = analysis->resultsView()->findChild<QLabel*>("lbBaseline")->text();
        for (const char* key : keys) {
            const double rate =
                QString::fromStdString(json["baseline"]["rates"][key].text).toDouble();
            QVERIFY2(baseline.contains(QLocale().toString(rate * 100, 'f', 1)),
                     qPrintable(baseline));
        }
        // The confusion matrix and the per-class counts of the exported table.
        const QList<QStringList> table = analysis->resultsView()->table();
        for (int e = 0; e < 3; ++e) {
            for (int w = 0; w < 3; ++w)
                QCOMPARE(table[e + 1][w + 1].toLongLong(),
                         json["confusion"].items[std::size_t(e)].items[std::size_t(w)].Integer());
            QCOMPARE(table[e + 1][4].toLongLong(),
                     json["per_class"].items[std::size_t(e)]["entries"].Integer());
            QCOMPARE(table[e + 1][5].toLongLong(),
                     json["per_class"].items[std::size_t(e)]["right"].Integer());
        }
        // Every entry's winner, runner-up and margin, to the last digit.
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        const QList<QStringList> margins = analysis->marginsView()->table();
        QCOMPARE(margins.size(), 1 + int(json["entries"].items.size()));
        for (const formes::clitest::JsonValue& entry : json["entries"].items) {
            const QString label = QString::fromStdString(entry["entry"].text);
            const auto row = std::find_if(margins.begin() + 1, margins.end(),
                                          [&](const QStringList& r) { return r[1] == label; });
            QVERIFY(row != margins.end());
            QCOMPARE((*row)[4].toLongLong(), entry["winner"].Integer());
            QCOMPARE((*row)[5].toLongLong(), entry["runner_up"].Integer());
            QCOMPARE((*row)[8].toStdString(), entry["margin"].text);
            QCOMPARE((*row)[9] == "true", entry["right"].boolean);
        }
    }
};

FORMES_GUI_TEST_MAIN(AnalysisViewsTest)
#include "tst_analysis_views.moc"
