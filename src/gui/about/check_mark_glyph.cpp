#include "check_mark_glyph.h"

#include <QPainter>
#include <QPolygon>

namespace {

constexpr int kGlyphSide = 16;

// A stroke about three pixels thick: down from the upper left to the bottom vertex,
// then up to the upper right. The rims drawn around it reach one pixel further on
// every side and stay clear of the bottom-left corner, whose white names the
// transparent colour.
QPolygon CheckOutline() { return QPolygon({{2, 8}, {4, 6}, {6, 8}, {12, 2}, {14, 4}, {6, 12}}); }

void FillOutline(QPainter& painter, const QColor& colour, QPoint shift) {
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(CheckOutline().translated(shift));
}

}  // namespace

QImage DrawCheckMarkGlyph() {
    QImage glyph(kGlyphSide, kGlyphSide, QImage::Format_RGB32);
    glyph.fill(Qt::white);

    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The mark moved one pixel right and one down leaves its shading as a one-pixel
    // rim on the lower-right faces, moved left and up its highlight on the upper-left
    // faces; the body painted last covers the rest. Where a rim of each kind would
    // meet, on the thin ends of the stroke, the highlight wins.
    const QColor shading(0, 0, 128);
    const QColor highlight(0, 255, 0);
    FillOutline(painter, shading, {1, 0});
    FillOutline(painter, shading, {0, 1});
    FillOutline(painter, highlight, {-1, 0});
    FillOutline(painter, highlight, {0, -1});
    FillOutline(painter, QColor(0, 128, 0), {0, 0});
    return glyph;
}

QPixmap TransparentGlyph(const QImage& glyph) {
    QImage shown = glyph.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = shown.pixel(0, shown.height() - 1);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == transparent) shown.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return QPixmap::fromImage(shown);
}
