/*
 * Enlarges small images without blending their pixels, either straight onto a painter or into an
 * icon, and paints a colour bar between two labels that show the ends of its scale.
 */
#include "analysis_pictures.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "analysis_colours.h"
#include "analysis_view.h"

int WholeZoom(int width, int height, int fit) {
    // A 20 x 30 picture with a fit of 100 gets 100 / 30 = 3 and is shown at 60 x 90. The inner 1
    // avoids a division by zero for an empty picture; the outer 1 keeps a picture larger than the
    // fit at its own size.
    return std::max(1, fit / std::max({width, height, 1}));
}

void DrawPixels(QPainter& painter, const QRect& target, const QImage& image) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::NoBrush);
    // The outline lies just outside the picture and hides none of it: a target covering columns 10
    // to 19 gets its frame on columns 9 and 20.
    painter.drawRect(target.adjusted(-1, -1, 0, 0));
    painter.restore();
}

QIcon PixelIcon(const QImage& image, const QSize& size, qreal ratio) {
    // A fractional ratio is rounded up: at 1.25 a 32 x 32 icon is built from 64 x 64 pixels, and
    // the ratio set below keeps its logical size at 32.
    const int whole = std::max(1, int(std::ceil(ratio)));
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(size * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(whole);
    return QIcon(pixmap);
}

ScaleLegend::ScaleLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ScaleLegend::setScale(double scale) {
    scale_ = scale;
    update();
}

QSize ScaleLegend::sizeHint() const {
    const QFontMetrics metrics(font());
    // The labels are measured from a sample text, not from scale_, so the hint stays the same when
    // the scale changes.
    return {metrics.horizontalAdvance(QStringLiteral("−0,000")) * 2 + 160 + 16,
            std::max(metrics.height(), 14) + 4};
}

void ScaleLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString low = QStringLiteral("−") + LocaleNumber(scale_, 3);
    const QString high = QStringLiteral("+") + LocaleNumber(scale_, 3);
    const int lowWidth = metrics.horizontalAdvance(low);
    const int highWidth = metrics.horizontalAdvance(high);
    const QRect bar(lowWidth + 6, (height() - 12) / 2, width() - lowWidth - highWidth - 12, 12);
    for (int x = 0; x < bar.width(); ++x) {
        // Maps the first column to -scale_ and the last to +scale_: in a bar 161 wide, column 80
        // gives 80 / 160 * 2 - 1 = 0. The max() guards the division when the bar is a single
        // column.
        const double value = (double(x) / std::max(bar.width() - 1, 1) * 2 - 1) * scale_;
        const formes::Rgb c = formes::DivergingColour(value, scale_);
        painter.setPen(QColor(c.r, c.g, c.b));
        painter.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
    }
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(bar.adjusted(-1, -1, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, lowWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, low);
    painter.drawText(QRect(width() - highWidth, 0, highWidth, height()),
                     Qt::AlignVCenter | Qt::AlignRight, high);
}
