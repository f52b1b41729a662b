#pragma once
// The main() of a window test: offscreen unless the caller chose a platform, our
// style installed as the program installs it, then the QtTest object.

#include <QApplication>
#include <QTest>

#include "app_look.h"

#define FORMES_GUI_TEST_MAIN(TestObject)                    \
    int main(int argc, char** argv) {                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        QApplication app(argc, argv);                       \
        InstallFormesStyle(app);                            \
        TestObject test;                                    \
        return QTest::qExec(&test, argc, argv);             \
    }
