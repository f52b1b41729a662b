// The analysis window's layout and texts on the images users load (the samples, the
// 8 x 8 digits, long file names): it fits beside the main window on a laptop's
// screen, no view widens it past that room or past the screen, the explanation's
// pictures shrink rather than being cut, a name too long for its column keeps both
// its ends with the whole name in a tooltip, and places in the lists count from 1.

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/drawing_outputs.h"
#include "analysis/drawing_view.h"
#include "analysis/explanation_view.h"
#include "analysis/first_place.h"
#include "analysis/margins_view.h"
#include "analysis/results_view.h"
#include "analysis/weights_view.h"
#include "gui_test_main.h"
#include "window_harness.h"

enum class Images { Samples, Digits, LongNames, Largest };
Q_DECLARE_METATYPE(Images)

namespace {

// The main window's frame where it opens: 640 x 480 from (301, 149).
const QRect kMainFrame(301, 149, 640, 480);
// A window manager's frame around the analysis window (openbox's, about).
const QSize kFrame(10, 30);
// Its least width: what the room beside the main window holds on a 1600-pixel screen
// (651 pixels of frame), with some to spare for wider fonts.
constexpr int kLeastWidth = 600;
// The width it opens at there: the room less the gap and the frame.
constexpr int kBesideWidth = 1600 - (301 + 640) - 8 - 10;

// Files copied under long names that share their start and differ at their end, as
// the files of one series do.
QStringList CopiedAs(WindowHarness& h, const QStringList& files, const QString& pattern) {
    QStringList copies;
    for (int i = 0; i < files.size(); ++i) {
        const QString base = QFileInfo(files[i]).completeBaseName();
        copies << h.folder.filePath(pattern.arg(i + 1, 2, 10, QLatin1Char('0')).arg(base) + ".bmp");
        QFile::copy(files[i], copies.last());
    }
    return copies;
}

// Loads the images into the main window; false when the shared data are absent.
bool Load(WindowHarness& h, Images images) {
    const QString samples = QStringLiteral(FORMES_SAMPLES_DIR);
    const QString digits = QStringLiteral(FORMES_SHARED_DIR "/datasets/digits8x8");
    switch (images) {
        case Images::Samples:
            h.addClasses(BitmapsIn(samples + "/classes"));
            h.addShapes(BitmapsIn(samples + "/shapes"));
            break;
        case Images::Digits:
            if (BitmapsIn(digits + "/classes").isEmpty()) return false;
            h.addClasses(BitmapsIn(digits + "/classes"));
            h.addShapes(BitmapsIn(digits + "/shapes"));
            break;
        case Images::LongNames:
            h.addClasses(CopiedAs(h, BitmapsIn(samples + "/classes"),
                                  "forme_dessinee_a_la_main_pour_les_essais_%1_%2"));
            h.addShapes(CopiedAs(h, BitmapsIn(samples + "/shapes"),
                                 "variante_dessinee_a_la_main_pour_les_essais_%1_%2"));
            break;
        case Images::Largest:
            h.addClasses(h.largestClassFiles());
            break;
    }
    return h.list("lsbLearn")->count() > 0;
}

void AddImageRows() {
    QTest::addColumn<Images>("images");
    QTest::newRow("samples") << Images::Samples;
    QTest::newRow("digits") << Images::Digits;
    QTest::newRow("long names") << Images::LongNames;
    QTest::newRow("160 x 160") << Images::Largest;
}

// The analysis window open, its first analysis done.
AnalysisWindow* Open(WindowHarness& h) {
    h.window->openAnalysis();
    AnalysisWindow* analysis = h.window->analysisWindow();
    // The tests check that it came.
    (void)QTest::qWaitFor([&] { return analysis->feed()->latest() && !analysis->feed()->busy(); },
                          5000);
    QCoreApplication::processEvents();
    return analysis;
}

// Whether every text of a column is shown whole at the column's width.
bool TextsFit(const QTableView* table, int column) {
    QStyleOptionViewItem option;
    option.widget = table;
    option.font = table->font();
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        if (table->itemDelegateForIndex(index)->sizeHint(option, index).width() >
            table->columnWidth(column))
            return false;
    }
    return true;
}

void Show(AnalysisWindow* analysis, QWidget* view) {
    analysis->tabs()->setCurrentWidget(view);
    QTRY_VERIFY_WITH_TIMEOUT(!analysis->feed()->busy(), 5000);
    QCoreApplication::processEvents();
}

// The tooltip a widget shows with the pointer at `at`.
QString TooltipAt(QWidget* widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Whether `shown` is `whole` with its middle left out: its start and its end kept.
bool ElidedInTheMiddle(const QString& shown, const QString& whole) {
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    if (dots <= 0 || dots == shown.size() - 1) return false;
    return whole.startsWith(shown.left(dots)) && whole.endsWith(shown.mid(dots + 1));
}

}  // namespace

class AnalysisLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // Every view shown in turn, with an entry chosen: the window's least width stays
    // within the room beside the main window, its first place beside it covers none
    // of it on a 1600 x 1000 screen and lies on a 1280 x 800 one whole, and showing
    // a view never widens the window.
    void theWindowFitsBesideTheMainWindow_data() { AddImageRows(); }
    void theWindowFitsBesideTheMainWindow() {
        QFETCH(Images, images);
        WindowHarness h;
        if (!Load(h, images)) QSKIP("the digits are not in ../shared/datasets");
        AnalysisWindow* analysis = Open(h);
        QVERIFY(analysis->feed()->latest());
        h.clickRow(h.list("lsbTest")->count() > 0 ? "lsbTest" : "lsbLearn", 0);
        const int width = analysis->width();
        QSize least;
        for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
            Show(analysis, analysis->tabs()->widget(tab));
            least = least.expandedTo(analysis->layout()->totalMinimumSize());
            QVERIFY2(analysis->width() == width, qPrintable(analysis->tabs()->tabText(tab)));
        }
        QVERIFY2(least.width() <= kLeastWidth, qPrintable(QString::number(least.width())));
        const QSize preferred = analysis->size().expandedTo(least) + kFrame;
        const QRect laptop(0, 0, 1600, 1000), small(0, 0, 1280, 800);
        const QRect beside = FirstPlace(kMainFrame, laptop, preferred, least + kFrame);
        QVERIFY(laptop.contains(beside));
        QVERIFY2(!beside.intersects(kMainFrame),
                 qPrintable(QStringLiteral("%1 + %2").arg(beside.x()).arg(beside.width())));
        QVERIFY(small.contains(FirstPlace(kMainFrame, small, preferred, least + kFrame)));
    }

    // A view that asks for more than the screen holds is squeezed: the window does not
    // grow past the screen for it.
    void aViewTooWideForTheScreenDoesNotWidenTheWindowPastIt() {
        WindowHarness h;
        AnalysisWindow* analysis = Open(h);
        QVERIFY(analysis->feed()->latest());
        auto* wide = new QLabel(QStringLiteral("large"));
        wide->setMinimumSize(5000, 3000);
        analysis->tabs()->setCurrentIndex(analysis->addView(wide, QStringLiteral("Large")));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QSize screen = analysis->screen()->availableGeometry().size();
        QVERIFY2(
            analysis->width() <= screen.width() && analysis->height() <= screen.height(),
            qPrintable(QStringLiteral("%1 x %2").arg(analysis->width()).arg(analysis->height())));
    }

    // At the window's least size the four pictures of Explication lie whole in their
    // widget, their sides in proportion, and the widget whole in the view.
    void theExplanationsPicturesShowWholeAtTheLeastSize_data() { AddImageRows(); }
    void theExplanationsPicturesShowWholeAtTheLeastSize() {
        QFETCH(Images, images);
        WindowHarness h;
        if (!Load(h, images)) QSKIP("the digits are not in ../shared/datasets");
        AnalysisWindow* analysis = Open(h);
        QVERIFY(analysis->feed()->latest());
        h.clickRow("lsbLearn", 0);
        analysis->resize(analysis->minimumSize());
        ExplanationView* view = analysis->explanationView();
        Show(analysis, view);
        auto* pictures = view->findChild<ExplanationPictures*>();
        QCOMPARE(pictures->captions().size(), 4);
        QVERIFY(view->rect().contains(pictures->geometry()));
        QVERIFY(pictures->height() >= pictures->heightForWidth(pictures->width()));
        const int w = h.model.ShapeWidth;
        for (int i = 0; i < 4; ++i) {
            const QRect picture = pictures->pictureRect(i);
            QVERIFY2(pictures->rect().contains(picture),
                     qPrintable(QStringLiteral("picture %1 at %2 + %3 in %4")
                                    .arg(i)
                                    .arg(picture.x())
                                    .arg(picture.width())
                                    .arg(pictures->width())));
            QVERIFY(picture.width() > 0);
            QCOMPARE(picture.height(), picture.width() * h.model.ShapeHeight / w);
        }
    }

    // Long names at the window's least size: the per-class table of Résultats, the
    // outputs of Dessin, Historique's "quoi" and the tiles of Poids keep each name's
    // start and end where it is too long (the numbers and headers whole) and show it
    // whole in a tooltip.
    void longNamesKeepTheirEndsAndShowWholeInATooltip() {
        WindowHarness h;
        Load(h, Images::LongNames);
        AnalysisWindow* analysis = Open(h);
        QVERIFY(analysis->feed()->latest());
        analysis->resize(analysis->minimumSize());
        const QStringList names = h.window->workbench().entryNames(formes::ListKind::Classes);

        ResultsView* results = analysis->resultsView();
        Show(analysis, results);
        auto* perClass = results->findChild<QTableWidget*>("tblPerClass");
        QHeaderView* header = perClass->horizontalHeader();
        for (int column = 0; column < perClass->columnCount(); ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(perClass->horizontalHeaderItem(column)->text()));
        for (int column = 1; column < perClass->columnCount(); ++column)
            QVERIFY2(TextsFit(perClass, column), qPrintable(QString::number(column)));
        QVERIFY(perClass->columnWidth(0) >= 10 * perClass->fontMetrics().averageCharWidth());
        QCOMPARE(perClass->textElideMode(), Qt::ElideMiddle);
        for (int k = 0; k < names.size(); ++k) QCOMPARE(perClass->item(k, 0)->toolTip(), names[k]);
        // The title of a cell: both names shortened (they took four lines from the
        // matrix), whole in its tooltip.
        results->showCell(0, 1);
        const QLabel* cellTitle = results->findChild<QLabel*>("lbCell");
        QVERIFY2(!cellTitle->text().contains(names[0]), qPrintable(cellTitle->text()));
        QVERIFY(cellTitle->toolTip().contains(QStringLiteral("« %1 »").arg(names[0])));
        QVERIFY(cellTitle->toolTip().contains(QStringLiteral("« %1 »").arg(names[1])));

        auto* drawing = analysis->findChild<DrawingView*>();
        Show(analysis, drawing);
        OutputBars* bars = drawing->bars();
        for (int k = 0; k < names.size(); ++k) {
            QVERIFY2(ElidedInTheMiddle(bars->shownName(k), names[k]),
                     qPrintable(bars->shownName(k)));
            QCOMPARE(
                TooltipAt(bars, bars->valueRect(k).translated(-bars->valueRect(k).x(), 0).center()),
                names[k]);
        }
        // At the width the window opens at beside the main window, the names take most
        // of a row: ten letters or more (about five when the bars kept 80 pixels).
        const QSize least = analysis->size();
        analysis->resize(kBesideWidth, least.height());
        QCoreApplication::processEvents();
        for (int k = 0; k < names.size(); ++k)
            QVERIFY2(bars->shownName(k).size() >= 10, qPrintable(bars->shownName(k)));
        analysis->resize(least);
        QCoreApplication::processEvents();

        auto* history = analysis->findChild<QTableView*>("tableHistory");
        Show(analysis, history->parentWidget());
        h.clickRow("lsbTest", 1);
        h.control<QComboBox>("cmbLearn")->setCurrentIndex(2);
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QAbstractItemModel* rows = history->model();
        const QModelIndex learnt = rows->index(rows->rowCount() - 1, 1);
        const QString what = learnt.data().toString();
        QVERIFY2(what.contains(names[2]), qPrintable(what));
        QCOMPARE(learnt.data(Qt::ToolTipRole).toString(), what);
        QCOMPARE(history->textElideMode(), Qt::ElideMiddle);
        for (int column = 2; column < rows->columnCount(); ++column)
            QVERIFY2(TextsFit(history, column), qPrintable(QString::number(column)));

        WeightsView* weights = analysis->weightsView();
        Show(analysis, weights);
        WeightTiles* tiles = weights->tiles();
        for (int k = 0; k < names.size(); ++k)
            QCOMPARE(TooltipAt(tiles, tiles->tileRect(k).center()), names[k]);
    }

    // Places in the lists count from 1 in the window's texts, as its users count: the
    // explanation's title, the list column of Marges and a thumbnail's tooltip.
    void placesInTheListsCountFromOne() {
        WindowHarness h;
        Load(h, Images::Samples);
        AnalysisWindow* analysis = Open(h);
        QVERIFY(analysis->feed()->latest());
        h.clickRow("lsbTest", 24);  // the 25th shape
        ExplanationView* explanation = analysis->explanationView();
        Show(analysis, explanation);
        const QString title = explanation->findChild<QLabel*>("lbExplained")->text();
        QVERIFY2(title.contains(QStringLiteral("(n° 25)")), qPrintable(title));

        MarginsView* margins = analysis->marginsView();
        Show(analysis, margins);
        const QAbstractItemModel* table = margins->view()->model();
        const auto* source = static_cast<const QSortFilterProxyModel*>(table);
        const auto* entries = static_cast<const MarginsModel*>(source->sourceModel());
        for (int row = 0; row < entries->rowCount(); ++row) {
            const formes::EntryVerdict* e = entries->entryAt(row);
            QCOMPARE(entries->index(row, MarginsModel::List).data().toString(),
                     QStringLiteral("%1 n° %2")
                         .arg(e->list == formes::ListKind::Classes ? "classe" : "forme")
                         .arg(e->index + 1));
        }

        ResultsView* results = analysis->resultsView();
        Show(analysis, results);
        // The last shape's cell: a shape's thumbnail at least.
        const formes::EntryVerdict last = analysis->feed()->latest()->entries.back();
        results->showCell(last.expected, last.winner);
        QListWidget* thumbnails = results->thumbnails();
        QVERIFY(thumbnails->count() >= 1);
        for (int i = 0; i < thumbnails->count(); ++i) {
            const QListWidgetItem* item = thumbnails->item(i);
            const bool isClass = item->data(Qt::UserRole).toInt() == int(formes::ListKind::Classes);
            const int index = item->data(Qt::UserRole + 1).toInt();
            QVERIFY2(
                item->toolTip().endsWith(
                    QStringLiteral("%1 n° %2").arg(isClass ? "classe" : "forme").arg(index + 1)),
                qPrintable(item->toolTip()));
        }
    }
};

FORMES_GUI_TEST_MAIN(AnalysisLayoutTest)
#include "tst_analysis_layout.moc"
