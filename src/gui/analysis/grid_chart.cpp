#include "grid_chart.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kSeriesColours[] = {QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44),
                                 QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207)};

QColor SeriesColour(std::size_t series) {
    return kSeriesColours[series % (sizeof kSeriesColours / sizeof kSeriesColours[0])];
}

}  // namespace

GridChart::GridChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GridChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GridChart::setData(const QString& axisTitle, const QStringList& axisValues,
                        std::vector<Series> series) {
    axisTitle_ = axisTitle;
    axisValues_ = axisValues;
    series_ = std::move(series);
    update();
}

void GridChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const QRect plot = rect().adjusted(metrics.horizontalAdvance(QStringLiteral("100 %")) + 10,
                                       line / 2 + 4, -12, -(2 * line + 10));
    if (plot.width() < 20 || plot.height() < 20) return;

    // The rate's axis, 0 to 100 %, with a light line every quarter.
    painter.setPen(QColor(225, 225, 225));
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const int y = plot.bottom() - plot.height() * quarter / 4;
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Qt::black);
        const QRect label(0, y - line / 2, plot.left() - 6, line);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1 %").arg(25 * quarter));
        painter.setPen(QColor(225, 225, 225));
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);

    const int count = int(axisValues_.size());
    if (count == 0) return;
    const double step = double(plot.width()) / count;
    const auto x = [&](int value) { return plot.left() + step * (value + 0.5); };
    const auto y = [&](double rate) { return plot.bottom() - rate * plot.height(); };
    for (int value = 0; value < count; ++value) {
        const QRectF label(plot.left() + step * value, plot.bottom() + 3, step, line);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(axisValues_[value], Qt::ElideMiddle, int(step) - 2));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + line + 5, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, axisTitle_);

    // The series side by side around each value, so that their dots stay apart.
    const std::size_t seriesCount = series_.size();
    const double spread = std::min(step * 0.5, 12.0 * double(seriesCount));
    for (std::size_t s = 0; s < seriesCount; ++s) {
        const Series& series = series_[s];
        const double offset =
            seriesCount < 2 ? 0 : spread * (double(s) / double(seriesCount - 1) - 0.5);
        const QColor colour = SeriesColour(s);
        QColor dotColour = colour;
        dotColour.setAlpha(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColour);
        for (int value = 0; value < count && value < int(series.rates.size()); ++value)
            for (const double rate : series.rates[std::size_t(value)])
                painter.drawEllipse(QPointF(x(value) + offset, y(rate)), 3, 3);
        QPainterPath means;
        bool started = false;
        for (int value = 0; value < count && value < int(series.means.size()); ++value) {
            const std::optional<double>& mean = series.means[std::size_t(value)];
            if (!mean) continue;
            const QPointF at(x(value) + offset, y(*mean));
            if (started)
                means.lineTo(at);
            else
                means.moveTo(at);
            started = true;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2));
        painter.drawPath(means);
        painter.setBrush(colour);
        for (int value = 0; value < count && value < int(series.means.size()); ++value)
            if (const std::optional<double>& mean = series.means[std::size_t(value)])
                painter.drawRect(QRectF(x(value) + offset - 3.5, y(*mean) - 3.5, 7, 7));
    }

    // The legend of a second setting, along the top of the plot.
    if (seriesCount > 1) {
        int left = plot.left() + 6;
        for (std::size_t s = 0; s < seriesCount; ++s) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SeriesColour(s));
            painter.drawRect(left, plot.top() + 4 + line / 2 - 4, 8, 8);
            painter.setPen(Qt::black);
            const int width = metrics.horizontalAdvance(series_[s].name);
            painter.drawText(left + 12, plot.top() + 4 + metrics.ascent(), series_[s].name);
            left += 12 + width + 12;
        }
    }
}
