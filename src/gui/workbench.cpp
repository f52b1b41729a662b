/*
 * Carries out on the model the actions that several windows ask for: importing entries,
 * evaluating, keeping a repeated run and moving through the history of the weights. An action that
 * changes the network opens a ChangeRecord, which puts the state aside and, at the end of its
 * scope, commits it to the history if something changed. Signals tell the windows what to show
 * again. While running_ is set, imports into the lists, kept runs and history moves are refused,
 * so a run never finds its weights replaced between two steps.
 */
#include "workbench.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include "batch_import.h"
#include "errors.h"
#include "evaluation.h"
#include "guarded.h"
#include "platform/platform.h"

namespace {

// A summary names at most this many files, so that its box stays one line.
constexpr int kNamedRejections = 8;

}  // namespace

Workbench::Workbench(formes::AnnModel& model, formes::WorkerPool& pool, Platform& platform,
                     QWidget& owner)
    : lists_(model), pool_(pool), platform_(platform), owner_(owner) {}

Workbench::~Workbench() = default;

// The lists keep names as file-name bytes, so decodeName reverses the encodeName that addFiles
// applied to the paths.
QStringList Workbench::entryNames(formes::ListKind list) const {
    QStringList names;
    for (const std::string& name : lists_.names(list)) names << QFile::decodeName(name.c_str());
    return names;
}

QString Workbench::entryText(formes::ListKind list, int index) const {
    return QFile::decodeName(lists_.name(list, index).c_str());
}

std::optional<Workbench::ChosenEntry> Workbench::chosenEntry() const {
    if (LastListClicked < 0) return std::nullopt;
    const formes::ListKind list =
        LastListClicked == 0 ? formes::ListKind::Classes : formes::ListKind::Shapes;
    return ChosenEntry{list, selectedRows_[LastListClicked]};
}

// Each list keeps its own row, so a selection moving in one list leaves the row that chosenEntry
// reports for the other untouched.
void Workbench::noteSelectedRow(formes::ListKind list, int row) {
    selectedRows_[list == formes::ListKind::Classes ? 0 : 1] = row;
}

void Workbench::noteListClicked(formes::ListKind list) {
    LastListClicked = list == formes::ListKind::Classes ? 0 : 1;
}

void Workbench::selectEntry(formes::ListKind list, int index) {
    if (index < 0 || index >= model().Count(list)) return;
    emit entryRequested(list, index);
}

// Until the main window has given its reader, the fields read as a default RunFields.
formes::RunFields Workbench::runFields() const {
    return fieldsReader_ ? fieldsReader_() : formes::RunFields{};
}

bool Workbench::shapesIncludedInRuns() const {
    return runFields().ShapesTakePart(model()) && model().ShapeCount > 0;
}

void Workbench::addFiles(formes::ListKind list, const QStringList& files) {
    if (running_ || files.isEmpty()) return;
    // One chosen file keeps its plain message; a batch gathers its rejections.
    const bool batch = files.size() > 1;
    QList<Rejection> rejections;
    const formes::AnnModel& m = model();
    const int first = m.Count(list);
    // The label is only asked for when the record is destroyed, once the number of added entries
    // is known. The lambda refers to first, which must therefore be declared before the record:
    // locals are destroyed in reverse order.
    const ChangeRecord record(*this, [&] { return addLabel(first); });
    std::vector<std::string> paths;
    paths.reserve(std::size_t(files.size()));
    for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());

    formes::BatchImportCallbacks callbacks;
    callbacks.fileDone = [&](std::size_t index, const formes::ImportResult& result) {
        // Announced before the outcome is examined, so that the controls know the image size
        // before they receive an entry of that size.
        if (result.setSize) emit imageSizeSet();
        if (result.outcome != formes::ImportOutcome::Imported) {
            const QString message = QString::fromUtf8(result.message());
            if (batch)
                rejections << Rejection{QFileInfo(files[qsizetype(index)]).fileName(), message};
            else
                platform_.showMessage(&owner_, message);
            return;
        }
        // A new entry goes to the end of its list: with 3 entries before the import, the first
        // accepted file is announced as index 3.
        emit entryAdded(list, m.Count(list) - 1);
    };
    // A long batch shows its progress and may be cancelled: the files read so far
    // stay, as one change of the history like the whole batch.
    std::unique_ptr<TaskProgress> progress;
    if (batch) {
        progress = platform_.startProgress(
            &owner_,
            QStringLiteral("lecture de %1 fichiers…").arg(QLocale().toString(files.size())),
            files.size());
        // True means that the user pressed cancel, which stops the batch; a single file gets
        // neither box nor stop request.
        callbacks.stopRequested = [&progress](std::size_t done, std::size_t) {
            return progress->advance(qint64(done));
        };
    }
    try {
        // The init interval is passed as a function and read during the import, so a field that is
        // not a number throws from here, possibly after the size was set.
        lists_.importBatch(
            list, paths, [this] { return initInterval(); }, random_, pool_, callbacks);
    } catch (const formes::BitmapError&) {
        progress.reset();
        // The rethrow would lose the rejections gathered so far, so they are shown first. The
        // record still commits the files already added, as the stack unwinds.
        showRejections(rejections);
        // The files before it stay: whoever shows the network shows them too.
        if (m.Count(list) > first) emit networkChanged();
        throw;  // the file was not read: no size was set
    } catch (...) {
        progress.reset();
        // A first class image sets the size before the init interval is read.
        if (m.ClassCount == 0 && m.ShapeCount == 0) emit imageSizeSet();
        showRejections(rejections);
        if (m.Count(list) > first) emit networkChanged();
        throw;
    }
    // The box closes before any message opens.
    progress.reset();
    showRejections(rejections);
    emit entriesAdded(list, first);
    if (m.Count(list) > first) emit networkChanged();
}

std::optional<formes::LabelledSet> Workbench::readClassFolders(const QString& folder,
                                                               formes::PrototypeChoice prototype) {
    std::unique_ptr<TaskProgress> progress;
    const auto between = [&](std::size_t done, std::size_t total) {
        // The box waits for the first call, because the number of images is not known before the
        // reader reports it.
        if (!progress)
            progress = platform_.startProgress(
                &owner_,
                QStringLiteral("lecture de %1 images…").arg(QLocale().toString(qint64(total))),
                qint64(total));
        return progress->advance(qint64(done));
    };
    return formes::ReadClassFolders(QFile::encodeName(folder).toStdString(), prototype, pool_,
                                    between);
}

bool Workbench::importLabelledSet(const formes::LabelledSet& set,
                                  const formes::Arrangement& arrangement, const QString& label) {
    if (running_) return false;
    const formes::AnnModel& m = model();
    if ((m.ClassCount > 0 || m.ShapeCount > 0) &&
        !platform_.confirm(&owner_, QStringLiteral("Remplacer les %1 classes et les %2 formes "
                                                   "des listes par le jeu de données ?")
                                        .arg(m.ClassCount)
                                        .arg(m.ShapeCount)))
        return false;
    // Read before the record opens and the lists are replaced, because a field that is not a
    // number throws here.
    const float interval = initInterval();
    {
        // The inner scope ends the record before the signals below, so whoever answers them finds
        // the history already up to date.
        const ChangeRecord record(*this, [&] { return label; });
        lists_.importLabelledSet(set, arrangement, interval, random_);
    }
    emit imageSizeSet();
    emit listsReplaced();
    emit networkChanged();
    return true;
}

// One rejection reads "file : message". Several share one box that names the first eight: with 11
// rejections, eight are named and the text ends in " et 3 autres".
void Workbench::showRejections(const QList<Rejection>& rejections) {
    if (rejections.isEmpty()) return;
    if (rejections.size() == 1) {
        platform_.showMessage(
            &owner_, rejections.first().file + QStringLiteral(" : ") + rejections.first().message);
        return;
    }
    QStringList named;
    for (const Rejection& r : rejections.mid(0, kNamedRejections))
        named << QStringLiteral("%1 (%2)").arg(r.file, r.message);
    QString text = QStringLiteral("%1 images rejetées : ").arg(rejections.size()) +
                   named.join(QStringLiteral(", "));
    if (rejections.size() > kNamedRejections)
        text += QStringLiteral(" et %1 autres").arg(rejections.size() - kNamedRejections);
    platform_.showMessage(&owner_, text);
}

// Counts from the list's size before the import: with 3 classes before and 5 now, the label is
// "ajouter 2 classes"; a single new class is named instead.
QString Workbench::addLabel(int firstAdded) const {
    const int added = model().ClassCount - firstAdded;
    if (added == 1)
        return QStringLiteral("ajouter %1").arg(entryText(formes::ListKind::Classes, firstAdded));
    return QStringLiteral("ajouter %1 classes").arg(added);
}

void Workbench::runStarted() {
    runRecognitions_ = runLearnings_ = 0;
    emit autoRunStarted();
}

void Workbench::runProgress(qint64 recognitions, qint64 learnings) {
    // Stored before the signal goes out, so that a receiver reading the counts from the workbench
    // gets the ones the signal carries.
    runRecognitions_ = recognitions;
    runLearnings_ = learnings;
    emit autoRunProgress(recognitions, learnings);
}

void Workbench::runFinished(qint64 recognitions, qint64 learnings) {
    runRecognitions_ = recognitions;
    runLearnings_ = learnings;
    emit autoRunFinished(recognitions, learnings);
}

// When there is nothing to evaluate, the previous figures stay and no signal is sent.
void Workbench::evaluate() {
    const auto figures = formes::Evaluate(model(), shapesIncludedInRuns(), pool_);
    if (!figures) return;
    setFigures(formes::FormatEvaluation(*figures, runFields().decimalSeparator));
}

void Workbench::setFigures(const formes::EvaluationTexts& figures) {
    figures_ = figures;
    emit figuresChanged();
}

bool Workbench::keepRepeatedRun(const formes::AnnModel& before, const std::vector<float>& weights,
                                const QString& label) {
    // This refusal is silent; only lists that have changed bring up a message.
    if (running_) return false;
    // The weights fit only the images they were learned on.
    if (!formes::SameLists(before, model()) || weights.size() != model().Weights.size()) {
        platform_.showMessage(&owner_,
                              QStringLiteral("les listes ont changé depuis la répétition"));
        return false;
    }
    {
        const ChangeRecord record(*this, [&] { return label; });
        model().Weights = weights;
        // As at the end of an automatic run: new figures, no current recognition.
        evaluate();
        emit recognitionEnded();
    }
    emit networkChanged();
    return true;
}

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

formes::ShownState Workbench::shownState() const {
    formes::ShownState shown;
    shown.classNames = lists_.names(formes::ListKind::Classes);
    shown.figures = figures_;
    return shown;
}

void Workbench::setHistoryCap(std::size_t bytes) {
    history_.setCap(bytes);
    emit historyChanged();
}

// canUndo is asked before current() - 1 is formed, since an unsigned 0 would wrap round to a huge
// point number. jumpToPoint has no such test and relies on moveTo to refuse a point.
bool Workbench::undoChange() { return history_.canUndo() && moveInHistory(history_.current() - 1); }
bool Workbench::redoChange() { return history_.canRedo() && moveInHistory(history_.current() + 1); }
bool Workbench::jumpToPoint(std::size_t point) { return moveInHistory(point); }

// Weights kept for one image size cannot go back into a network of another, so the whole history
// is cleared, with the new size as the reason shown. True tells the caller to stop: moveInHistory
// then refuses and ChangeRecord commits nothing.
bool Workbench::endHistoryIfSizeChanged() {
    const formes::AnnModel& m = model();
    if (history_.fits(m)) return false;
    history_.clear(QStringLiteral("historique effacé : les formes ont maintenant %1 x %2 pixels")
                       .arg(m.ShapeWidth)
                       .arg(m.ShapeHeight)
                       .toStdString(),
                   formes::HistoryClock::now());
    emit historyChanged();
    return true;
}

bool Workbench::moveInHistory(std::size_t point) {
    // A run presents the entries as they stood when it started; it must not find
    // other weights between two of its steps than those it left.
    if (running_ || endHistoryIfSizeChanged()) return false;
    // Goes into moveTo as the present state and comes back as the restored point's. The names must
    // be compared with the lists before setClassNames overwrites them, or namesChanged would
    // always be false.
    formes::ShownState shown = shownState();
    if (!history_.moveTo(point, model(), shown)) return false;
    // The class list follows the restored neurons.
    const bool namesChanged = shown.classNames != lists_.names(formes::ListKind::Classes);
    lists_.setClassNames(std::move(shown.classNames));
    setFigures(shown.figures);
    emit pointRestored(namesChanged);
    emit historyChanged();
    emit networkChanged();
    return true;
}

// Must be made before the first modification, since the state is captured here. During a run
// before_ stays empty, and the destructor then does nothing.
Workbench::ChangeRecord::ChangeRecord(Workbench& bench, std::function<QString()> label)
    : bench_(bench), label_(std::move(label)) {
    if (!bench_.running_) before_ = bench_.history_.capture(bench_.model(), bench_.shownState());
}

// Also runs when an exception leaves the scope, so a change made only in part is still recorded.
// Nothing may be thrown out of a destructor, as that would end the program, hence the handler
// around the whole body.
Workbench::ChangeRecord::~ChangeRecord() {
    if (!before_) return;
    try {
        if (bench_.endHistoryIfSizeChanged()) return;
        const formes::ShownState shown = bench_.shownState();
        // A scope that changed nothing, such as a batch whose files were all refused, adds no
        // point to the history.
        if (formes::SameState(*before_, bench_.model(), shown)) return;
        bench_.history_.commit(std::move(*before_), Utf8(label_()), formes::HistoryClock::now());
        emit bench_.historyChanged();
    } catch (const std::exception&) {
        // Out of memory: the history cannot describe this change, so it ends here.
        bench_.history_.clear("historique effacé : mémoire insuffisante",
                              formes::HistoryClock::now());
        emit bench_.historyChanged();
    }
}
