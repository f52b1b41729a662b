#pragma once
// Painting helpers shared by the views: pictures enlarged with square pixels, the
// colour legend of the diverging scale.

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

// The largest whole enlargement that keeps a W x H picture within `fit` pixels on
// its longer side, at least 1.
int WholeZoom(int width, int height, int fit);

// Draws `image` into `target` pixel for pixel (no smoothing), in a thin frame.
void DrawPixels(QPainter& painter, const QRect& target, const QImage& image);

// An icon of `size` (logical pixels) showing `image` with square pixels, drawn for
// a screen of `ratio` device pixels per logical one: its pixels stay crisp at scale
// 2, where an icon of logical size is smoothed when enlarged.
QIcon PixelIcon(const QImage& image, const QSize& size, qreal ratio);

// The diverging scale from -scale to +scale as a bar with its three values.
class ScaleLegend : public QWidget {
    Q_OBJECT
  public:
    explicit ScaleLegend(QWidget* parent = nullptr);
    void setScale(double scale);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double scale_ = 1;
};
