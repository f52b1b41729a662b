/*
 * Shows a stored image: setSurface moves it in and schedules the paintEvent that draws it, or
 * nothing when null.
 */
#include "shape_image.h"

#include <QPainter>

ShapeImage::ShapeImage(QWidget* parent) : QWidget(parent) {
    // Mouse events go to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeImage::setSurface(QImage surface) {
    surface_ = std::move(surface);
    update();
}

void ShapeImage::paintEvent(QPaintEvent*) {
    if (surface_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), surface_);
}
