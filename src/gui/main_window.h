#pragma once
// The main window: the class and shape lists, the preview, the results list,
// manual and automatic learning, the evaluation figures, the network file and the
// help/about/quit box. Its methods are the event handlers; every handler runs
// inside guarded(), so an error of the platform's kind ends only that handler.
//
// Window state beside the workbench's: PreviewCell (pixels per image pixel in the
// preview, 0 until the first preview) and StopRequested (a stop of the automatic
// run was asked for). The workbench it makes holds the model, the lists' names, the
// chosen entry (LastListClicked), the run's state and the history; this window is
// its first client and creates the analysis window on it.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ann_model.h"
#include "auto_learning.h"
#include "learning.h"
#include "workbench.h"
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
    int lastListClicked() const { return bench_.lastListClicked(); }
    bool autoLearningRunning() const { return bench_.autoLearningRunning(); }

    // What this window shares with the analysis window: the model, the lists, the
    // history, the run (workbench.h).
    Workbench& workbench() { return bench_; }
    // Selects entry `index` of `list` exactly as the user's click on it would.
    void selectEntry(formes::ListKind list, int index) { bench_.selectEntry(list, index); }
    // The analysis window ("analyse", F2), made at its first opening.
    AnalysisWindow* analysisWindow();
    void openAnalysis();

    // The history of the weights, as the workbench keeps it.
    bool undoChange() { return bench_.undoChange(); }
    const formes::History& history() const { return bench_.history(); }
    void setHistoryCap(std::size_t bytes) { bench_.setHistoryCap(bytes); }

  signals:
    // The workbench's signals of the same names, passed on.
    void historyChanged();
    void networkChanged();
    void entrySelected(formes::ListKind list, int index);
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
    // The fonts, rows and colours of the controls (main_window_look.cpp).
    void applyLook();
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
    // The lists' side of the workbench's imports and history moves.
    void connectWorkbench();
    void passOnWorkbenchSignals();
    void showEntryAdded(formes::ListKind list, int index);
    void showEntriesAdded(formes::ListKind list, int first);
    // Both lists anew from the workbench's (a labelled data set).
    void showListsReplaced();
    void showFigures();
    void showHistoryPoint(bool namesChanged);
    formes::RunFields readFields() const;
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

    // Every control's enabled state, from the model and the window's state below;
    // run after each change of either.
    void updateActions();
    // Notes whether the shapes form whole groups of the classes, for "inclure formes".
    void checkShapeGroups();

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
    QString learnLabel(int chosen) const;
    static QString loadLabel(const QString& file);

    friend class AutoRunGuard;

    std::unique_ptr<Ui::TF> ui;
    Workbench bench_;
    formes::AnnModel& model_;
    formes::WorkerPool& pool_;
    Platform& platform_;
    std::function<QDialog*()> aboutBox_;
    AnalysisWindow* analysis_ = nullptr;
    QString programFolder_;

    int PreviewCell = 0;
    bool StopRequested = false;

    QList<QMetaObject::Connection> passedOn_;
    bool passingOn_ = false;  // the workbench's networkChanged is being passed on

    bool quitRequested_ = false;  // a close came during a run: close once it ends
    bool rowChangedSincePress_ = false;
    // A selection recognised its entry and nothing has removed an entry or ended an
    // automatic run since: "apprendre" and the class selector are available.
    bool recognitionCurrent_ = false;
    // The shapes formed whole groups of the classes at the last add or removal.
    bool shapesFormGroups_ = false;
};
