// What the analysis window costs an automatic run, through the real widgets: runs
// that never meet their rule, stopped after a while, with the window closed and
// with it open on each view, in turns. Three figures: steps per second of the clock
// and of the window thread's processor time, each as the median of the ratios to the
// closed window's run just before (a shared, loaded machine makes these noisy), and
// the share of the window thread's processor time that went, during the open runs,
// to the events dispatched between steps and to the snapshots taken on the thread:
// everything the window adds to the run on its thread, measured directly. The
// analysis's own thread is not counted. Not a test: it prints its figures.
//
//   measure_analysis_cost [DIGITS_DIR] [SECONDS_PER_RUN] [ROUNDS]    MEASURE_VIEW=N: one view
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "analysis/analysis_window.h"
#include "app_look.h"
#include "window_harness.h"

namespace {

double ThreadSeconds();

// Adds up the window thread's processor time spent in the events that the run's
// dispatches deliver between its steps.
class TimingApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // Only the outermost events that begin while counting: those the run's
        // dispatches deliver, each with all it leads to.
        if (!counting || inside_ || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        inside_ = true;
        const double start = ThreadSeconds();
        const bool done = QApplication::notify(receiver, event);
        between += ThreadSeconds() - start;
        inside_ = false;
        return done;
    }
    bool counting = false;
    double between = 0;  // seconds

  private:
    bool inside_ = false;
};

TimingApplication* timing = nullptr;

struct Speed {
    double wall = 0;    // steps per second
    double thread = 0;  // steps per second of the window thread's processor time
    double threadSeconds = 0;
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Speed RunSpeed(WindowHarness& h, int milliseconds) {
    QElapsedTimer clock;
    // Stops this run only: once it has ended, a press would start another.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, h.window.get(), [&] {
        if (h.window->autoLearningRunning())
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    });
    const double threadStart = ThreadSeconds();
    clock.start();
    // Counted from inside the run: the press itself is the outermost event.
    QTimer::singleShot(0, [] { timing->counting = true; });
    QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    timing->counting = false;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double threadSeconds = ThreadSeconds() - threadStart;
    const double steps = h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toDouble();
    return {steps / seconds, steps / threadSeconds, threadSeconds};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* title, WindowHarness& h, int milliseconds, int rounds) {
    // "ecart 2° >" at 101 %, more than any margin: these runs go on until the stop (at
    // 99 % the 26 classes of 160 x 160, whose outputs reach 1 and 0, met the rule).
    QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
    h.edit("edAAarretE2")->setText("101");
    // The snapshots are taken on the window thread, in the slot of networkChanged: timed
    // by a slot connected before the window's and one connected after it.
    double snapshotStart = 0;
    double snapshots = 0;
    QObject::connect(h.window.get(), &TF::networkChanged, [&] { snapshotStart = ThreadSeconds(); });
    AnalysisWindow* analysis = h.window->analysisWindow();
    QObject::connect(h.window.get(), &TF::networkChanged, [&] {
        if (h.window->autoLearningRunning()) snapshots += ThreadSeconds() - snapshotStart;
    });
    const int views = 5;
    std::vector<double> windowShare(views);
    std::vector<double> closedShare;
    std::vector<double> snapshotShare(views);
    // MEASURE_VIEW=N measures only view N.
    const int only = qEnvironmentVariableIsSet("MEASURE_VIEW")
                         ? qEnvironmentVariableIntValue("MEASURE_VIEW")
                         : -1;
    std::vector<std::vector<double>> wall(views), thread(views);
    std::vector<double> closedWall, closedThread;
    for (int round = 0; round < rounds; ++round) {
        for (int view = 0; view < views; ++view) {
            if (only >= 0 && view != only) continue;
            analysis->hide();
            timing->between = 0;
            const Speed closed = RunSpeed(h, milliseconds);
            closedShare.push_back(timing->between / closed.threadSeconds);
            h.window->openAnalysis();
            analysis->tabs()->setCurrentIndex(view);
            QTest::qWait(200);
            timing->between = 0;
            snapshots = 0;
            const Speed open = RunSpeed(h, milliseconds);
            windowShare[std::size_t(view)] += (timing->between + snapshots) / open.threadSeconds;
            snapshotShare[std::size_t(view)] += snapshots / open.threadSeconds;
            closedWall.push_back(closed.wall);
            closedThread.push_back(closed.thread);
            wall[std::size_t(view)].push_back(open.wall / closed.wall);
            thread[std::size_t(view)].push_back(open.thread / closed.thread);
        }
    }
    std::printf(
        "%s: window closed %.0f steps/s, %.0f per second of the window thread, between "
        "steps %.2f %% of it (medians of %d runs of %d ms)\n",
        title, Median(closedWall), Median(closedThread), 100 * Median(closedShare),
        int(closedWall.size()), milliseconds);
    for (int view = 0; view < views; ++view)
        if (only < 0 || view == only)
            std::printf(
                "  open on %-12s %.3f of closed (clock), %.3f (window thread); "
                "between steps %.2f %% of the window thread (snapshots %.2f %%)\n",
                qPrintable(analysis->tabs()->tabText(view)), Median(wall[std::size_t(view)]),
                Median(thread[std::size_t(view)]), 100 * windowShare[std::size_t(view)] / rounds,
                100 * snapshotShare[std::size_t(view)] / rounds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    timing = &app;
    InstallFormesStyle(app);
    const QString digits = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(FORMES_SHARED_DIR "/datasets/digits8x8");
    const int milliseconds = argc > 2 ? std::atoi(argv[2]) * 1000 : 2000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (QDir(digits).exists()) {
        WindowHarness h;
        h.addClasses(BitmapsIn(digits + "/classes"));
        h.addShapes(BitmapsIn(digits + "/shapes"));
        h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        Measure("digits, 10 classes + 1740 shapes included", h, milliseconds, rounds);
    } else {
        std::printf("digits: %s is absent, not measured\n", qPrintable(digits));
    }
    WindowHarness h;
    h.addClasses(h.largestClassFiles());
    Measure("26 classes of 160 x 160", h, milliseconds, rounds);
    return 0;
}
