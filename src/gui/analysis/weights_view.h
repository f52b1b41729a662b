#pragma once
// Poids: every neuron's weights as a picture at the shapes' size, enlarged with
// square pixels, on the diverging scale (to +-1, the clamp, or to the largest
// magnitude), the class's name under it, and the value under the pointer.

#include "analysis_view.h"

class QComboBox;
class QLabel;
class QScrollArea;
class ScaleLegend;
class WeightTiles;

class WeightsView : public AnalysisView {
    Q_OBJECT
  public:
    explicit WeightsView(Workbench& bench, QWidget* parent = nullptr);

    QImage picture() const override;
    QList<QStringList> table() const override;

    // Whether the colours are scaled to the largest magnitude rather than to +-1.
    bool scaledToLargest() const;
    WeightTiles* tiles() const { return tiles_; }

  protected:
    void refresh() override;

  private:
    void pointed(int neuron, int x, int y);

    QComboBox* scale_;
    ScaleLegend* legend_;
    QLabel* value_;
    QScrollArea* area_;
    WeightTiles* tiles_;
};

// The grid of tiles: as many columns as the width holds.
class WeightTiles : public QWidget {
    Q_OBJECT
  public:
    explicit WeightTiles(QWidget* parent = nullptr);
    void setTiles(const QVector<QImage>& tiles, const QStringList& names, int width, int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The neuron and the pixel under a point, neuron -1 for none.
    void pixelAt(const QPoint& point, int& neuron, int& x, int& y) const;
    QRect tileRect(int neuron) const;

  signals:
    void pointed(int neuron, int x, int y);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int columns(int width) const;
    QSize cellSize() const;

    QVector<QImage> tiles_;
    QStringList names_;
    int zoom_ = 1;
    int w_ = 0;
    int h_ = 0;
};
