/*
 * Collects one point per reading of the latest automatic run and draws them as two charts, rates
 * above and learning steps below, over one shared axis of recognitions. A run's start empties the
 * points, each reading adds or replaces one, and the last reading may put a replay in place of
 * them all. The chart reads the view's own vector, so a change shows once refresh() asks for a
 * repaint. Each paint works out the layout anew from the points and the widget's size, and all
 * drawing helpers take their positions from it.
 */
#include "curve_view.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

#include "workbench.h"

namespace {

// Shared by the series and the legend, which must agree.
const QColor kClassesColour(33, 102, 172);
const QColor kShapesColour(230, 120, 0);
const QColor kLearningsColour(30, 140, 60);

// Rounds to the nearest whole number, since axis values reach it as doubles, and groups digits as
// the locale does.
QString Count(double value) { return QLocale().toString(qint64(std::llround(value))); }

}  // namespace

// The smallest step of 1, 2 or 5 times a power of ten that covers `top` in at most `ticks` steps,
// and at least 1 because counts are whole. For 1100 and 6 ticks, raw is 183.3 and power 100, so 1
// x 100 is too small and the step is 200.
double CountAxisStep(double top, int ticks) {
    if (top <= 0) return 1;
    const double raw = top / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return std::max(1.0, m * power);
    // Reached only if rounding in the logarithm leaves raw just above ten times the power.
    return std::max(1.0, 10 * power);
}

CurveView::CurveView(Workbench& bench, QWidget* parent) : AnalysisView(bench, parent) {
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lbRunStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    chart_ = new RunChart(this);
    chart_->setObjectName(QStringLiteral("runChart"));
    // The chart gets the address, not a copy: points_ must stay the same object, so it is cleared
    // or assigned to, never replaced by another vector.
    chart_->setPoints(&points_);
    layout->addWidget(chart_, 1);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lbStuckHint"));
    hint_->setWordWrap(true);
    hint_->setText(QStringLiteral(
        "Le taux ne monte plus depuis longtemps : cette course risque de ne jamais remplir sa "
        "règle d'arrêt (avec « ecart 2° > », cela arrive). Le bouton « stop » de la fenêtre "
        "principale la termine ; le réseau garde ce qu'il a appris."));
    hint_->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4d6; border: 1px solid #e0b84c; padding: 6px; }"));
    hint_->hide();
    layout->addWidget(hint_);
    layout->addLayout(makeButtonRow());
}

// Resets everything the previous run left, the step drawing included, so that readings of the new
// one start from an empty chart.
void CurveView::runStarted(quint64 runNumber) {
    runNumber_ = runNumber;
    points_.clear();
    chart_->setSteps(false);
    running_ = true;
    // Asked once here; the stuck check uses this answer for the whole run.
    shapesTakePart_ = bench_.shapesIncludedInRuns();
    hint_->hide();
    if (isVisible()) refresh();
}

// Runs before the redraw for the same snapshot, and for hidden views too, so the curve has no gap
// for the time its tab was not shown.
void CurveView::snapshotArrived(const SnapshotPtr& snapshot) {
    if (!snapshot || snapshot->run == AnalysisSnapshot::Run::None) return;
    // The last reading of a run may come after the next run has begun: the points
    // are of the latest run only.
    if (snapshot->runNumber != runNumber_) return;
    // A reading older than the last point is dropped, which keeps the recognitions in ascending
    // order as the line drawing needs.
    if (!points_.empty() && snapshot->recognitions < points_.back().recognitions) return;
    formes::RunPoint point;
    point.recognitions = snapshot->recognitions;
    point.learnings = snapshot->learnings;
    point.classes = formes::RateOf(snapshot->entries, formes::EntrySet::Classes);
    point.shapes = formes::RateOf(snapshot->entries, formes::EntrySet::Shapes);
    // A second reading at the same count replaces the first: an end reading at 500 after one taken
    // at 500 leaves a single point, with the later rates.
    if (!points_.empty() && points_.back().recognitions == point.recognitions)
        points_.back() = point;
    else
        points_.push_back(point);
    // Only the end reading goes further; until it comes the run counts as going on, and the hint
    // may show.
    if (snapshot->run != AnalysisSnapshot::Run::End) return;
    running_ = false;
    // A short run, replayed: a point for each of its learning steps, in place of
    // the readings taken while it ran.
    if (snapshot->replayedPoints) {
        // Copied, because the snapshot is shared and const; the chart keeps pointing at the same
        // vector.
        points_ = *snapshot->replayedPoints;
        chart_->setSteps(true);
    }
}

// isHidden() tells whether the label itself was hidden; isVisible() would also be false whenever
// the tab or the window is not shown.
bool CurveView::hintShown() const { return !hint_->isHidden(); }

void CurveView::refresh() {
    // Worked out again at each refresh, so the hint goes away by itself if the rate climbs again
    // or the run ends.
    hint_->setVisible(running_ && formes::RunLooksStuck(points_, shapesTakePart_));
    if (points_.empty()) {
        status_->setText(QStringLiteral(
            "Lancez un « apprentissage auto » avec cette fenêtre ouverte : la courbe montre le "
            "taux de reconnaissance et les apprentissages au fil des reconnaissances."));
    } else {
        // The last point stands for the run's present state; after a replay it is the replay's
        // last point.
        const formes::RunPoint& last = points_.back();
        status_->setText(
            QStringLiteral("%1 : %2 reconnaissances, %3 apprentissages ; classes %4, formes %5.")
                .arg(running_ ? QStringLiteral("En cours") : QStringLiteral("Course terminée"),
                     Count(double(last.recognitions)), Count(double(last.learnings)),
                     RateText(last.classes), RateText(last.shapes)) +
            (chart_->steps() ? QStringLiteral(" Relue pas à pas : un point par apprentissage.")
                             : QString()));
    }
    chart_->update();
}

QImage CurveView::picture() const { return WidgetPicture(*chart_); }

// One row per point as drawn, so a replayed run gives a row per learning step. Rates are written
// as fractions, 0.936 where the status line shows 93.6 %, and a rate with nothing to count leaves
// its cell empty.
QList<QStringList> CurveView::table() const {
    QList<QStringList> rows{{"reconnaissances", "apprentissages", "taux_classes", "taux_formes"}};
    for (const formes::RunPoint& p : points_) {
        const auto rate = [](const formes::RecognitionRate& r) {
            const std::optional<double> value = r.Rate();
            return value ? ShortestText(*value) : QString();
        };
        rows.append({QString::number(p.recognitions), QString::number(p.learnings), rate(p.classes),
                     rate(p.shapes)});
    }
    return rows;
}

RunChart::RunChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(220);
}

namespace {

// Where the two charts lie and what their axes run to.
struct ChartLayout {
    QRect rates;      // the upper chart, in percent
    QRect learnings;  // the lower one, in learning steps
    // The maxima start at 1, so that an empty or all-zero run still has axes and nothing divides
    // by zero.
    double maxX = 1;  // the recognitions' axis, shared
    double stepX = 1;
    double maxLearnings = 1;
    double stepLearnings = 1;
    bool anyShapes = false;

    // Both plots have the same left edge and width, so one count falls at the same x in each. With
    // maxX 1200 and a width of 600, count 300 lies 150 pixels from the left.
    double xAt(const QRect& plot, double x) const { return plot.left() + x / maxX * plot.width(); }
};

// Finds the largest values first, then rounds each axis up to a whole number of steps, then shares
// out the room; the left margin depends on the rounded maximum.
ChartLayout LayOut(const std::vector<formes::RunPoint>& points, const QFontMetrics& metrics,
                   QSize size) {
    ChartLayout layout;
    for (const formes::RunPoint& p : points) {
        layout.maxX = std::max(layout.maxX, double(p.recognitions));
        layout.maxLearnings = std::max(layout.maxLearnings, double(p.learnings));
        layout.anyShapes = layout.anyShapes || p.shapes.entries > 0;
    }
    layout.stepX = CountAxisStep(layout.maxX, 6);
    // With 1100 recognitions and a step of 200, 5.5 steps become 6 and the axis ends at 1200, on a
    // grid line.
    layout.maxX = std::ceil(layout.maxX / layout.stepX) * layout.stepX;
    layout.stepLearnings = CountAxisStep(layout.maxLearnings, 3);
    layout.maxLearnings =
        std::ceil(layout.maxLearnings / layout.stepLearnings) * layout.stepLearnings;

    // The last value is centred on the axis's right end, so half its width needs room beyond the
    // plot.
    const int right = metrics.horizontalAdvance(QStringLiteral("0 000 000")) / 2 + 4;
    const int top = metrics.height() + 10;
    const int bottom = 2 * metrics.height() + 12;
    const int gap = metrics.height() + 18;
    // The upper chart takes three fifths of the height left by the margins. For a height of 400
    // and a 16-pixel font, 296 remain: the upper plot gets 177 and the lower one 120. The least
    // sizes keep both plots drawable in a tiny widget, even if they then pass its edge.
    const int plotHeight = std::max(40, (size.height() - top - bottom - gap) * 3 / 5);
    // Wide enough for the longer of the two charts' labels, so that their plots line up.
    const int left = std::max(metrics.horizontalAdvance(QStringLiteral("100 %")),
                              metrics.horizontalAdvance(Count(layout.maxLearnings))) +
                     14;
    layout.rates = QRect(left, top, std::max(40, size.width() - left - right), plotHeight);
    layout.learnings = QRect(left, layout.rates.bottom() + gap, layout.rates.width(),
                             std::max(30, size.height() - layout.rates.bottom() - gap - bottom));
    return layout;
}

const QColor kAxisColour(110, 110, 110);
const QColor kGridColour(228, 228, 228);

// One chart's grid, its values up the left side, its frame and its title.
void DrawFrame(QPainter& painter, const ChartLayout& layout, const QRect& plot, double maxY,
               double stepY, const QString& title, bool percent, const QWidget& widget) {
    const QFontMetrics metrics = widget.fontMetrics();
    // The half step of slack keeps the top line whatever rounding the additions gather: for 100 by
    // 25, the loop draws 100 and stops at 125, past 112.5.
    for (double y = 0; y <= maxY + stepY / 2; y += stepY) {
        const double py = plot.bottom() - y / maxY * plot.height();
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        painter.setPen(kAxisColour);
        painter.drawText(QRectF(0, py - metrics.height() / 2.0, plot.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         percent ? QStringLiteral("%1 %").arg(int(y)) : Count(y));
    }
    for (double x = 0; x <= layout.maxX + layout.stepX / 2; x += layout.stepX) {
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(layout.xAt(plot, x), plot.top()),
                         QPointF(layout.xAt(plot, x), plot.bottom()));
    }
    painter.setPen(kAxisColour);
    painter.drawRect(plot);
    painter.setPen(widget.palette().color(QPalette::WindowText));
    QFont bold = widget.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(
        QRect(plot.left(), plot.top() - metrics.height() - 4, plot.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignBottom, title);
    // The painter is shared with the later drawing, which expects the plain font.
    painter.setFont(widget.font());
}

// The recognitions' values and name, under the lower chart.
void DrawRecognitionsAxis(QPainter& painter, const ChartLayout& layout,
                          const QFontMetrics& metrics) {
    const QRect& plot = layout.learnings;
    painter.setPen(kAxisColour);
    // The same walk as the vertical grid lines in DrawFrame, so each value stands under its line.
    for (double x = 0; x <= layout.maxX + layout.stepX / 2; x += layout.stepX) {
        const double px = layout.xAt(plot, x);
        painter.drawText(QRectF(px - 50, plot.bottom() + 3, 100, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, Count(x));
    }
    painter.drawText(
        QRect(plot.left(), plot.bottom() + metrics.height() + 5, plot.width(), metrics.height()),
        Qt::AlignHCenter, QStringLiteral("reconnaissances"));
}

using SeriesValue = std::function<std::optional<double>(const formes::RunPoint&)>;

// One series through the points that have a value. Readings taken now and then are
// joined by straight lines; the points of every learning step by steps, the value
// holding until the next learning step changes it.
void DrawSeries(QPainter& painter, const ChartLayout& layout, const QRect& plot, double maxY,
                const QColor& colour, const std::vector<formes::RunPoint>& points, bool steps,
                const SeriesValue& value) {
    QPainterPath path;
    bool started = false;
    for (const formes::RunPoint& p : points) {
        const std::optional<double> y = value(p);
        // A point without a value is skipped, and the line joins its neighbours across it.
        if (!y) continue;
        const QPointF at(layout.xAt(plot, double(p.recognitions)),
                         plot.bottom() - *y / maxY * plot.height());
        if (!started) {
            path.moveTo(at);
            started = true;
            continue;
        }
        // Goes across at the old value first, then up or down: from 2 learnings at 10 to 3 at 15,
        // the line stays at 2 until 15 and rises there.
        if (steps) path.lineTo(at.x(), path.currentPosition().y());
        path.lineTo(at);
    }
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // A path with a single position draws no line, so a run's first reading is shown as a dot.
    if (points.size() == 1 && started) {
        painter.setBrush(colour);
        painter.drawEllipse(path.currentPosition(), 3, 3);
    }
}

// Nothing to count gives no value rather than 0, which would draw a curve along the bottom.
std::optional<double> Percent(const formes::RecognitionRate& rate) {
    const std::optional<double> r = rate.Rate();
    if (!r) return std::nullopt;
    return *r * 100;
}

// The series' names and colours, at the top right of the upper chart.
void DrawLegend(QPainter& painter, const ChartLayout& layout, const QWidget& widget) {
    const QFontMetrics metrics = widget.fontMetrics();
    QStringList labels{QStringLiteral("classes")};
    QList<QColor> colours{kClassesColour};
    if (layout.anyShapes) {
        labels << QStringLiteral("formes");
        colours << kShapesColour;
    }
    // Laid out from right to left, last label first, so the names end at the chart's right edge
    // whatever their widths.
    int x = layout.rates.right() - 8;
    for (int i = int(labels.size()) - 1; i >= 0; --i) {
        const int w = metrics.horizontalAdvance(labels[i]);
        x -= w;
        painter.setPen(widget.palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, layout.rates.top() - metrics.height() - 4, w, metrics.height()),
                         Qt::AlignBottom, labels[i]);
        painter.setPen(QPen(colours[i], 3));
        const int y = layout.rates.top() - 4 - metrics.height() / 2;
        painter.drawLine(x - 22, y, x - 6, y);
        // Passes the 22 pixels of the colour line and leaves 12 before the next name.
        x -= 34;
    }
}

}  // namespace

// Grids come first so that the curves lie over them. Without points, the axes are still drawn,
// from 0 to 1 for the counts.
void RunChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const std::vector<formes::RunPoint> none;
    const std::vector<formes::RunPoint>& points = points_ ? *points_ : none;
    const ChartLayout layout = LayOut(points, fontMetrics(), size());

    // The rates' axis is fixed at 0 to 100, so heights compare from run to run; only the
    // learnings' axis follows the data.
    DrawFrame(painter, layout, layout.rates, 100, 25, QStringLiteral("Taux de reconnaissance"),
              true, *this);
    DrawFrame(painter, layout, layout.learnings, layout.maxLearnings, layout.stepLearnings,
              QStringLiteral("Apprentissages"), false, *this);
    DrawRecognitionsAxis(painter, layout, fontMetrics());

    DrawSeries(painter, layout, layout.rates, 100, kClassesColour, points, steps_,
               [](const formes::RunPoint& p) { return Percent(p.classes); });
    // Left out when no point counts any shape, as in the legend.
    if (layout.anyShapes)
        DrawSeries(painter, layout, layout.rates, 100, kShapesColour, points, steps_,
                   [](const formes::RunPoint& p) { return Percent(p.shapes); });
    DrawSeries(
        painter, layout, layout.learnings, layout.maxLearnings, kLearningsColour, points, steps_,
        [](const formes::RunPoint& p) { return std::optional<double>(double(p.learnings)); });
    DrawLegend(painter, layout, *this);
}
