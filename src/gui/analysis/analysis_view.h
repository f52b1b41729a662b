#pragma once
// A view of the analysis window that draws from the feed's analyses: it keeps the
// latest snapshot and redraws from it only while it is shown (a hidden tab costs
// nothing), and offers its picture as a PNG file and its table as a CSV file.

#include <QWidget>

#include "analysis_snapshot.h"
#include "view_exports.h"

class QHBoxLayout;
class Workbench;

class AnalysisView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    AnalysisView(Workbench& bench, QWidget* parent = nullptr);

    void setSnapshot(SnapshotPtr snapshot);
    SnapshotPtr snapshot() const { return snapshot_; }

  protected:
    // Draw anew from snapshot(), which may be empty.
    virtual void refresh() = 0;
    // Every snapshot as it comes, shown or not (for views that keep a history).
    virtual void snapshotArrived(const SnapshotPtr&) {}
    // The row of buttons under the view, with the two export buttons at its right.
    QHBoxLayout* makeButtonRow();
    void showEvent(QShowEvent* event) override;

    Workbench& bench_;

  private:
    SnapshotPtr snapshot_;
    bool stale_ = true;
};

// The shortest decimal that reads back to the same number, for the tables' files.
QString ShortestText(double value);
QString ShortestText(float value);

// A number in the user's locale with `decimals` decimals.
QString LocaleNumber(double value, int decimals);
// A rate in percent, "93,6 %", or "–" when there is nothing to count.
QString RateText(const formes::RecognitionRate& rate);
// An entry's place in its list as users count, from 1: "classe n° 1" for the first
// class, "forme n° 25" for index 24. (The tables' files keep the indices from 0.)
QString EntryPlaceText(formes::ListKind list, int index);
