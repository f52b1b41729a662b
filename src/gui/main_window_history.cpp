// The history of the weights in the main window: a record around every change of
// the weights or of the class list, undo by Ctrl+Z, redo by Ctrl+Shift+Z and Ctrl+Y,
// and the jumps that the "Historique" view asks for.

#include <QFileInfo>
#include <QShortcut>

#include "guarded.h"
#include "main_window.h"
#include "ui_main_window.h"

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text); }

}  // namespace

void TF::connectHistory() {
    // Window-wide keys. An edit field that has the focus keeps Ctrl+Z and
    // Ctrl+Shift+Z for its own text, as it claims them before any shortcut.
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    auto* redoKey = new QShortcut(this);
    redoKey->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undoKey, &QShortcut::activated, this,
            [this] { guarded(this, platform_, [&] { undoChange(); }); });
    connect(redoKey, &QShortcut::activated, this,
            [this] { guarded(this, platform_, [&] { redoChange(); }); });
}

formes::ShownState TF::shownState() const {
    formes::ShownState shown;
    for (int i = 0; i < ui->lsbLearn->count(); ++i)
        shown.classNames.push_back(Utf8(ui->lsbLearn->item(i)->text()));
    shown.figures.gapMean = Utf8(ui->edResEval1->text());
    shown.figures.runnerUpGapMean = Utf8(ui->edResEval2->text());
    shown.figures.winningMean = Utf8(ui->edResEval3->text());
    shown.figures.runnerUpGapMin = Utf8(ui->edResEval4->text());
    return shown;
}

void TF::setHistoryCap(std::size_t bytes) {
    history_.setCap(bytes);
    emit historyChanged();
}

bool TF::undoChange() { return history_.canUndo() && moveInHistory(history_.current() - 1); }
bool TF::redoChange() { return history_.canRedo() && moveInHistory(history_.current() + 1); }
bool TF::jumpToPoint(std::size_t point) { return moveInHistory(point); }

bool TF::endHistoryIfSizeChanged() {
    if (history_.fits(model_)) return false;
    history_.clear(QStringLiteral("historique effacé : les formes ont maintenant %1 x %2 pixels")
                       .arg(model_.ShapeWidth)
                       .arg(model_.ShapeHeight)
                       .toStdString(),
                   formes::HistoryClock::now());
    emit historyChanged();
    return true;
}

bool TF::moveInHistory(std::size_t point) {
    // A run presents the entries as they stood when it started; it must not find
    // other weights between two of its steps than those it left.
    if (running_ || endHistoryIfSizeChanged()) return false;
    formes::ShownState shown = shownState();
    if (!history_.moveTo(point, model_, shown)) return false;
    showHistoryPoint(shown);
    emit historyChanged();
    emit networkChanged();
    return true;
}

void TF::showHistoryPoint(const formes::ShownState& shown) {
    // The class list and the selector follow the restored neurons. When they change,
    // the class chosen for learning goes, as after a removal, and the selection
    // stays on its row (or the new last one).
    if (shownState().classNames != shown.classNames) {
        const int selected = selectedRow(ui->lsbLearn);
        {
            const QSignalBlocker listBlocker(ui->lsbLearn);
            const QSignalBlocker comboBlocker(ui->cmbLearn);
            ui->lsbLearn->clear();
            ui->cmbLearn->clear();
            for (const std::string& name : shown.classNames) {
                ui->lsbLearn->addItem(FromUtf8(name));
                ui->cmbLearn->addItem(FromUtf8(name));
            }
            ui->cmbLearn->setCurrentIndex(-1);
        }
        if (selected >= 0) selectSilently(ui->lsbLearn, std::min(selected, model_.ClassCount - 1));
    }
    ui->edResEval1->setText(FromUtf8(shown.figures.gapMean));
    ui->edResEval2->setText(FromUtf8(shown.figures.runnerUpGapMean));
    ui->edResEval3->setText(FromUtf8(shown.figures.winningMean));
    ui->edResEval4->setText(FromUtf8(shown.figures.runnerUpGapMin));
    // The latest recognition belongs to another point: as after a removal, the
    // results go and "apprendre" waits for the next selection.
    endRecognition();
    checkShapeGroups();
    updateActions();
}

TF::ChangeRecord::ChangeRecord(TF& window, std::function<QString()> label)
    : window_(window), label_(std::move(label)) {
    if (!window_.running_) before_ = window_.history_.capture(window_.model_, window_.shownState());
}

TF::ChangeRecord::~ChangeRecord() {
    if (!before_) return;
    try {
        if (window_.endHistoryIfSizeChanged()) return;
        const formes::ShownState shown = window_.shownState();
        if (formes::SameState(*before_, window_.model_, shown)) return;
        window_.history_.commit(std::move(*before_), Utf8(label_()), formes::HistoryClock::now());
        emit window_.historyChanged();
    } catch (const std::exception&) {
        // Out of memory: the history cannot describe this change, so it ends here.
        window_.history_.clear("historique effacé : mémoire insuffisante",
                               formes::HistoryClock::now());
        emit window_.historyChanged();
    }
}

QString TF::learnLabel(int chosen) const {
    const QString target = ui->cmbLearn->itemText(chosen);
    const int shape = selectedRow(ui->lsbTest);
    if (LastListClicked == 1 && shape >= 0)
        return QStringLiteral("apprendre %1 vers %2").arg(ui->lsbTest->item(shape)->text(), target);
    return QStringLiteral("apprendre %1").arg(target);
}

QString TF::addLabel(int firstAdded) const {
    const int added = model_.ClassCount - firstAdded;
    if (added == 1) return QStringLiteral("ajouter %1").arg(ui->lsbLearn->item(firstAdded)->text());
    return QStringLiteral("ajouter %1 classes").arg(added);
}

QString TF::loadLabel(const QString& file) {
    return QStringLiteral("charger ANN %1").arg(QFileInfo(file).fileName());
}
