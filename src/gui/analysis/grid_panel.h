#pragma once
// The small grid of "Répéter": one or two settings of the automatic run with a few
// values each, every point run from the seeds "de" to "à" on a copy of the model and
// on all the cores, with a progress bar and a cancel. Each run is the one that
// `formes-cli auto --seed s` makes with the point's settings; the table gives each
// point's runs, those that met the rule and the spread of their rate of every
// entry, the chart that rate against the first setting. One run may be kept: run
// again from its seed and put into the model as one change of the history. Larger
// grids are the command line's: the panel shows the `formes-cli sweep` that runs
// the same grid.

#include <QWidget>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "ann_model.h"
#include "background_thread.h"
#include "repeated_runs.h"

class GridChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Workbench;

class GridPanel : public QWidget {
    Q_OBJECT
  public:
    explicit GridPanel(Workbench& bench, QWidget* parent = nullptr);
    ~GridPanel() override;  // cancels and waits for the runs under way

    // The settings a grid may vary, by their command line's names.
    static QStringList settingNames();

    QComboBox* settingBox(int axis) const { return axis == 0 ? setting1_ : setting2_; }
    QLineEdit* valuesEdit(int axis) const { return axis == 0 ? values1_ : values2_; }
    QSpinBox* firstSeedBox() const { return firstSeed_; }
    QSpinBox* lastSeedBox() const { return lastSeed_; }
    QSpinBox* stepCapBox() const { return stepCap_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* keepButton() const { return keep_; }
    QComboBox* runBox() const { return runChoice_; }
    QTableWidget* tableWidget() const { return table_; }
    GridChart* chart() const { return chart_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* summary() const { return summary_; }
    QLineEdit* commandLine() const { return command_; }
    bool busy() const { return worker_->busy(); }
    // The points of the grid shown, in the table's order, and each one's runs by seed.
    int pointCount() const { return shown_ ? int(points_.size()) : 0; }
    const std::vector<formes::RepeatedRun>& runsAt(int point) const {
        return points_[std::size_t(point)].runs;
    }

    QImage picture() const;
    QList<QStringList> table() const;

  protected:
    // The line shown takes the main window's fields as they are now.
    void showEvent(QShowEvent* event) override;

  private:
    struct Axis {
        int setting = 0;  // into settingNames()
        QStringList values;
    };
    // One point of the grid: its values, what its runs ran with, and the runs.
    struct Point {
        QStringList values;  // one per axis
        std::vector<int> valueIndex;
        formes::RepeatedRunsOptions options;
        float interval = 0;
        formes::Continuity continuity;
        std::vector<formes::RepeatedRun> runs;
    };
    struct Outcome {
        std::vector<std::vector<formes::RepeatedRun>> runs;  // by point
        bool cancelled = false;
        std::vector<float> kept;  // the weights of the run kept
        std::exception_ptr error;
    };

    std::vector<Axis> axes() const;
    // The grid's points with what each runs with, read from the fields now; throws
    // for a value its setting cannot take.
    std::vector<Point> points(const std::vector<Axis>& axes) const;
    void runClicked();
    void keepClicked();
    // What a run of the point is given: its start from the seed, its continuity, the cancel.
    formes::RepeatedRunsCallbacks callbacksOf(const Point& point);
    void startBatch();
    void finished(bool keep, std::shared_ptr<Outcome> outcome);
    void showResult();
    void showRuns();
    void settingChosen(int axis);
    void updateCommand();
    void updateActions();

    Workbench& bench_;
    QComboBox* setting1_ = nullptr;
    QComboBox* setting2_ = nullptr;
    QLineEdit* values1_ = nullptr;
    QLineEdit* values2_ = nullptr;
    QSpinBox* firstSeed_ = nullptr;
    QSpinBox* lastSeed_ = nullptr;
    QSpinBox* stepCap_ = nullptr;
    QPushButton* run_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* table_ = nullptr;
    GridChart* chart_ = nullptr;
    QLabel* summary_ = nullptr;
    QComboBox* runChoice_ = nullptr;
    QPushButton* keep_ = nullptr;
    QLineEdit* command_ = nullptr;

    // What the grid ran on and with: the copy taken at its start, its axes and points.
    formes::AnnModel copy_;
    std::vector<Axis> ranAxes_;
    std::vector<Point> points_;
    bool shown_ = false;
    bool cancelled_ = false;

    BackgroundThread* worker_;
    std::atomic<bool> cancel_{false};
};
