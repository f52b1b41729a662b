// What a data set of the MNIST training set's size costs the window, through the real
// widgets: reading an IDX pair in « Données », importing it into both lists, the
// analysis window's first snapshot of 60,000 entries, and the longest pause of the
// window's thread (a timer that should fire every 10 ms) while each view is shown in
// turn. Not a test: it prints its figures.
//
//   measure_dataset_import IMAGES LABELS

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/data_view.h"
#include "app_look.h"
#include "window_harness.h"

namespace {

// The longest gap between the ticks of a 10 ms timer while `work` runs the event loop.
struct PauseMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    PauseMeter() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start() {
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
    }
    qint64 stop() {
        timer.stop();
        return std::max(longest, clock.elapsed() - last);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFormesStyle(app);
    if (argc < 3) {
        std::fprintf(stderr, "measure_dataset_import IMAGES LABELS\n");
        return 2;
    }
    WindowHarness h;
    h.window->openAnalysis();
    AnalysisWindow* analysis = h.window->analysisWindow();
    auto* data = analysis->findChild<DataView*>();
    analysis->tabs()->setCurrentWidget(data);
    QElapsedTimer clock;

    h.platform.openAnswers << QStringList{QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2])};
    clock.start();
    QTest::mouseClick(data->idxButton(), Qt::LeftButton);
    std::printf("read the IDX pair: %lld ms\n", clock.elapsed());
    clock.restart();
    QTest::mouseClick(data->importButton(), Qt::LeftButton);
    std::printf("import into both lists: %lld ms (%d classes, %d shapes)\n", clock.elapsed(),
                h.list("lsbLearn")->count(), h.list("lsbTest")->count());
    clock.restart();
    while (analysis->feed()->busy()) QTest::qWait(5);
    std::printf("first analysis of every entry: %lld ms\n", clock.elapsed());

    PauseMeter meter;
    for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
        meter.start();
        analysis->tabs()->setCurrentIndex(tab);
        QTest::qWait(300);
        while (analysis->feed()->busy()) QTest::qWait(5);
        std::printf("  %-12s longest pause of the window: %lld ms\n",
                    qPrintable(analysis->tabs()->tabText(tab)), meter.stop());
    }
    meter.start();
    h.clickRow("lsbTest", 30000);
    QTest::qWait(300);
    std::printf("selecting shape 30,000: longest pause %lld ms\n", meter.stop());
    return 0;
}
