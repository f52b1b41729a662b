#pragma once
// A desktop for the window tests: records every call and answers the file dialogs
// with file names queued by the test (an empty answer is a cancelled dialog).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/platform.h"

class FakePlatform : public Platform {
  public:
    QList<QStringList> openAnswers;  // one per openFiles call, in order
    QStringList saveAnswers;         // one per saveFile call, in order
    QStringList folderAnswers;       // one per chooseFolder call, in order

    QList<OpenFilesRequest> openRequests;
    QList<SaveFileRequest> saveRequests;
    QStringList folderRequests;  // the initial folder of each chooseFolder call
    QStringList messages;
    QStringList errors;
    QStringList opened;
    int alerts = 0;
    bool opens = true;  // whether a program is found for a document

    // Runs when a message or error box would be shown, e.g. to act during a run.
    std::function<void()> onBox;

    QStringList openFiles(QWidget*, const OpenFilesRequest& request) override {
        openRequests << request;
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    QString saveFile(QWidget*, const SaveFileRequest& request) override {
        saveRequests << request;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QString chooseFolder(QWidget*, const QString& initialFolder) override {
        folderRequests << initialFolder;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    void showMessage(QWidget*, const QString& text) override {
        messages << text;
        if (onBox) onBox();
    }
    void showError(QWidget*, const QString& text) override {
        errors << text;
        if (onBox) onBox();
    }
    bool openWithAssociatedProgram(const QString& pathOrAddress) override {
        opened << pathOrAddress;
        return opens;
    }
    void alert() override { ++alerts; }
};
