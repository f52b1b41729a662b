#pragma once
// Marges: every entry with its expected class, its winner and runner-up, the margin
// between their outputs in percent and whether it is right; sortable, the closest
// calls first at the start. A click on a row selects the entry in the main window.

#include <QAbstractTableModel>

#include "analysis_view.h"

class QCheckBox;
class QSortFilterProxyModel;
class QTableView;

class MarginsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Rank, Entry, List, Expected, Winner, RunnerUp, Margin, Verdict, ColumnCount };
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;
    void setSnapshot(SnapshotPtr snapshot);
    const formes::EntryVerdict* entryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    SnapshotPtr snapshot_;
    std::vector<int> rank_;  // entry -> its place among the closest calls, from 1
};

class MarginsView : public AnalysisView {
    Q_OBJECT
  public:
    explicit MarginsView(Workbench& bench, QWidget* parent = nullptr);

    QImage picture() const override;
    QList<QStringList> table() const override;
    QTableView* view() const { return view_; }

  protected:
    void refresh() override;

  private:
    void rowClicked(const QModelIndex& index);

    MarginsModel* model_;
    QSortFilterProxyModel* sorted_;
    QTableView* view_;
    QCheckBox* wrongOnly_;
};
