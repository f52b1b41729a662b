#pragma once
// The desktop as Qt offers it: QFileDialog, QMessageBox, QProgressDialog,
// QDesktopServices and the application's beep. Each dialog remembers the folder it was last closed
// in, so the next opening starts there.

#include "platform.h"

class QtPlatform : public Platform {
  public:
    QStringList openFiles(QWidget* parent, const OpenFilesRequest& request) override;
    SaveFileChoice chooseSaveFile(QWidget* parent, const SaveFileRequest& request) override;
    QString chooseFolder(QWidget* parent, const QString& initialFolder) override;
    void showMessage(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& question) override;
    void showError(QWidget* parent, const QString& text) override;
    std::unique_ptr<TaskProgress> startProgress(QWidget* parent, const QString& label,
                                                qint64 total) override;
    bool openWithAssociatedProgram(const QString& pathOrAddress) override;
    void alert() override;

  private:
    QString lastOpenFolder_;
    QString lastSaveFolder_;
    QString lastChosenFolder_;
};
