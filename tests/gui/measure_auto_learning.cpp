// Measures automatic learning in the window, through its real widgets offscreen:
// the steps per second of a run on the digits with every shape included (to set
// beside `formes-cli auto` on the same data), and how soon a "stop" is handled on
// 26 classes of 160 x 160. Not a test: it prints its figures, one per line.
//
//   measure_auto_learning [DIGITS_DIR] [SECONDS]

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app_look.h"
#include "window_harness.h"

namespace {

long long Recognitions(const WindowHarness& h) {
    return h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong();
}

void MeasureDigits(const QString& digits, int seconds) {
    WindowHarness h;
    h.addClasses(BitmapsIn(digits + "/classes"));
    h.addShapes(BitmapsIn(digits + "/shapes"));
    h.control<QCheckBox>("cbIncludeF")->setChecked(true);
    h.edit("edIntInit")->setText("0.1");
    QElapsedTimer clock;
    double pressedAt = 0;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, h.window.get(), [&] {
        pressedAt = double(clock.nsecsElapsed()) / 1e9;
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    });
    clock.start();
    QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    std::printf(
        "digits: %d classes, %d shapes, %lld steps in %.3f s: %.0f steps/s; stop dispatched "
        "%.1f ms after it was due, run ended %.1f ms after it\n",
        h.model.ClassCount, h.model.ShapeCount, Recognitions(h), elapsed,
        double(Recognitions(h)) / elapsed, (pressedAt - seconds) * 1e3, (elapsed - seconds) * 1e3);
}

void MeasureStopLatency() {
    WindowHarness h;
    h.addClasses(h.largestClassFiles());
    // More than any margin: the run goes on until the stop (at 99 % these classes,
    // whose outputs reach 1 and 0, may meet the rule).
    QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
    h.edit("edAAarretE2")->setText("101");

    double worstDispatch = 0, worstEnd = 0, stepsPerSecond = 0;
    for (int trial = 0; trial < 10; ++trial) {
        const int due = 200 + 37 * trial;  // a different phase against the steps
        QElapsedTimer clock;
        double pressedAt = 0;
        QTimer::singleShot(due, Qt::PreciseTimer, h.window.get(), [&] {
            pressedAt = double(clock.nsecsElapsed()) / 1e6;
            // A run already over would be started again by the press.
            if (h.window->autoLearningRunning())
                QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        });
        clock.start();
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        const double endedAt = double(clock.nsecsElapsed()) / 1e6;
        worstDispatch = std::max(worstDispatch, pressedAt - due);
        worstEnd = std::max(worstEnd, endedAt - due);
        stepsPerSecond = double(Recognitions(h)) / (endedAt / 1e3);
    }
    std::printf(
        "26 x 160 x 160: %.0f steps/s; stop dispatched at most %.1f ms after it was due, "
        "run ended at most %.1f ms after it\n",
        stepsPerSecond, worstDispatch, worstEnd);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFormesStyle(app);
    const QString digits = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(FORMES_SHARED_DIR "/datasets/digits8x8");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (QDir(digits).exists())
        MeasureDigits(digits, seconds);
    else
        std::printf("digits: %s is absent, not measured\n", qPrintable(digits));
    MeasureStopLatency();
    return 0;
}
