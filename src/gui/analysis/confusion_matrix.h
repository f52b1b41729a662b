#pragma once
// The confusion matrix drawn as a grid: one row per expected class, one column per
// winning class, each cell shaded by its share of the row and showing its count.
// A click on a cell chooses it; the pointer over a cell tells its classes and count,
// which small cells have no room to write.

#include <QWidget>

#include "analysis.h"

class ConfusionMatrixWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ConfusionMatrixWidget(QWidget* parent = nullptr);
    void setMatrix(const formes::ConfusionMatrix& counts, const QStringList& names);
    // Outlines a cell (-1 for none) without telling anyone.
    void setChosen(int expected, int winner);

    QRect cellRect(int expected, int winner) const;
    // The cell under a point; false outside the grid.
    bool cellAt(const QPoint& point, int& expected, int& winner) const;
    // What the pointer over a cell shows.
    QString cellToolTip(int expected, int winner) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void cellClicked(int expected, int winner);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int cell() const;
    int headerWidth() const { return headerWidth_; }
    int headerHeight() const;
    int bottomMargin() const;
    // Whether the columns' names are drawn upright, being wider than a cell can be.
    bool namesStandUp() const;
    // The room the names take across their axis: the widest, up to a bound.
    int namesBreadth() const;
    QString name(int k) const;
    // Measures the names once: painting asks for the header's width for every cell.
    void measureNames();

    formes::ConfusionMatrix counts_;
    QStringList names_;
    int headerWidth_ = 0;
    int widestName_ = 0;
    int chosenExpected_ = -1;
    int chosenWinner_ = -1;
};
