#pragma once
// "Historique": the points of the main window's history of the weights, what led
// to each, when, and the four figures there; a jump to any of them (a double
// click, Enter or "aller à ce point"), undo and redo as Ctrl+Z and Ctrl+Shift+Z do
// in the main window, and the memory the history holds against its cap. Nothing
// moves during an automatic run. The table exports as the other views' do.

#include <QWidget>

#include "view_exports.h"

class HistoryTable;
class QLabel;
class QPushButton;
class QTableView;
class Workbench;

class HistoryView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    explicit HistoryView(Workbench& bench, QWidget* parent = nullptr);

    QTableView* tableView() const { return table_; }
    // The table as shown, and its rows with every point.
    QImage picture() const override;
    QList<QStringList> table() const override;
    // Jumps to the point of the selected row.
    void jumpToSelected();

  private:
    void reload();
    void updateActions();
    void showMemory();
    int selectedRow() const;
    template <class Action>
    void act(Action&& action);

    Workbench& bench_;
    HistoryTable* rows_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* memory_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* jump_ = nullptr;
};
