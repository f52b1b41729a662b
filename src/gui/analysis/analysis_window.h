#pragma once
// The analysis window: what the network has learned, where it fails and why, in
// views on tabs. A non-modal top-level window of the main window's, captioned
// "Analyse"; it remembers its size and place between runs. It only reads the model:
// the views compute with the forward pass, which writes nothing into it.

#include <QWidget>
#include <memory>

class AnalysisFeed;
class AnalysisView;
class CurveView;
class ExplanationView;
class MarginsView;
class ResultsView;
class Workbench;
class WeightsView;
class QTabWidget;
namespace Ui {
class AnalysisWindow;
}

class AnalysisWindow : public QWidget {
    Q_OBJECT
  public:
    // A window of `mainWindow`'s, placed beside it, with views on `bench`.
    AnalysisWindow(Workbench& bench, QWidget& mainWindow);
    ~AnalysisWindow() override;

    // Adds a view on a tab of its own, after the others; the window takes it over.
    // Returns the tab's index.
    int addView(QWidget* view, const QString& title);

    // Shows the window where it was last left (or beside the main window the first
    // time) and brings it to the front.
    void open();

    Workbench& workbench() const { return bench_; }
    QTabWidget* tabs() const;
    // Keeps the views supplied with analyses of the network as it changes.
    AnalysisFeed* feed() const { return feed_; }

    WeightsView* weightsView() const { return weights_; }
    ResultsView* resultsView() const { return results_; }
    MarginsView* marginsView() const { return margins_; }
    ExplanationView* explanationView() const { return explanation_; }
    CurveView* curveView() const { return curve_; }

    // The least size of the views, bounded by the screen's free area.
    QSize leastSize() const;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void restorePlace();
    // Moves the main window clear of the frame `place`, where the screen holds both.
    void clearMainOf(const QRect& place);
    // A restored place that runs past the edge of the screen, brought onto it whole.
    void keepOnScreen();
    void savePlace() const;
    // The window manager's frame around the window.
    QSize frameExtent() const;

    std::unique_ptr<Ui::AnalysisWindow> ui;
    Workbench& bench_;
    QWidget& main_;
    AnalysisFeed* feed_;
    WeightsView* weights_;
    ResultsView* results_;
    MarginsView* margins_;
    ExplanationView* explanation_;
    CurveView* curve_;
    bool placed_ = false;
};
