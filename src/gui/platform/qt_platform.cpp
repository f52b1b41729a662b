/*
 * Runs each request of the windows as a modal Qt dialog or box and returns once the user has
 * answered. The three file dialogs each keep a folder of their own in the object, updated only
 * when the dialog is accepted; once set, it takes precedence over the request's initial folder. A
 * cancelled dialog gives an empty result and leaves that folder as it was.
 */
#include "qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>

#include "app_look.h"
#include "qt_task_progress.h"

namespace {

// Keeps the order of the filters, so a position in the result is also an index into the request;
// chooseSaveFile relies on this.
QStringList Descriptions(const QList<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& filter : filters) names << filter.description;
    return names;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

QStringList QtPlatform::openFiles(QWidget* parent, const OpenFilesRequest& request) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Qt takes the wildcards from the parentheses of the description, "*.bmp" from "formes
    // (*.bmp)"; the filter's `pattern` field is not read here.
    dialog.setNameFilters(Descriptions(request.filters));
    // An empty filter list fails this test even with the default index 0, so the subscript stays
    // in range.
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters[request.selectedFilter].description);
    dialog.setDirectory(lastOpenFolder_.isEmpty() ? request.initialFolder : lastOpenFolder_);
    if (dialog.exec() != QDialog::Accepted) return {};
    lastOpenFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles();
}

QString QtPlatform::chooseFolder(QWidget* parent, const QString& initialFolder) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString folder = lastChosenFolder_.isEmpty() ? initialFolder : lastChosenFolder_;
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    // The chosen folder itself is kept, so the next dialog opens inside it, where the two file
    // dialogs keep the directory they were showing.
    lastChosenFolder_ = chosen.first();
    return chosen.first();
}

SaveFileChoice QtPlatform::chooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = Descriptions(request.filters);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    const QString folder = lastSaveFolder_.isEmpty() ? request.initialFolder : lastSaveFolder_;
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) return {};
    lastSaveFolder_ = dialog.directory().absolutePath();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    // indexOf gives -1 for a filter that is not in the list, and max turns that into 0, the first
    // one. With two filters, choosing the second returns 1.
    return {chosen.first(),
            int(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

void QtPlatform::showMessage(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, text);
}

bool QtPlatform::confirm(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, kApplicationTitle, question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers no unless the user moves to the other button, and closing the box counts as no
    // too.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPlatform::showError(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, text);
}

std::unique_ptr<TaskProgress> QtPlatform::startProgress(QWidget* parent, const QString& label,
                                                        qint64 total) {
    return std::make_unique<QtTaskProgress>(parent, label, total);
}

bool QtPlatform::openWithAssociatedProgram(const QString& pathOrAddress) {
    // An address carries its scheme ("mailto:", "https:"); anything else is a file.
    const QUrl url(pathOrAddress);
    // A scheme of one letter is taken for a Windows drive: "C:/aide.pdf" parses with the scheme
    // "c", of size 1, and is opened as a file, while "mailto:" has a scheme of size 6. A plain
    // relative name has none, size 0, and is a file as well.
    const bool isAddress = url.isValid() && url.scheme().size() > 1;
    // False when the desktop's launcher (xdg-open and the like) cannot be started.
    return QDesktopServices::openUrl(isAddress ? url : QUrl::fromLocalFile(pathOrAddress));
}

void QtPlatform::alert() { QApplication::beep(); }
