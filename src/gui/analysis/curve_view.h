#pragma once
// Courbe: an automatic run as it goes and once it has ended: the recognition rate
// of the classes and of the shapes, and the learnings made, against the
// recognitions; with a plain hint when the rate has stopped rising for long.

#include "analysis.h"
#include "analysis_view.h"

class QLabel;
class RunChart;

// A round step for about `ticks` divisions of [0, top] on an axis of counts: 1, 2 or 5
// times a power of ten, and never below 1, as no count lies between two whole numbers.
double CountAxisStep(double top, int ticks);

class CurveView : public AnalysisView {
    Q_OBJECT
  public:
    explicit CurveView(Workbench& bench, QWidget* parent = nullptr);

    QImage picture() const override;
    QList<QStringList> table() const override;
    const std::vector<formes::RunPoint>& points() const { return points_; }
    bool hintShown() const;
    // Starts the curve of the run whose snapshots carry `runNumber`.
    void runStarted(quint64 runNumber);

  protected:
    void refresh() override;
    void snapshotArrived(const SnapshotPtr& snapshot) override;

  private:
    RunChart* chart_;
    QLabel* status_;
    QLabel* hint_;
    std::vector<formes::RunPoint> points_;
    bool running_ = false;
    quint64 runNumber_ = 0;  // the run the points are of, as the feed numbers it
    bool shapesTakePart_ = false;
};

// The two charts, one above the other, sharing the recognitions' axis.
class RunChart : public QWidget {
    Q_OBJECT
  public:
    explicit RunChart(QWidget* parent = nullptr);
    void setPoints(const std::vector<formes::RunPoint>* points) {
        points_ = points;
        update();
    }
    // Whether the points are the run's every learning step, drawn as steps (the
    // rates hold from one learning step to the next), rather than readings taken
    // now and then, joined by straight lines.
    void setSteps(bool steps) {
        steps_ = steps;
        update();
    }
    bool steps() const { return steps_; }
    QSize sizeHint() const override { return {640, 400}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const std::vector<formes::RunPoint>* points_ = nullptr;
    bool steps_ = false;
};
