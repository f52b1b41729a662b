// The program: the application object with its title, the windows, the message loop;
// exit code 0.

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "ann_model.h"
#include "application_setup.h"
#include "platform/qt_platform.h"
#include "program_windows.h"
#include "worker_pool.h"

int main(int argc, char* argv[]) {
    // FORMES_THREADS=N sets the threads of evaluations, large recognitions and
    // repeated runs (1: one thread); unset or not a count, the hardware's. Every count
    // gives the same results.
    formes::WorkerPool pool(ProgramThreads(std::getenv("FORMES_THREADS"), std::cerr));

    QApplication app(argc, argv);
    SetUpApplication(app);

    QtPlatform platform;
    try {
        formes::AnnModel model;
        ProgramWindows windows(model, pool, platform);
        windows.mainWindow().show();
        app.exec();
    } catch (const std::exception& error) {
        // A failure while the windows are created is shown like any other.
        platform.showError(nullptr, QString::fromUtf8(error.what()));
    }
    return 0;
}
