/*
 * Presents the model's history as a flat, read-only Qt table, one row per point, with the current
 * point marked and in bold. Cells are read from the workbench's history at each request, so
 * nothing is copied here except the row count. That count moves only in reload, which has to
 * follow any change in the number of points; refreshCurrent is the lighter path for when just the
 * current row's contents changed.
 */
#include "history_table.h"

#include <QDateTime>
#include <QFont>

#include "workbench.h"

namespace {

QString Figure(const formes::EvaluationTexts& figures, int column) {
    switch (column) {
        case HistoryTable::Winning:
            return QString::fromStdString(figures.winningMean);
        case HistoryTable::Gap:
            return QString::fromStdString(figures.gapMean);
        case HistoryTable::RunnerUpGap:
            return QString::fromStdString(figures.runnerUpGapMean);
        case HistoryTable::RunnerUpGapMin:
            return QString::fromStdString(figures.runnerUpGapMin);
        default:
            return {};
    }
}

// Reads the clock's count as milliseconds since the Unix epoch, then shows it in local time,
// without the date.
QString TimeText(formes::HistoryClock::time_point time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count()).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

HistoryTable::HistoryTable(const Workbench& bench, QObject* parent)
    : QAbstractTableModel(parent), bench_(bench), rows_(int(bench.history().size())) {}

// A valid parent is a cell, and cells have no children, hence 0.
int HistoryTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int HistoryTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryTable::data(const QModelIndex& index, int role) const {
    const formes::History& history = bench_.history();
    // Tested against the live history, not rows_, since the history may have shrunk since the last
    // reload.
    if (!index.isValid() || std::size_t(index.row()) >= history.size()) return {};
    const std::size_t row = std::size_t(index.row());
    const bool current = row == history.current();
    if (role == Qt::FontRole && current) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Relies on the enum's order: the figures' columns start at Winning.
    if (role == Qt::TextAlignmentRole && index.column() >= Winning)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // What changed, whole, where its column is too narrow for it.
    if (role == Qt::ToolTipRole && index.column() == What) return data(index, Qt::DisplayRole);
    if (role != Qt::DisplayRole) return {};

    const formes::HistoryPoint& point = history.point(row);
    switch (index.column()) {
        case Mark:
            return current ? QStringLiteral("\u25B6") : QString();
        case What:
            if (!point.label.empty()) return QString::fromStdString(point.label);
            return QStringLiteral("départ");
        case When:
            return TimeText(point.time);
        default:
            // The current point's state is the main window itself.
            return Figure(current ? bench_.shownState().figures : point.state->figures,
                          index.column());
    }
}

QVariant HistoryTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case What:
            return QStringLiteral("quoi");
        case When:
            return QStringLiteral("quand");
        case Winning:
            return QStringLiteral("trouvé moy.");
        case Gap:
            return QStringLiteral("ecart moy.");
        case RunnerUpGap:
            return QStringLiteral("ecart 2° moy.");
        case RunnerUpGapMin:
            return QStringLiteral("ecart 2° min.");
        default:
            return QString();
    }
}

// rows_ changes between the two reset calls, so views never see a count they were not told of.
void HistoryTable::reload() {
    beginResetModel();
    rows_ = int(bench_.history().size());
    endResetModel();
}

void HistoryTable::refreshCurrent() {
    const int row = int(bench_.history().current());
    // A current point added since the last reload has no row yet: with rows_ at 3 and current at
    // 3, nothing is emitted.
    if (row < rows_) emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
