/*
 * Holds a grey canvas and turns mouse strokes and edit calls into changes of it, drawn enlarged
 * with square cells. Painting and hit testing both work from cellSize and pictureOrigin, computed
 * anew from the widget's present size, so they agree without any stored layout. Mouse strokes,
 * clear, invert, shift and addNoise end in changed(), which repaints and emits edited(). A stroke
 * lives between the mouse handlers in painting_ and lastPixel_.
 */
#include "drawing_pad.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The pad's preferred side, and the cell below which the grid lines would hide
// the picture.
constexpr int kPreferredSide = 320;
constexpr int kSmallestCellWithGrid = 6;

}  // namespace

DrawingPad::DrawingPad(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
}

void DrawingPad::setCanvas(formes::GreyCanvas canvas) {
    // Compared before the move, which overwrites the old size.
    const bool resized = canvas.width != canvas_.width || canvas.height != canvas_.height;
    canvas_ = std::move(canvas);
    // Ends a stroke in progress: lastPixel_ belongs to the old picture, and a continued drag would
    // draw a line from there.
    painting_ = Qt::NoButton;
    if (resized) updateGeometry();
    update();
}

void DrawingPad::setPictureSize(std::int32_t width, std::int32_t height) {
    // DrawingView::refresh calls this on each showing and network change; without this return each
    // would wipe the drawing.
    if (width == canvas_.width && height == canvas_.height) return;
    setCanvas(formes::GreyCanvas(width, height));
}

void DrawingPad::clear() {
    formes::ClearCanvas(canvas_);
    changed();
}

void DrawingPad::invert() {
    formes::InvertCanvas(canvas_);
    changed();
}

void DrawingPad::shift(formes::ShiftDirection direction) {
    formes::ShiftCanvas(canvas_, direction);
    changed();
}

void DrawingPad::addNoise(int amplitude, std::uint32_t seed) {
    formes::AddNoise(canvas_, std::clamp(amplitude, 0, 255), seed);
    changed();
}

void DrawingPad::changed() {
    update();
    emit edited();
}

// The largest whole cell that fits both ways: a 300 by 200 widget with a 28 by 28 picture gives
// min(298 / 28, 198 / 28) = min(10, 7) = 7. The result is at least 1, since pixelAt divides by it.
int DrawingPad::cellSize() const {
    const int w = std::max(canvas_.width, 1);
    const int h = std::max(canvas_.height, 1);
    // One pixel kept on each side for the frame.
    return std::max(1, std::min((width() - 2) / w, (height() - 2) / h));
}

QPoint DrawingPad::pictureOrigin() const {
    const int cell = cellSize();
    // Centred, but at least 1 from the edge for the frame: with cells of 7, (300 - 196) / 2 = 52
    // across and (200 - 196) / 2 = 2 down.
    return {std::max(1, (width() - cell * canvas_.width) / 2),
            std::max(1, (height() - cell * canvas_.height) / 2)};
}

QPoint DrawingPad::pixelAt(QPoint point) const {
    const int cell = cellSize();
    const QPoint origin = pictureOrigin();
    // Floor division, so that points left of or above the picture give negative pixels.
    const auto cellOf = [cell](int offset) {
        return int(std::floor(double(offset) / double(cell)));
    };
    return {cellOf(point.x() - origin.x()), cellOf(point.y() - origin.y())};
}

QPoint DrawingPad::pixelCentre(int x, int y) const {
    const int cell = cellSize();
    return pictureOrigin() + QPoint(x * cell + cell / 2, y * cell + cell / 2);
}

QSize DrawingPad::sizeHint() const {
    const int side = std::max({canvas_.width, canvas_.height, 1});
    // For 28 by 28, 320 / 28 = 11, so the hint is 28 * 11 + 2 = 310 a side, frame included.
    const int cell = std::max(1, kPreferredSide / side);
    return {cell * canvas_.width + 2, cell * canvas_.height + 2};
}

QSize DrawingPad::minimumSizeHint() const { return {canvas_.width + 2, canvas_.height + 2}; }

void DrawingPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int cell = cellSize();
    const QPoint origin = pictureOrigin();
    for (int y = 0; y < canvas_.height; ++y)
        for (int x = 0; x < canvas_.width; ++x) {
            const int g = canvas_.At(x, y);
            painter.fillRect(origin.x() + x * cell, origin.y() + y * cell, cell, cell,
                             QColor(g, g, g));
        }
    const QRect picture(origin, QSize(cell * canvas_.width, cell * canvas_.height));
    if (cell >= kSmallestCellWithGrid) {
        // Light lines between the pixels: visible on white and on black alike.
        painter.setPen(QColor(128, 128, 128, 90));
        for (int x = 1; x < canvas_.width; ++x)
            painter.drawLine(picture.left() + x * cell, picture.top(), picture.left() + x * cell,
                             picture.bottom());
        for (int y = 1; y < canvas_.height; ++y)
            painter.drawLine(picture.left(), picture.top() + y * cell, picture.right(),
                             picture.top() + y * cell);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws the right and bottom lines just beyond the rectangle, so only the left
    // and top edges are moved out.
    painter.drawRect(picture.adjusted(-1, -1, 0, 0));
}

void DrawingPad::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    if (painting_ != Qt::NoButton) return;  // the other button joined a stroke: ignored
    painting_ = button;
    lastPixel_ = pixelAt(event->position().toPoint());
    formes::PaintBrush(canvas_, lastPixel_.x(), lastPixel_.y(), brushSize_,
                       button == Qt::LeftButton ? inkLevel_ : formes::kPaperLevel);
    changed();
}

void DrawingPad::mouseMoveEvent(QMouseEvent* event) {
    if (painting_ == Qt::NoButton || !(event->buttons() & painting_)) return;
    const QPoint pixel = pixelAt(event->position().toPoint());
    // Moves within one cell are skipped, which also spares the forward pass that edited() sets off
    // in DrawingView.
    if (pixel == lastPixel_) return;
    formes::PaintStroke(canvas_, lastPixel_.x(), lastPixel_.y(), pixel.x(), pixel.y(), brushSize_,
                        painting_ == Qt::LeftButton ? inkLevel_ : formes::kPaperLevel);
    lastPixel_ = pixel;
    changed();
}

void DrawingPad::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the other button, ignored when it was pressed, leaves the stroke going.
    if (event->button() == painting_) painting_ = Qt::NoButton;
}
