/*
 * Passes snapshots on to the concrete view and puts off its drawing until it can be seen, and
 * turns numbers, rates and list places into text. An arrival marks the view stale; a visible view
 * redraws at once, a hidden one at its next show event. However many snapshots come while it is
 * hidden, showing it costs one redraw.
 */
#include "analysis_view.h"

#include <QHBoxLayout>
#include <QLocale>
#include <charconv>
#include <cmath>

#include "workbench.h"

AnalysisView::AnalysisView(Workbench& bench, QWidget* parent)
    : QWidget(parent), ExportableView(*this, bench.platform()), bench_(bench) {}

void AnalysisView::setSnapshot(SnapshotPtr snapshot) {
    // Called before the member changes, so snapshot() still gives the previous one inside the
    // hook; the same snapshot set twice is announced once.
    if (snapshot != snapshot_) snapshotArrived(snapshot);
    snapshot_ = std::move(snapshot);
    stale_ = true;
    if (isVisible()) {
        stale_ = false;
        refresh();
    }
}

void AnalysisView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        stale_ = false;
        refresh();
    }
}

QHBoxLayout* AnalysisView::makeButtonRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    addExportButtons(row);
    return row;
}

namespace {

template <class Number>
QString Shortest(Number value) {
    // Infinities and NaN become an empty cell.
    if (!std::isfinite(value)) return QString();
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that reads back exactly.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

}  // namespace

QString ShortestText(double value) { return Shortest(value); }
QString ShortestText(float value) { return Shortest(value); }

QString LocaleNumber(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

QString RateText(const formes::RecognitionRate& rate) {
    const std::optional<double> r = rate.Rate();
    return r ? LocaleNumber(*r * 100, 1) + QStringLiteral("\u00a0%") : QStringLiteral("–");
}

QString EntryPlaceText(formes::ListKind list, int index) {
    return QStringLiteral("%1 n° %2")
        .arg(list == formes::ListKind::Classes ? QStringLiteral("classe") : QStringLiteral("forme"))
        .arg(qint64(index) + 1);
}
