#pragma once
// Everything the windows ask of the desktop: the file dialogs, the message boxes,
// the progress of a long task, opening a document or an address with its
// associated program, and the alert sound. The windows call only this interface; the program uses
// QtPlatform and the tests a fake that records the calls and answers with chosen file names.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// One entry of a file dialog's filter list: "formes (*.bmp)" shows "*.bmp".
struct FileFilter {
    QString description;  // "formes (*.bmp)"
    QString pattern;      // "*.bmp"
};

struct OpenFilesRequest {
    QList<FileFilter> filters;
    int selectedFilter = 0;  // index into filters
    QString initialFolder;
};

struct SaveFileRequest {
    QList<FileFilter> filters;
    QString defaultSuffix;  // "ann": added to a name typed without one
    QString initialFolder;
};

// A save dialog's answer.
struct SaveFileChoice {
    QString file;    // with the default suffix added; empty when cancelled
    int filter = 0;  // the filter chosen in the dialog, an index into the request's
};

// A long task's progress as the user sees it. Nothing shows while the task is
// short; once it has taken about half a second, a box with a bar and an "annuler"
// button, through which the windows go on painting while their input waits.
// Closed when destroyed.
class TaskProgress {
  public:
    virtual ~TaskProgress() = default;
    // `done` of the task's steps are done; true once the user has asked to cancel.
    virtual bool advance(qint64 done) = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // The chosen files in the dialog's order; empty when cancelled. Several files may
    // be chosen.
    virtual QStringList openFiles(QWidget* parent, const OpenFilesRequest& request) = 0;
    // The chosen file name and the filter chosen beside it, the request's first at
    // the start: the kind of file to write where several share a suffix. Never asks
    // before an existing file is replaced.
    virtual SaveFileChoice chooseSaveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    // chooseSaveFile's file alone, for a request of one kind of file.
    QString saveFile(QWidget* parent, const SaveFileRequest& request) {
        return chooseSaveFile(parent, request).file;
    }
    // The chosen folder, to write files into; empty when cancelled. Starts in
    // initialFolder.
    virtual QString chooseFolder(QWidget* parent, const QString& initialFolder) = 0;
    // A plain modal box of one line with one OK button, captioned with the application
    // title.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // A yes-or-no question with the application's title; true for yes.
    virtual bool confirm(QWidget* parent, const QString& question) = 0;
    // The same with the error icon, for errors raised inside a handler.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // Follows a task of `total` steps, described by `label`, until destroyed.
    virtual std::unique_ptr<TaskProgress> startProgress(QWidget* parent, const QString& label,
                                                        qint64 total) = 0;
    // Opens a local document or an address (mailto:, https:) with its associated
    // program; false when no program could be started for it.
    virtual bool openWithAssociatedProgram(const QString& pathOrAddress) = 0;
    // The desktop's default alert sound.
    virtual void alert() = 0;
};
