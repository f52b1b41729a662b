#pragma once
// A Platform for the about box's tests: records what the box asks the desktop to
// open and any message it would show; dialogs answer as cancelled.

#include "platform/platform.h"

class RecordingPlatform : public Platform {
  public:
    QStringList opened;
    QStringList messages;
    int alerts = 0;

    QStringList openFiles(QWidget*, const OpenFilesRequest&) override { return {}; }
    QString saveFile(QWidget*, const SaveFileRequest&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }
    void showMessage(QWidget*, const QString& text) override { messages << text; }
    void showError(QWidget*, const QString& text) override { messages << text; }
    bool openWithAssociatedProgram(const QString& pathOrAddress) override {
        opened << pathOrAddress;
        return true;
    }
    void alert() override { ++alerts; }
};
