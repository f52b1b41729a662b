#pragma once
// A desktop for the window tests: records every call and answers the file dialogs
// with file names queued by the test (an empty answer is a cancelled dialog), and
// a task's progress with a cancel at the step the test chose.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/platform.h"

class FakePlatform : public Platform {
  public:
    // One task followed by startProgress: what it said, and every step it reported.
    struct Progress {
        QString label;
        qint64 total = 0;
        QList<qint64> steps;
        bool open = true;  // not yet destroyed
    };
    QList<Progress> progresses;
    // A task's advance answers "cancel" from this step on (-1: never).
    qint64 cancelAtStep = -1;
    // Runs at each step of a task, e.g. to look at the window meanwhile.
    std::function<void(qint64 done)> onProgress;

    QList<QStringList> openAnswers;  // one per openFiles call, in order
    QStringList saveAnswers;         // one per saveFile call, in order
    QList<int> saveFilterAnswers;    // the filter chosen in each, in order; 0 once none is left
    QStringList folderAnswers;       // one per chooseFolder call, in order
    QList<bool> confirmAnswers;      // one per confirm call, in order (none: no)
    QStringList questions;           // every confirm call's question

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
    SaveFileChoice chooseSaveFile(QWidget*, const SaveFileRequest& request) override {
        saveRequests << request;
        const int filter = saveFilterAnswers.isEmpty() ? 0 : saveFilterAnswers.takeFirst();
        return {saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst(), filter};
    }
    QString chooseFolder(QWidget*, const QString& initialFolder) override {
        folderRequests << initialFolder;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    void showMessage(QWidget*, const QString& text) override {
        messages << text;
        if (onBox) onBox();
    }
    bool confirm(QWidget*, const QString& question) override {
        questions << question;
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
    }
    void showError(QWidget*, const QString& text) override {
        errors << text;
        if (onBox) onBox();
    }
    std::unique_ptr<TaskProgress> startProgress(QWidget*, const QString& label,
                                                qint64 total) override {
        progresses.append(Progress{label, total, {}, true});
        return std::make_unique<FakeProgress>(*this, progresses.size() - 1);
    }
    bool openWithAssociatedProgram(const QString& pathOrAddress) override {
        opened << pathOrAddress;
        return opens;
    }
    void alert() override { ++alerts; }

  private:
    class FakeProgress : public TaskProgress {
      public:
        FakeProgress(FakePlatform& platform, qsizetype index)
            : platform_(platform), index_(index) {}
        ~FakeProgress() override { platform_.progresses[index_].open = false; }
        bool advance(qint64 done) override {
            platform_.progresses[index_].steps << done;
            if (platform_.onProgress) platform_.onProgress(done);
            return platform_.cancelAtStep >= 0 && done >= platform_.cancelAtStep;
        }

      private:
        FakePlatform& platform_;
        qsizetype index_;
    };
};
