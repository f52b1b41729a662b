#pragma once
// The main() of a window test: offscreen unless the caller chose a platform, the
// settings (the analysis window's remembered place) in a folder of the test's own
// rather than the user's, our style installed as the program installs it, then the
// QtTest object.
//
// The process runs in the locale that LANG and LC_ALL name, as the program does (the
// application object takes it from them); CTest runs every window test in C.UTF-8
// and again in fr_FR.UTF-8. Qt's own locale starts as C, whatever they say: the
// tests that need another set it themselves.

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <cstring>

#include "app_look.h"
#include "qt_temp_folder.h"

#define FORMES_GUI_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char** argv) {                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                        \
        const QtTempFolder settingsFolder;                                                  \
        qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());                    \
        QApplication app(argc, argv);                                                       \
        const QByteArray wanted = qgetenv("LC_ALL");                                        \
        if (!wanted.isEmpty() && std::strcmp(std::setlocale(LC_ALL, nullptr), wanted) != 0) \
            qFatal("the locale %s is not generated (scripts/install-deps.sh generates it)", \
                   wanted.constData());                                                     \
        QLocale::setDefault(QLocale::c());                                                  \
        InstallFormesStyle(app);                                                            \
        TestObject test;                                                                    \
        return QTest::qExec(&test, argc, argv);                                             \
    }
