#include "application_setup.h"

#include <QApplication>
#include <QLocale>
#include <ostream>

#include "app_look.h"
#include "application_icon.h"
#include "qt_translations.h"
#include "worker_pool.h"

void SetUpApplication(QApplication& app) {
    // No display name: Linux desktops would append it to every window's caption
    // ("A propos — Reconnaissance de formes"). The title is given to the main window
    // and to every message box instead.
    QApplication::setApplicationName(QStringLiteral("formes"));
    InstallFormesStyle(app);
    // The program's own texts are French; the standard dialogs' follow the user's
    // locale.
    InstallQtTranslations(app, QLocale::system());
    QApplication::setWindowIcon(ApplicationIcon());
}

int ProgramThreads(const char* setting, std::ostream& errors) {
    const int hardware = formes::HardwareThreads();
    if (setting == nullptr || *setting == '\0') return hardware;
    if (const auto count = formes::ParseThreadCount(setting)) return *count;
    errors << formes::ThreadCountRefusal("FORMES_THREADS", setting) << ": ignored, the " << hardware
           << " threads of the hardware are used" << std::endl;
    return hardware;
}
