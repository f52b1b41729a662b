#pragma once
// formes-cli run by a window test on the window's own files, and its JSON read with
// the command line tests' reader: what the window shows is checked against it.
// The test's target is made by formes_cli_checked_window_test (tests/gui/CMakeLists.txt).

#include <QProcess>
#include <QStringList>
#include <QTest>

#include "json_reader.h"

// `arguments` followed by "--class FILE" for each class and "--shape FILE" for each shape.
inline QStringList WithFiles(QStringList arguments, const QStringList& classes,
                             const QStringList& shapes) {
    for (const QString& c : classes) arguments << "--class" << c;
    for (const QString& s : shapes) arguments << "--shape" << s;
    return arguments;
}

// Runs formes-cli and reads what it prints into `json`. A run that fails or does not
// end within 20 s fails the calling test, which checks QTest::currentTestFailed().
inline void RunCli(const QStringList& arguments, formes::clitest::JsonValue& json) {
    QProcess cli;
    cli.start(QStringLiteral(FORMES_CLI_PATH), arguments);
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    json = formes::clitest::ParseJson(cli.readAllStandardOutput().toStdString());
}
