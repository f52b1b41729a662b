// The window's start-up beside a bare Qt window's, for timing as whole processes
// (one run per process; the figure is the ratio of the two programs' times):
//   formes_startup_bench window   the program's application set-up and windows, as
//                                 the program makes them
//   formes_startup_bench bare     a plain QMainWindow of the same size with one label
// Each quits once its window has been painted the first time: what a user waits for
// before the window is there to use.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ann_model.h"
#include "application_setup.h"
#include "platform/qt_platform.h"
#include "program_windows.h"

namespace {

// Quits the application once the watched window has had its first paint event; the
// quit is queued, so the paint pass of the whole window and its flush complete.
class QuitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool quitting_ = false;
};

int RunBare(QApplication& app) {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reconnaissance de formes"));
    window.setCentralWidget(new QLabel(QStringLiteral("Classes")));
    // The main window's size: the same pixels to allocate, paint and flush.
    window.resize(TF::kFormWidth, TF::kFormHeight);
    QuitAfterFirstPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
}

int RunWindow(QApplication& app) {
    SetUpApplication(app);
    QtPlatform platform;
    formes::AnnModel model;
    formes::WorkerPool pool(formes::HardwareThreads());
    ProgramWindows windows(model, pool, platform);
    QuitAfterFirstPaint quit;
    windows.mainWindow().installEventFilter(&quit);
    windows.mainWindow().show();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool bare = argc == 2 && std::strcmp(argv[1], "bare") == 0;
    const bool formesWindow = argc == 2 && std::strcmp(argv[1], "window") == 0;
    if (!bare && !formesWindow) {
        std::fprintf(stderr, "usage: formes_startup_bench window|bare\n");
        return 2;
    }
    QApplication app(argc, argv);
    return bare ? RunBare(app) : RunWindow(app);
}
