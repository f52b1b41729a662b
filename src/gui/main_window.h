#pragma once
// The main window: the class and shape lists, the preview, the results list,
// manual and automatic learning, the evaluation figures, the network file and the
// help/about/quit box. Its methods are the event handlers; every handler runs
// inside guarded(), so an error of the platform's kind ends only that handler.
//
// Window state beside the model: PreviewCell (pixels per image pixel in the
// preview, 0 until the first preview), LastListClicked (-1 none, 0 the class list,
// 1 the shape list) and StopRequested (a stop of the automatic run was asked for).

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ann_model.h"
#include "auto_learning.h"
#include "history.h"
#include "learning.h"
#include "random_weights.h"
#include "worker_pool.h"

class AnalysisWindow;
class Platform;
class QDialog;
class QListWidget;
namespace Ui {
class TF;
}

class TF : public QWidget {
    Q_OBJECT
  public:
    // The form's size as it opens, which its controls were placed for.
    static constexpr int kFormWidth = 632;
    static constexpr int kFormHeight = 453;

    // The model is the program's one instance; the window changes it through the
    // engine only, sharing the engine's work on the program's pool. The platform
    // answers every dialog and message box.
    TF(formes::AnnModel& model, formes::WorkerPool& pool, Platform& platform,
       QWidget* parent = nullptr);
    ~TF() override;

    // "a propos" shows the box this gives modally, asking for it at each press (so
    // that it can be made when first needed); without one the button does nothing.
    void setAboutBox(std::function<QDialog*()> aboutBox) { aboutBox_ = std::move(aboutBox); }
    // The folder that "aide" looks in for aide.html; the program's own by default.
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    int previewCell() const { return PreviewCell; }
    int lastListClicked() const { return LastListClicked; }
    bool autoLearningRunning() const { return running_; }

    // For the analysis window and its views, which only read the model.
    const formes::AnnModel& model() const { return model_; }
    // The threads the window's work is shared on.
    formes::WorkerPool& pool() const { return pool_; }
    // The texts of a list's entries (the file names without extension), in order.
    QStringList entryNames(formes::ListKind list) const;
    // The selected row of a list, -1 when none.
    int selectedEntry(formes::ListKind list) const;
    // The list the user last clicked in and its selected row (-1 when none); nothing
    // before the first click in a list.
    struct ChosenEntry {
        formes::ListKind list;
        int index;
    };
    std::optional<ChosenEntry> chosenEntry() const;
    // "inclure formes" ticked and available: the shapes take part in automatic runs.
    bool shapesIncludedInRuns() const;
    // Selects entry `index` of `list` exactly as the user's click on it would: the
    // preview, the recognition, the results list, "apprendre" available.
    void selectEntry(formes::ListKind list, int index);
    // The analysis window ("analyse", F2), made at its first opening.
    AnalysisWindow* analysisWindow();
    void openAnalysis();

    // Imports these files into the list as "ajouter" does with them chosen in its
    // dialog: the same rules, messages, entries, preview and selection. One file's
    // rejection is its own message; in a batch of several a single rejection names
    // its file and more are summed up in one message after the batch. Does nothing
    // during an automatic run. Errors of the platform's kind propagate.
    void addFiles(formes::ListKind list, const QStringList& files);
    // The text of entry `index` of a list (its file name without the extension).
    QString entryText(formes::ListKind list, int index) const;
    // The desktop that answers this window's dialogs and message boxes.
    Platform& platform() const { return platform_; }

    // Repeated runs in the analysis window (main_window_repeat.cpp). The options of
    // "apprentissage auto" and the init interval as the panel's fields say now;
    // throw the conversion error of a field that is not a number.
    formes::AutoLearningOptions autoRunOptions() const;
    float initInterval() const { return readInitInterval(); }
    formes::Continuity continuity() const { return readContinuity(); }
    // Puts the weights of a repeated run into the model, as one change of the
    // history, and shows its figures; `before` is the model the run started from.
    // Refused (false, with a message) during an automatic run or once the lists
    // no longer hold the images the run learned.
    bool keepRepeatedRun(const formes::AnnModel& before, const std::vector<float>& weights,
                         const QString& label);

    // The history of the weights (main_window_history.cpp): undo, redo and a jump to
    // any of its points, as Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y and the "Historique" view
    // do. Unavailable during an automatic run: false, and nothing done.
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
        ChangeRecord(TF& window, std::function<QString()> label);
        ~ChangeRecord();
        ChangeRecord(const ChangeRecord&) = delete;
        ChangeRecord& operator=(const ChangeRecord&) = delete;

      private:
        TF& window_;
        std::function<QString()> label_;
        std::optional<formes::HistoryState> before_;
    };

  signals:
    // The history gained, lost or moved to a point.
    void historyChanged();
    // The weights or the lists changed: a learning step, reinitialisation, a load,
    // an entry added or removed; during an automatic run a few times a second.
    void networkChanged();
    // The user (or selectEntry) selected an entry and it has been recognised.
    void entrySelected(formes::ListKind list, int index);
    // An automatic run: its start, its counts so far (a few times a second, between
    // steps) and its end.
    void autoRunStarted();
    void autoRunProgress(qint64 recognitions, qint64 learnings);
    void autoRunFinished(qint64 recognitions, qint64 learnings);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Start-up and the help/about/quit box.
    void FormCreate();
    void connectHandlers();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // Lists and preview.
    void btnAddClick(formes::ListKind list);
    void btnZapLClick();
    void btnZapTClick();
    void lsbLearnKeyUp(int key);
    void lsbTestKeyUp(int key);
    void ShowShape(formes::ListKind list, int index);
    void showImageSize();
    // A file of a batch that the import refused, and the import's message.
    struct Rejection {
        QString file;
        QString message;
    };
    void showRejections(const QList<Rejection>& rejections);
    // Drags and drops of files and folders on the two lists' viewports.
    bool listDragEvent(formes::ListKind list, QEvent* event);
    void dropFiles(formes::ListKind list, const QStringList& paths);

    // Selection, manual learning, evaluation and re-drawing the weights.
    void lsbClick(formes::ListKind list);
    void FillResults(int winner);
    void btnLearnClick();
    void Evaluate();
    void btnInitializeClick();

    // The network file.
    void btnSaveANNClick();
    void btnLoadANNClick();

    // Automatic learning.
    void btnAutoLearnClick();
    void rbAAarretJusteClick();

    // Reading the numeric fields in the user's locale.
    std::string decimalSeparator() const;
    float readInitInterval() const;
    formes::Continuity readContinuity() const;
    float readThreshold() const;

    // Every control's enabled state, from the model and the window's state below;
    // run after each change of either.
    void updateActions();
    // Notes whether the shapes form whole groups of the classes, for "inclure formes".
    void checkShapeGroups();
    // Whether the shapes take part in the evaluation and in an automatic run.
    bool includeShapes() const;

    QListWidget* listWidget(formes::ListKind list) const;
    static int selectedRow(const QListWidget* list);
    void selectSilently(QListWidget* list, int row);
    void selectClassSilently(int row);
    void clearResults();
    // Gives the results list the class list's top row.
    void alignResults();
    // The latest recognition no longer describes the selected entry.
    void endRecognition();
    QString openFolder() const;

    template <class Body>
    void handle(Body&& body);

    void connectHistory();
    bool moveInHistory(std::size_t point);
    void showHistoryPoint(const formes::ShownState& shown);
    bool endHistoryIfSizeChanged();
    QString learnLabel(int chosen) const;
    QString addLabel(int firstAdded) const;
    static QString loadLabel(const QString& file);

    friend class AutoRunGuard;

    std::unique_ptr<Ui::TF> ui;
    formes::AnnModel& model_;
    formes::WorkerPool& pool_;
    Platform& platform_;
    formes::RandomSource random_;
    std::function<QDialog*()> aboutBox_;
    AnalysisWindow* analysis_ = nullptr;
    QString programFolder_;
    formes::History history_;

    int PreviewCell = 0;
    int LastListClicked = -1;
    bool StopRequested = false;

    bool running_ = false;        // an automatic run is in progress
    bool quitRequested_ = false;  // a close came during a run: close once it ends
    bool rowChangedSincePress_ = false;
    // A selection recognised its entry and nothing has removed an entry or ended an
    // automatic run since: "apprendre" and the class selector are available.
    bool recognitionCurrent_ = false;
    // The shapes formed whole groups of the classes at the last add or removal.
    bool shapesFormGroups_ = false;
};
