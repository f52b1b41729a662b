/*
 * Paints a grid's rates as dots, means and a mean line, all anew on each paint from the data
 * setData stored. paintEvent works from the outside in: it reserves margins for the labels and
 * legend, picks the rate axis from the lowest rate, draws the lines and value labels, then each
 * series over them and the legend last. Two local functions, y for a rate and x for a value's
 * index, turn the data into pixels.
 */
#include "grid_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

const QColor kSeriesColours[] = {QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44),
                                 QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207)};

// Colours come round again after the sixth series: series 6 is drawn in the colour of series 0.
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
    // A second setting's legend goes above the plot.
    const int legend = series_.size() > 1 ? line + 4 : 0;
    // The left margin fits the widest rate label, and the two text lines kept below hold the
    // values and the axis title.
    const QRect plot = rect().adjusted(metrics.horizontalAdvance(QStringLiteral("100 %")) + 10,
                                       line / 2 + 4 + legend, -12, -(2 * line + 10));
    if (plot.width() < 20 || plot.height() < 20) return;

    // The rate's axis runs up to 100 %, from the tenth below the lowest rate when the
    // rates lie within the upper half (a line every tenth), else from 0 (every quarter).
    double lowest = 1;
    for (const Series& series : series_)
        for (const std::vector<double>& rates : series.rates)
            for (const double rate : rates) lowest = std::min(lowest, rate);
    // A lowest rate of 0.73 gives tenth 7, so the axis starts at 0.7 with marks at 70, 80, 90 and
    // 100 %; a lowest of 0.42 starts it at 0 with marks every 25 %. The clamp to 9 matters when
    // every rate is 1, or there is none: the axis then starts at 0.9, where 1 would make y divide
    // by zero.
    const int bottomTenth = std::clamp(int(std::floor(lowest * 10)), 0, 9);
    const bool tenths = bottomTenth >= 5;
    const double bottom = tenths ? bottomTenth / 10.0 : 0;
    const int lines = tenths ? 10 - bottomTenth : 4;
    const auto y = [&](double rate) {
        return plot.bottom() - (rate - bottom) / (1 - bottom) * plot.height();
    };
    for (int mark = 0; mark <= lines; ++mark) {
        const int percent = tenths ? 10 * (bottomTenth + mark) : 25 * mark;
        const int at = int(std::lround(y(percent / 100.0)));
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(plot.left(), at, plot.right(), at);
        painter.setPen(Qt::black);
        const QRect label(0, at - line / 2, plot.left() - 6, line);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1 %").arg(percent));
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);

    const int count = int(axisValues_.size());
    // Leaves before the width would be divided by a count of zero; the frame and the rate axis are
    // already drawn.
    if (count == 0) return;
    const double step = double(plot.width()) / count;
    const auto x = [&](int value) { return plot.left() + step * (value + 0.5); };
    for (int value = 0; value < count; ++value) {
        const QRectF label(plot.left() + step * value, plot.bottom() + 3, step, line);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(axisValues_[value], Qt::ElideMiddle, int(step) - 2));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + line + 5, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, axisTitle_);

    // The series side by side around each value, so that their dots stay apart.
    const std::size_t seriesCount = series_.size();
    // Two series with a step of 100 pixels spread over min(50, 24) = 24, so their offsets are -12
    // and +12. A single series stays on the centre line, which also avoids dividing by seriesCount
    // - 1 = 0.
    const double spread = std::min(step * 0.5, 12.0 * double(seriesCount));
    for (std::size_t s = 0; s < seriesCount; ++s) {
        const Series& series = series_[s];
        const double offset =
            seriesCount < 2 ? 0 : spread * (double(s) / double(seriesCount - 1) - 0.5);
        const QColor colour = SeriesColour(s);
        QColor dotColour = colour;
        // Translucent, so that runs with the same rate show as a darker dot.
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
            // A value with no mean is passed over, so the line joins its neighbours directly;
            // moveTo is used just for the first mean found.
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

    // The legend of a second setting, above the plot.
    if (seriesCount > 1) {
        int left = plot.left() + 6;
        for (std::size_t s = 0; s < seriesCount; ++s) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SeriesColour(s));
            painter.drawRect(left, 4 + line / 2 - 4, 8, 8);
            painter.setPen(Qt::black);
            const int width = metrics.horizontalAdvance(series_[s].name);
            painter.drawText(left + 12, 4 + metrics.ascent(), series_[s].name);
            left += 12 + width + 12;
        }
    }
}
