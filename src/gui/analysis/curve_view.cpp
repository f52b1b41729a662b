#include "curve_view.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "workbench.h"

namespace {

const QColor kClassesColour(33, 102, 172);
const QColor kShapesColour(230, 120, 0);
const QColor kLearningsColour(30, 140, 60);

QString Count(double value) { return QLocale().toString(qint64(std::llround(value))); }

}  // namespace

double CountAxisStep(double top, int ticks) {
    if (top <= 0) return 1;
    const double raw = top / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return std::max(1.0, m * power);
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

void CurveView::runStarted(quint64 runNumber) {
    runNumber_ = runNumber;
    points_.clear();
    running_ = true;
    shapesTakePart_ = bench_.shapesIncludedInRuns();
    hint_->hide();
    if (isVisible()) refresh();
}

void CurveView::snapshotArrived(const SnapshotPtr& snapshot) {
    if (!snapshot || snapshot->run == AnalysisSnapshot::Run::None) return;
    // The last reading of a run may come after the next run has begun: the points
    // are of the latest run only.
    if (snapshot->runNumber != runNumber_) return;
    if (!points_.empty() && snapshot->recognitions < points_.back().recognitions) return;
    formes::RunPoint point;
    point.recognitions = snapshot->recognitions;
    point.learnings = snapshot->learnings;
    point.classes = formes::RateOf(snapshot->entries, formes::EntrySet::Classes);
    point.shapes = formes::RateOf(snapshot->entries, formes::EntrySet::Shapes);
    if (!points_.empty() && points_.back().recognitions == point.recognitions)
        points_.back() = point;
    else
        points_.push_back(point);
    if (snapshot->run == AnalysisSnapshot::Run::End) running_ = false;
}

bool CurveView::hintShown() const { return !hint_->isHidden(); }

void CurveView::refresh() {
    hint_->setVisible(running_ && formes::RunLooksStuck(points_, shapesTakePart_));
    if (points_.empty()) {
        status_->setText(QStringLiteral(
            "Lancez un « apprentissage auto » avec cette fenêtre ouverte : la courbe montre le "
            "taux de reconnaissance et les apprentissages au fil des reconnaissances."));
    } else {
        const formes::RunPoint& last = points_.back();
        status_->setText(
            QStringLiteral("%1 : %2 reconnaissances, %3 apprentissages ; classes %4, formes %5.")
                .arg(running_ ? QStringLiteral("En cours") : QStringLiteral("Course terminée"),
                     Count(double(last.recognitions)), Count(double(last.learnings)),
                     RateText(last.classes), RateText(last.shapes)));
    }
    chart_->update();
}

QImage CurveView::picture() const { return WidgetPicture(*chart_); }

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

void RunChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics = fontMetrics();
    const int right = metrics.horizontalAdvance(QStringLiteral("0 000 000")) / 2 + 4;
    const int top = metrics.height() + 10;
    const int bottom = 2 * metrics.height() + 12;
    const int gap = metrics.height() + 18;
    const int plotHeight = std::max(40, (height() - top - bottom - gap) * 3 / 5);

    const std::vector<formes::RunPoint> none;
    const std::vector<formes::RunPoint>& points = points_ ? *points_ : none;
    double maxX = 1;
    double maxLearnings = 1;
    bool anyShapes = false;
    for (const formes::RunPoint& p : points) {
        maxX = std::max(maxX, double(p.recognitions));
        maxLearnings = std::max(maxLearnings, double(p.learnings));
        anyShapes = anyShapes || p.shapes.entries > 0;
    }
    const double stepX = CountAxisStep(maxX, 6);
    maxX = std::ceil(maxX / stepX) * stepX;
    const double stepL = CountAxisStep(maxLearnings, 3);
    maxLearnings = std::ceil(maxLearnings / stepL) * stepL;

    const int left = std::max(metrics.horizontalAdvance(QStringLiteral("100 %")),
                              metrics.horizontalAdvance(Count(maxLearnings))) +
                     14;
    const QRect rates(left, top, std::max(40, width() - left - right), plotHeight);
    const QRect learnings(left, rates.bottom() + gap, rates.width(),
                          std::max(30, height() - rates.bottom() - gap - bottom));
    const QColor axis(110, 110, 110);
    const QColor grid(228, 228, 228);
    const auto xAt = [&](const QRect& r, double x) { return r.left() + x / maxX * r.width(); };

    const auto frame = [&](const QRect& r, double maxY, double stepY, const QString& title,
                           bool percent) {
        for (double y = 0; y <= maxY + stepY / 2; y += stepY) {
            const double py = r.bottom() - y / maxY * r.height();
            painter.setPen(grid);
            painter.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
            painter.setPen(axis);
            painter.drawText(QRectF(0, py - metrics.height() / 2.0, r.left() - 6, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             percent ? QStringLiteral("%1 %").arg(int(y)) : Count(y));
        }
        for (double x = 0; x <= maxX + stepX / 2; x += stepX) {
            painter.setPen(grid);
            painter.drawLine(QPointF(xAt(r, x), r.top()), QPointF(xAt(r, x), r.bottom()));
        }
        painter.setPen(axis);
        painter.drawRect(r);
        painter.setPen(palette().color(QPalette::WindowText));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(
            QRect(r.left(), r.top() - metrics.height() - 4, r.width(), metrics.height()),
            Qt::AlignLeft | Qt::AlignBottom, title);
        painter.setFont(font());
    };
    frame(rates, 100, 25, QStringLiteral("Taux de reconnaissance"), true);
    frame(learnings, maxLearnings, stepL, QStringLiteral("Apprentissages"), false);

    // The recognitions' axis, under the lower chart.
    painter.setPen(axis);
    for (double x = 0; x <= maxX + stepX / 2; x += stepX) {
        const double px = xAt(learnings, x);
        painter.drawText(QRectF(px - 50, learnings.bottom() + 3, 100, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, Count(x));
    }
    painter.drawText(QRect(learnings.left(), learnings.bottom() + metrics.height() + 5,
                           learnings.width(), metrics.height()),
                     Qt::AlignHCenter, QStringLiteral("reconnaissances"));

    const auto line = [&](const QRect& r, double maxY, const QColor& colour, auto value) {
        QPainterPath path;
        bool started = false;
        for (const formes::RunPoint& p : points) {
            const std::optional<double> y = value(p);
            if (!y) continue;
            const QPointF at(xAt(r, double(p.recognitions)), r.bottom() - *y / maxY * r.height());
            if (started)
                path.lineTo(at);
            else
                path.moveTo(at);
            started = true;
        }
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (points.size() == 1 && started) {
            painter.setBrush(colour);
            painter.drawEllipse(path.currentPosition(), 3, 3);
        }
    };
    const auto percent = [](const formes::RecognitionRate& rate) -> std::optional<double> {
        const std::optional<double> r = rate.Rate();
        if (!r) return std::nullopt;
        return *r * 100;
    };
    line(rates, 100, kClassesColour, [&](const formes::RunPoint& p) { return percent(p.classes); });
    if (anyShapes)
        line(rates, 100, kShapesColour,
             [&](const formes::RunPoint& p) { return percent(p.shapes); });
    line(learnings, maxLearnings, kLearningsColour,
         [](const formes::RunPoint& p) { return std::optional<double>(double(p.learnings)); });

    // The legend, at the top right of the upper chart.
    QStringList labels{QStringLiteral("classes")};
    QList<QColor> colours{kClassesColour};
    if (anyShapes) {
        labels << QStringLiteral("formes");
        colours << kShapesColour;
    }
    int x = rates.right() - 8;
    for (int i = int(labels.size()) - 1; i >= 0; --i) {
        const int w = metrics.horizontalAdvance(labels[i]);
        x -= w;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, rates.top() - metrics.height() - 4, w, metrics.height()),
                         Qt::AlignBottom, labels[i]);
        painter.setPen(QPen(colours[i], 3));
        const int y = rates.top() - 4 - metrics.height() / 2;
        painter.drawLine(x - 22, y, x - 6, y);
        x -= 34;
    }
}
