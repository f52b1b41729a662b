#pragma once
// Résultats: the recognition rates of the classes, the shapes and all entries, the
// rate of each class, and the confusion matrix over the classes, the shapes or
// both; a click on a cell shows its entries as thumbnails, a click on a thumbnail
// selects that entry in the main window.

#include "analysis_view.h"

class ConfusionMatrixWidget;
class QComboBox;
class QLabel;
class QListWidget;
class QSplitter;
class QTableWidget;

class ResultsView : public AnalysisView {
    Q_OBJECT
  public:
    explicit ResultsView(Workbench& bench, QWidget* parent = nullptr);

    QImage picture() const override;
    QList<QStringList> table() const override;

    formes::EntrySet entrySet() const;
    ConfusionMatrixWidget* matrix() const { return matrix_; }
    QListWidget* thumbnails() const { return thumbnails_; }
    // Shows the entries behind one cell, as a click on it would.
    void showCell(int expected, int winner);

  protected:
    void refresh() override;

  private:
    void thumbnailClicked();
    // The counts and rates as wide as their texts, the names in the rest of the room.
    void fitPerClassColumns();

    QLabel* rates_[3];
    QLabel* heldOut_;
    QLabel* baseline_;
    QComboBox* set_;
    QTableWidget* perClass_;
    QSplitter* splitter_;
    std::size_t countedEntries_ = 0;
    ConfusionMatrixWidget* matrix_;
    QLabel* cellTitle_;
    QListWidget* thumbnails_;
    int cellExpected_ = -1;
    int cellWinner_ = -1;
};
