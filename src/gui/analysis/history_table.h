#pragma once
// The rows of the "Historique" view: one per point of the main window's history,
// oldest first. Columns: the mark of the current point, what changed, when, and the
// four figures as the main window showed them at that point (for the current point,
// as it shows them now).

#include <QAbstractTableModel>

class Workbench;

class HistoryTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Mark, What, When, Winning, Gap, RunnerUpGap, RunnerUpGapMin, ColumnCount };

    explicit HistoryTable(const Workbench& bench, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The points came or went: every row is read again.
    void reload();
    // Only the current point's figures may have changed.
    void refreshCurrent();

  private:
    const Workbench& bench_;
    int rows_ = 0;
};
