#pragma once
// "Répéter": automatic runs repeated from consecutive seeds, on a copy of the
// model and on all the cores, with the main window's options of "apprentissage
// auto", a cap on each run's steps, a progress bar and a cancel. The main window's
// network is untouched until the user keeps one of the runs, which is then run
// again from its seed (the same bits) and put into the model as one change of
// the history.

#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "ann_model.h"
#include "background_thread.h"
#include "repeated_runs.h"
#include "view_exports.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class GridPanel;
class QTableWidget;
class Workbench;

class RepeatView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    explicit RepeatView(Workbench& bench, QWidget* parent = nullptr);
    ~RepeatView() override;  // cancels and waits for the runs under way

    QSpinBox* runsBox() const { return runs_; }
    QSpinBox* firstSeedBox() const { return firstSeed_; }
    QSpinBox* stepCapBox() const { return stepCap_; }
    QPushButton* repeatButton() const { return repeat_; }
    QPushButton* keepButton() const { return keep_; }
    QTableWidget* tableWidget() const { return table_; }
    // The runs' table as shown, and its rows.
    QImage picture() const override;
    QList<QStringList> table() const override;
    QProgressBar* progress() const { return progress_; }
    QLabel* summary() const { return summary_; }
    // The page of the grid of settings, and the pages' tabs.
    GridPanel* grid() const { return grid_; }
    QTabWidget* pages() const { return pages_; }
    bool busy() const { return worker_->busy(); }

  private:
    // One job on the worker thread: the whole batch, or the one run to keep again.
    enum class Job { Batch, Keep };
    void repeatClicked();
    void keepClicked();
    void start(Job job, std::uint32_t firstSeed, std::int32_t runs);
    void finished(Job job, std::shared_ptr<formes::RepeatedRunsResult> result,
                  std::exception_ptr error);
    void showResult(const formes::RepeatedRunsResult& result);
    void updateActions();

    Workbench& bench_;
    QSpinBox* runs_ = nullptr;
    QSpinBox* firstSeed_ = nullptr;
    QSpinBox* stepCap_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* keep_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QTabWidget* pages_ = nullptr;
    GridPanel* grid_ = nullptr;

    // What the batch ran on and with: the copy taken at its start, and its options.
    formes::AnnModel copy_;
    formes::RepeatedRunsOptions options_;
    float interval_ = 0;
    formes::Continuity continuity_;
    std::optional<formes::RepeatedRunsResult> shown_;

    // The batch and the run kept go on a thread of their own.
    BackgroundThread* worker_;
    std::atomic<bool> cancel_{false};
};
