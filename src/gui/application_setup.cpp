#include "application_setup.h"

#include <QApplication>
#include <QLocale>

#include "app_look.h"
#include "application_icon.h"
#include "qt_translations.h"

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
