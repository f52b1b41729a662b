#pragma once
// The drawing pad's grid: a grey picture at the shapes' size, shown enlarged with
// square pixels. The left button paints the ink level, the right button paints
// white, both with a square brush; a drag paints a gap-free line. The edits
// themselves are the core's (drawing/grey_canvas.h); this widget only maps the
// mouse to pixels and shows the result.

#include <QWidget>
#include <cstdint>

#include "drawing/grey_canvas.h"

class DrawingPad : public QWidget {
    Q_OBJECT
  public:
    explicit DrawingPad(QWidget* parent = nullptr);

    const formes::GreyCanvas& canvas() const { return canvas_; }
    // Replaces the picture (and its size) and repaints; does not emit edited().
    void setCanvas(formes::GreyCanvas canvas);
    // A blank picture of this size, unless the picture has it already.
    void setPictureSize(std::int32_t width, std::int32_t height);

    void setInkLevel(int level) { inkLevel_ = std::uint8_t(level); }
    int inkLevel() const { return inkLevel_; }
    void setBrushSize(int size) { brushSize_ = size < 1 ? 1 : size; }
    int brushSize() const { return brushSize_; }

    void clear();
    void invert();
    void shift(formes::ShiftDirection direction);
    void addNoise(int amplitude, std::uint32_t seed);

    // The side in widget pixels of one picture pixel, and where the picture starts.
    int cellSize() const;
    QPoint pictureOrigin() const;
    // The picture pixel under a widget point (may lie outside the picture).
    QPoint pixelAt(QPoint point) const;
    // The centre of a picture pixel in widget coordinates, for tests and tools.
    QPoint pixelCentre(int x, int y) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The user changed the picture (mouse or one of the edits).
    void edited();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void changed();

    formes::GreyCanvas canvas_{8, 8};
    std::uint8_t inkLevel_ = 0;
    int brushSize_ = 1;
    Qt::MouseButton painting_ = Qt::NoButton;  // the button of the stroke in progress
    QPoint lastPixel_;
};
