// Pictures of the analysis window for looking at, not a test: the digits with a
// trained network, an entry selected, a run drawn on the curve; one PNG per view.
//
//   analysis_screenshots OUT_DIR [DIGITS_DIR]     (QT_SCALE_FACTOR=2 for scale 2)

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/results_view.h"
#include "app_look.h"
#include "window_harness.h"

namespace {

void Settle(AnalysisWindow* analysis) {
    for (int i = 0; i < 200 && analysis->feed()->busy(); ++i) QTest::qWait(10);
    QTest::qWait(50);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFormesStyle(app);
    if (argc < 2) {
        std::fprintf(stderr, "analysis_screenshots OUT_DIR [DIGITS_DIR]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString digits = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QStringLiteral(FORMES_SHARED_DIR "/datasets/digits8x8");
    QDir().mkpath(out);
    WindowHarness h;
    h.addClasses(BitmapsIn(digits + "/classes"));
    h.addShapes(BitmapsIn(digits + "/shapes"));
    h.window->openAnalysis();
    AnalysisWindow* analysis = h.window->analysisWindow();
    analysis->resize(900, 640);
    analysis->tabs()->setCurrentIndex(4);  // the curve, during the run
    // The margin rule at 20 % with the shapes: a run that goes on until the stop.
    h.control<QCheckBox>("cbIncludeF")->setChecked(true);
    QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
    h.edit("edAAarretE2")->setText("20");
    QTimer::singleShot(6000, h.window.get(),
                       [&] { QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton); });
    QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    Settle(analysis);
    h.clickRow("lsbTest", 7);
    Settle(analysis);
    analysis->resultsView()->showCell(8, 1);
    const char* names[] = {"poids", "resultats", "marges", "explication", "courbe"};
    for (int tab = 0; tab < 5; ++tab) {
        analysis->tabs()->setCurrentIndex(tab);
        Settle(analysis);
        const QString file = QDir(out).filePath(QString("%1.png").arg(names[tab]));
        analysis->grab().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    h.window->grab().save(QDir(out).filePath("principale.png"));
    return 0;
}
