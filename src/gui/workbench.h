#pragma once
// The workbench: the one piece of work that the main window and the analysis
// window's views share. It holds the model with its two lists' entries and their
// names (the core's EntryLists), the entry chosen last, the automatic run's state
// and counts, the history of the weights with the four figures shown beside them,
// the random source, the worker pool and the desktop; it carries out the actions that more than one
// window asks for and tells every change by its signals.
//
// The main window made it and is its first client: its controls show the
// workbench's state, it tells the workbench what its own handlers did (a selection,
// a run), and it answers the requests that concern its controls (entryRequested),
// connected before any view so that its controls follow a change before a view
// hears of it. The views know the workbench only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ann_model.h"
#include "entry_lists.h"
#include "history.h"
#include "labelled_set.h"
#include "random_weights.h"
#include "run_fields.h"
#include "run_replay.h"
#include "worker_pool.h"

class Platform;
class QWidget;

class Workbench : public QObject {
    Q_OBJECT
  public:
    // `owner` is the window that the workbench's message boxes belong to.
    Workbench(formes::AnnModel& model, formes::WorkerPool& pool, Platform& platform,
              QWidget& owner);
    ~Workbench() override;

    // The model: the views only read it (the forward pass writes nothing into it);
    // the main window's handlers change it through the engine.
    const formes::AnnModel& model() const { return lists_.model(); }
    formes::AnnModel& model() { return lists_.model(); }
    formes::EntryLists& lists() { return lists_; }
    const formes::EntryLists& lists() const { return lists_; }
    formes::RandomSource& random() { return random_; }
    // The threads the window's work is shared on.
    formes::WorkerPool& pool() const { return pool_; }
    // The desktop that answers every dialog and message box, and their owner.
    Platform& platform() const { return platform_; }
    QWidget& owner() const { return owner_; }

    // The names of a list's entries (the file names without extension), in order,
    // and one of them (empty past the end).
    QStringList entryNames(formes::ListKind list) const;
    QString entryText(formes::ListKind list, int index) const;

    // The list the user last clicked in and its selected row (-1 when none); nothing
    // before the first click in a list.
    struct ChosenEntry {
        formes::ListKind list;
        int index;
    };
    std::optional<ChosenEntry> chosenEntry() const;
    // -1 before the first click in a list, 0 the class list, 1 the shape list.
    int lastListClicked() const { return LastListClicked; }
    // Told by the main window as its lists' selections move and as a selection is made.
    void noteSelectedRow(formes::ListKind list, int row);
    void noteListClicked(formes::ListKind list);
    // The main window selected and recognised this entry (emits entrySelected).
    void entryRecognised(formes::ListKind list, int index) { emit entrySelected(list, index); }
    // Selects entry `index` of `list` exactly as the user's click on it would: the
    // main window answers entryRequested with the preview, the recognition, the
    // results list and "apprendre" available, then entrySelected follows.
    void selectEntry(formes::ListKind list, int index);

    // The fields of the main window as they read now (given by the main window).
    void setFieldsReader(std::function<formes::RunFields()> reader) {
        fieldsReader_ = std::move(reader);
    }
    formes::RunFields runFields() const;
    // Throw the conversion error of a field that is not a number.
    float initInterval() const { return runFields().InitInterval(); }
    formes::Continuity continuity() const { return runFields().ContinuityOption(); }
    formes::AutoLearningOptions autoRunOptions() const { return runFields().AutoOptions(model()); }
    // "inclure formes" ticked and available: the shapes take part in evaluations and runs.
    bool shapesIncludedInRuns() const;

    // Imports these files into the list as "ajouter" does with them chosen in its
    // dialog: the same rules, messages, entries, preview and selection. One file's
    // rejection is its own message; in a batch of several a single rejection names
    // its file and more are summed up in one message after the batch. Does nothing
    // during an automatic run. Errors of the platform's kind propagate.
    void addFiles(formes::ListKind list, const QStringList& files);
    // Reads a folder of class folders on the pool, with a progress box and its cancel
    // when the read lasts; nothing once cancelled. Throws DatasetError or BitmapError.
    std::optional<formes::LabelledSet> readClassFolders(const QString& folder,
                                                        formes::PrototypeChoice prototype);
    // Replaces both lists by a labelled data set laid out round-robin, as one change of
    // the history under `label`; asks first when the lists are not empty. False, and
    // nothing changed, when the user declines or during an automatic run. Errors of
    // the platform's kind (the init interval) propagate before anything changes.
    bool importLabelledSet(const formes::LabelledSet& set, const formes::Arrangement& arrangement,
                           const QString& label);
    // The automatic run, as the main window's "apprentissage auto" goes.
    bool autoLearningRunning() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    void runStarted();
    void runProgress(qint64 recognitions, qint64 learnings);
    void runFinished(qint64 recognitions, qint64 learnings);
    // The latest run's counts so far (its final ones once it has ended; 0 before).
    qint64 runRecognitions() const { return runRecognitions_; }
    qint64 runLearnings() const { return runLearnings_; }
    // The latest automatic run as it went, for a replay of its steps: its options,
    // the continuity of each learning step (while there are few enough to replay)
    // and its counts; given by the main window before runFinished.
    const formes::RunRecord& lastRun() const { return lastRun_; }
    void setLastRun(formes::RunRecord run) { lastRun_ = std::move(run); }

    // The four figures as the window shows them, and the evaluation that sets them
    // (nothing without a class).
    const formes::EvaluationTexts& figures() const { return figures_; }
    void evaluate();
    // Tells that the weights or the lists changed.
    void changed() { emit networkChanged(); }

    // Puts the weights of a repeated run into the model, as one change of the
    // history, with new figures; `before` is the model the run started from.
    // Refused (false, with a message) during an automatic run or once the lists
    // no longer hold the images the run learned.
    bool keepRepeatedRun(const formes::AnnModel& before, const std::vector<float>& weights,
                         const QString& label);

    // The history of the weights: undo, redo and a jump to any of its points, as
    // Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y and the "Historique" view do. Unavailable during
    // an automatic run: false, and nothing done.
    bool undoChange();
    bool redoChange();
    bool jumpToPoint(std::size_t point);
    const formes::History& history() const { return history_; }
    void setHistoryCap(std::size_t bytes);
    // The class names and the four figure texts as the window shows them now.
    formes::ShownState shownState() const;

    // Records the change that its scope makes to the weights or the class list: the
    // state is put aside when it is made, and recorded under the label when it is
    // destroyed, if the network or the class list is then no longer the same. A
    // change made during an automatic run belongs to the run's own record.
    class ChangeRecord {
      public:
        ChangeRecord(Workbench& bench, std::function<QString()> label);
        ~ChangeRecord();
        ChangeRecord(const ChangeRecord&) = delete;
        ChangeRecord& operator=(const ChangeRecord&) = delete;

      private:
        Workbench& bench_;
        std::function<QString()> label_;
        std::optional<formes::HistoryState> before_;
    };

  signals:
    // The history gained, lost or moved to a point.
    void historyChanged();
    // The weights or the lists changed: a learning step, reinitialisation, a load,
    // an entry added or removed; during an automatic run a few times a second.
    void networkChanged();
    // The four figures' texts changed.
    void figuresChanged();
    // The user (or selectEntry) selected an entry and it has been recognised.
    void entrySelected(formes::ListKind list, int index);
    // An automatic run: its start, its counts so far (a few times a second, between
    // steps) and its end.
    void autoRunStarted();
    void autoRunProgress(qint64 recognitions, qint64 learnings);
    void autoRunFinished(qint64 recognitions, qint64 learnings);

    // For the main window, whose controls show the lists. selectEntry asks for this
    // entry to be selected as a click would; an import added this entry; the first
    // image set the image size; a batch ended, having added entries from `first`
    // on; a point of the history was restored (its class names `namesChanged`, its
    // figures shown), so the latest recognition belongs to another point.
    void entryRequested(formes::ListKind list, int index);
    void entryAdded(formes::ListKind list, int index);
    void imageSizeSet();
    void entriesAdded(formes::ListKind list, int first);
    // Both lists were replaced (a labelled data set).
    void listsReplaced();
    void pointRestored(bool namesChanged);
    // The latest recognition no longer describes the chosen entry (a kept run).
    void recognitionEnded();

  private:
    bool moveInHistory(std::size_t point);
    bool endHistoryIfSizeChanged();
    void setFigures(const formes::EvaluationTexts& figures);
    // A file of a batch that the import refused, and the import's message.
    struct Rejection {
        QString file;
        QString message;
    };
    void showRejections(const QList<Rejection>& rejections);
    QString addLabel(int firstAdded) const;

    formes::EntryLists lists_;
    formes::WorkerPool& pool_;
    Platform& platform_;
    QWidget& owner_;
    formes::RandomSource random_;
    formes::History history_;
    formes::EvaluationTexts figures_;
    std::function<formes::RunFields()> fieldsReader_;
    int LastListClicked = -1;
    int selectedRows_[2] = {-1, -1};
    bool running_ = false;
    formes::RunRecord lastRun_;
    qint64 runRecognitions_ = 0;
    qint64 runLearnings_ = 0;
};
