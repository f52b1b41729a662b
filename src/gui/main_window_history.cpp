// The history of the weights in the main window (the workbench keeps it): undo by
// Ctrl+Z, redo by Ctrl+Shift+Z and Ctrl+Y, the controls shown anew at a restored
// point, and the labels of this window's changes.

#include <QFileInfo>
#include <QShortcut>

#include "guarded.h"
#include "main_window.h"
#include "ui_main_window.h"

void TF::connectHistory() {
    // Window-wide keys. An edit field that has the focus keeps Ctrl+Z and
    // Ctrl+Shift+Z for its own text, as it claims them before any shortcut.
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    auto* redoKey = new QShortcut(this);
    redoKey->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undoKey, &QShortcut::activated, this,
            [this] { guarded(this, platform_, [&] { bench_.undoChange(); }); });
    connect(redoKey, &QShortcut::activated, this,
            [this] { guarded(this, platform_, [&] { bench_.redoChange(); }); });
}

void TF::showHistoryPoint(bool namesChanged) {
    // The class list and the selector follow the restored neurons. When they change,
    // the class chosen for learning goes, as after a removal, and the selection
    // stays on its row (or the new last one).
    if (namesChanged) {
        const int selected = selectedRow(ui->lsbLearn);
        {
            const QSignalBlocker listBlocker(ui->lsbLearn);
            const QSignalBlocker comboBlocker(ui->cmbLearn);
            ui->lsbLearn->clear();
            ui->cmbLearn->clear();
            const QStringList names = bench_.entryNames(formes::ListKind::Classes);
            ui->lsbLearn->addItems(names);
            ui->cmbLearn->addItems(names);
            ui->cmbLearn->setCurrentIndex(-1);
        }
        if (selected >= 0) selectSilently(ui->lsbLearn, std::min(selected, model_.ClassCount - 1));
    }
    // The latest recognition belongs to another point: as after a removal, the
    // results go and "apprendre" waits for the next selection.
    endRecognition();
    checkShapeGroups();
    updateActions();
}

QString TF::learnLabel(int chosen) const {
    const QString target = ui->cmbLearn->itemText(chosen);
    const int shape = selectedRow(ui->lsbTest);
    if (bench_.lastListClicked() == 1 && shape >= 0)
        return QStringLiteral("apprendre %1 vers %2").arg(ui->lsbTest->item(shape)->text(), target);
    return QStringLiteral("apprendre %1").arg(target);
}

QString TF::loadLabel(const QString& file) {
    return QStringLiteral("charger ANN %1").arg(QFileInfo(file).fileName());
}
