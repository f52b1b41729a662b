// Pictures of the analysis window for looking at, not a test: a folder of images
// (the digits by default) with a network trained by an automatic run under the
// margin rule, an entry selected, the curve grabbed while the run goes and once it
// has ended; one PNG per tab, and the main window.
//
//   analysis_screenshots OUT_DIR [IMAGES_DIR [SECONDS [MARGIN [SIZE [DATASET]]]]]
//
// IMAGES_DIR holds classes/ and shapes/; the run lasts SECONDS (6) at "ecart 2° >"
// MARGIN % (20); the window is SIZE (900x640; "least" for its least size, "first"
// for the size and place of its first opening). In a real X server the whole screen
// is written too, once per view (ecran_*.png).
// QT_SCALE_FACTOR=2 for scale 2.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/data_view.h"
#include "analysis/grid_panel.h"
#include "analysis/repeat_view.h"
#include "analysis/results_view.h"
#include "analysis/validate_view.h"
#include "app_look.h"
#include "window_harness.h"

namespace {

void Settle(AnalysisWindow* analysis) {
    for (int i = 0; i < 200 && analysis->feed()->busy(); ++i) QTest::qWait(10);
    QTest::qWait(50);
}

// "Répéter" -> "repeter": plain file names.
QString FileName(const QString& title) {
    QString name = title.normalized(QString::NormalizationForm_D).toLower();
    name.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    return name + QStringLiteral(".png");
}

void Save(const QImage& image, const QString& file) {
    image.save(file);
    std::printf("%s\n", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFormesStyle(app);
    if (argc < 2) {
        std::fprintf(
            stderr,
            "analysis_screenshots OUT_DIR [IMAGES_DIR [SECONDS [MARGIN [SIZE [DATASET]]]]]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString images = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QStringLiteral(FORMES_SHARED_DIR "/datasets/digits8x8");
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 6;
    const QString margin = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("20");
    QDir().mkpath(out);
    WindowHarness h;
    h.addClasses(BitmapsIn(images + "/classes"));
    h.addShapes(BitmapsIn(images + "/shapes"));
    h.window->openAnalysis();
    AnalysisWindow* analysis = h.window->analysisWindow();
    const QString size = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("900x640");
    const auto resize = [&] {
        if (size == QStringLiteral("first")) return;
        if (size == QStringLiteral("least"))
            analysis->resize(analysis->minimumSize());
        else
            analysis->resize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
    };
    resize();
    analysis->tabs()->setCurrentIndex(4);  // the curve, during the run
    // The margin rule with the shapes: a run that may go on until the stop.
    h.control<QCheckBox>("cbIncludeF")->setChecked(true);
    QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
    h.edit("edAAarretE2")->setText(margin);
    QTimer::singleShot(seconds * 1000 - 300, h.window.get(), [&] {
        Save(analysis->grab().toImage(), QDir(out).filePath("courbe_en_cours.png"));
    });
    QTimer::singleShot(seconds * 1000, h.window.get(), [&] {
        if (h.button("btnAutoLearn")->text() == QStringLiteral("stop"))
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    });
    QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    Settle(analysis);
    const int shapes = h.list("lsbTest")->count();
    if (shapes > 7) {
        // One learning step, for a line of the history with two names.
        h.clickRow("lsbTest", 7);
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
    }
    Settle(analysis);
    const int classes = h.list("lsbLearn")->count();
    analysis->resultsView()->showCell(std::min(8, classes - 1), std::min(1, classes - 1));
    resize();  // the least size may have changed with the images and the run
    if (auto* data = analysis->findChild<DataView*>(); data && argc > 6) {
        h.platform.folderAnswers << QString::fromLocal8Bit(argv[6]);
        QTest::mouseClick(data->folderButton(), Qt::LeftButton);
    }
    // "Valider" with its five folds done, at a cap that keeps it short.
    if (auto* validate = analysis->findChild<ValidateView*>()) {
        validate->stepCapBox()->setValue(20000);
        QTest::mouseClick(validate->validateButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !validate->busy(); }, 120000))
            std::fprintf(stderr, "the folds did not end\n");
        if (validate->foldsTable()->rowCount() > 1) validate->foldsTable()->selectRow(1);
    }
    for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
        analysis->tabs()->setCurrentIndex(tab);
        Settle(analysis);
        const QString name = FileName(analysis->tabs()->tabText(tab));
        Save(analysis->grab().toImage(), QDir(out).filePath(name));
        if (QGuiApplication::platformName() == QStringLiteral("xcb"))
            Save(analysis->screen()->grabWindow(0).toImage(),
                 QDir(out).filePath(QStringLiteral("ecran_") + name));
    }
    // The grid of "Répéter": the init interval against the order, four seeds.
    if (auto* repeat = analysis->findChild<RepeatView*>()) {
        analysis->tabs()->setCurrentWidget(repeat);
        repeat->pages()->setCurrentWidget(repeat->grid());
        GridPanel* grid = repeat->grid();
        grid->settingBox(0)->setCurrentIndex(0);
        grid->settingBox(1)->setCurrentIndex(3);
        grid->lastSeedBox()->setValue(4);
        grid->stepCapBox()->setValue(2000);
        QTest::mouseClick(grid->runButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !grid->busy(); }, 120000))
            std::fprintf(stderr, "the grid did not end\n");
        grid->tableWidget()->selectRow(1);
        Settle(analysis);
        Save(analysis->grab().toImage(), QDir(out).filePath("repeter_grille.png"));
        if (QGuiApplication::platformName() == QStringLiteral("xcb"))
            Save(analysis->screen()->grabWindow(0).toImage(),
                 QDir(out).filePath(QStringLiteral("ecran_repeter_grille.png")));
    }
    Save(h.window->grab().toImage(), QDir(out).filePath("principale.png"));
    std::printf("least size of the analysis window: %d x %d\n", analysis->minimumSizeHint().width(),
                analysis->minimumSizeHint().height());
    for (int tab = 0; tab < analysis->tabs()->count(); ++tab)
        std::printf("  %s: %d x %d\n", qPrintable(analysis->tabs()->tabText(tab)),
                    analysis->tabs()->widget(tab)->minimumSizeHint().width(),
                    analysis->tabs()->widget(tab)->minimumSizeHint().height());
    return 0;
}
