#include "confusion_matrix.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "analysis_colours.h"

namespace {

constexpr int kLargestCell = 44;
constexpr int kSmallestCell = 6;
constexpr int kMargin = 4;
constexpr int kLongestName = 112;  // the room of a name, beyond which it is cut

}  // namespace

ConfusionMatrixWidget::ConfusionMatrixWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ConfusionMatrixWidget::setMatrix(const formes::ConfusionMatrix& counts,
                                      const QStringList& names) {
    const bool resized = counts.size() != counts_.size();
    counts_ = counts;
    const bool renamed = names != names_;
    names_ = names;
    if (resized || renamed) measureNames();
    if (resized) chosenExpected_ = chosenWinner_ = -1;
    // The headers follow the widest name.
    if (resized || renamed) updateGeometry();
    update();
}

void ConfusionMatrixWidget::setChosen(int expected, int winner) {
    chosenExpected_ = expected;
    chosenWinner_ = winner;
    update();
}

QString ConfusionMatrixWidget::name(int k) const {
    return k < names_.size() ? names_[k] : QString::number(k);
}

void ConfusionMatrixWidget::measureNames() {
    widestName_ = 0;
    for (int k = 0; k < int(counts_.size()); ++k)
        widestName_ = std::max(widestName_, fontMetrics().horizontalAdvance(name(k)));
    // The expected class's axis title stands vertically at the far left.
    // Two pixels more than the widest name: fractional advances must not elide it.
    headerWidth_ = fontMetrics().height() + kMargin + namesBreadth() + kMargin;
}

void ConfusionMatrixWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureNames();
        updateGeometry();
    }
}

int ConfusionMatrixWidget::namesBreadth() const { return std::min(widestName_ + 2, kLongestName); }

bool ConfusionMatrixWidget::namesStandUp() const { return widestName_ + 6 > kLargestCell; }

int ConfusionMatrixWidget::headerHeight() const {
    // The winner's axis title, then the names: across, or standing up, as tall as the
    // widest (within the same bound as the rows' names).
    const int names = namesStandUp() ? namesBreadth() + kMargin / 2 : fontMetrics().height();
    return fontMetrics().height() + names + 2 * kMargin;
}

int ConfusionMatrixWidget::bottomMargin() const {
    // The last row's name is centred on its row: half a line of it hangs below the
    // smallest cells.
    return std::max(kMargin, fontMetrics().height() / 2 + 1);
}

int ConfusionMatrixWidget::cell() const {
    const int n = std::max<int>(int(counts_.size()), 1);
    const int room =
        std::min(width() - headerWidth() - kMargin, height() - headerHeight() - bottomMargin());
    return std::clamp(room / n, kSmallestCell, kLargestCell);
}

QRect ConfusionMatrixWidget::cellRect(int expected, int winner) const {
    const int c = cell();
    return {headerWidth() + winner * c, headerHeight() + expected * c, c, c};
}

QSize ConfusionMatrixWidget::sizeHint() const {
    const int n = std::max<int>(int(counts_.size()), 1);
    const int c = std::clamp(360 / n, kSmallestCell, kLargestCell);
    return {headerWidth() + n * c + kMargin, headerHeight() + n * c + bottomMargin()};
}

QSize ConfusionMatrixWidget::minimumSizeHint() const {
    const int n = std::max<int>(int(counts_.size()), 1);
    return {headerWidth() + n * kSmallestCell + kMargin,
            headerHeight() + n * kSmallestCell + bottomMargin()};
}

void ConfusionMatrixWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const int n = int(counts_.size());
    if (n == 0) return;
    const int c = cell();
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::Text);
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));

    // Axis titles: the winner across the top, the expected class down the left.
    painter.setPen(text);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // Each centred on its side of the grid, and moved in where a small grid would let
    // it pass the widget's edge.
    const QFontMetrics boldMetrics(bold);
    const QString across = QStringLiteral("classe gagnante");
    const QString down = QStringLiteral("classe attendue");
    const int acrossWidth = boldMetrics.horizontalAdvance(across) + 2;
    const int downWidth = boldMetrics.horizontalAdvance(down) + 2;
    const int acrossLeft =
        std::max(0, std::min(headerWidth() + (n * c - acrossWidth) / 2, width() - acrossWidth));
    painter.drawText(QRect(acrossLeft, kMargin, acrossWidth, metrics.height()), Qt::AlignCenter,
                     across);
    const int downTop =
        std::max(0, std::min(headerHeight() + (n * c - downWidth) / 2, height() - downWidth));
    painter.save();
    painter.translate(kMargin, downTop + downWidth);
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, downWidth, metrics.height()), Qt::AlignCenter, down);
    painter.restore();
    painter.setFont(font());

    // Class names: every one when they fit, else every few.
    const auto every = [c](int needed) { return std::max(1, (needed + c - 1) / c); };
    const int rowStep = every(metrics.height() + 2);
    // Names wider than the widest cell stand up, so that every column keeps its own
    // where the cells are wide enough for a line of text.
    const bool standUp = namesStandUp();
    const int columnWidth = std::min(80, widestName_ + 6);
    const int columnStep = standUp ? rowStep : every(columnWidth);
    const int nameWidth = headerWidth() - metrics.height() - 2 * kMargin;
    const int nameHeight = headerHeight() - metrics.height() - 2 * kMargin - kMargin / 2;
    // A name too long for its room loses its middle: the names of one series of files
    // share their start and differ at their end.
    for (int k = 0; k < n; ++k) {
        // A name is as tall as the font, centred on its row, even where rows are thinner.
        if (k % rowStep == 0)
            painter.drawText(QRect(metrics.height() + kMargin,
                                   cellRect(k, 0).center().y() - metrics.height() / 2, nameWidth,
                                   metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(name(k), Qt::ElideMiddle, nameWidth));
        if (k % columnStep != 0) continue;
        if (standUp) {
            // Read upwards, from just above the grid.
            painter.save();
            painter.translate(cellRect(0, k).center().x(), headerHeight() - kMargin / 2);
            painter.rotate(-90);
            painter.drawText(QRect(0, -metrics.height() / 2, nameHeight, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(name(k), Qt::ElideMiddle, nameHeight));
            painter.restore();
        } else {
            painter.drawText(QRect(cellRect(0, k).center().x() - columnWidth / 2,
                                   headerHeight() - metrics.height() - kMargin / 2, columnWidth,
                                   metrics.height()),
                             Qt::AlignCenter,
                             metrics.elidedText(name(k), Qt::ElideMiddle, columnWidth));
        }
    }

    const std::vector<std::vector<double>> shares = formes::RowShares(counts_);
    for (int e = 0; e < n; ++e) {
        for (int w = 0; w < n; ++w) {
            const std::int64_t count = counts_[std::size_t(e)][std::size_t(w)];
            const double share = shares[std::size_t(e)][std::size_t(w)];
            const formes::Rgb colour = formes::ShareColour(share);
            const QRect r = cellRect(e, w);
            painter.fillRect(r, QColor(colour.r, colour.g, colour.b));
            // The face's digits share one width.
            if (count > 0 && c >= digit * int(QString::number(count).size()) + 2 &&
                c >= metrics.height()) {
                painter.setPen(share > 0.45 ? QColor(Qt::white) : text);
                painter.drawText(r, Qt::AlignCenter, QString::number(count));
            }
        }
    }
    // The grid, the diagonal of right answers, and the chosen cell.
    painter.setPen(QColor(200, 200, 200));
    for (int k = 0; k <= n; ++k) {
        painter.drawLine(headerWidth(), headerHeight() + k * c, headerWidth() + n * c,
                         headerHeight() + k * c);
        painter.drawLine(headerWidth() + k * c, headerHeight(), headerWidth() + k * c,
                         headerHeight() + n * c);
    }
    painter.setPen(QPen(QColor(80, 80, 80), 1));
    painter.drawRect(QRect(headerWidth(), headerHeight(), n * c, n * c));
    if (chosenExpected_ >= 0 && chosenExpected_ < n && chosenWinner_ >= 0 && chosenWinner_ < n) {
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        painter.drawRect(cellRect(chosenExpected_, chosenWinner_).adjusted(1, 1, -1, -1));
    }
}

bool ConfusionMatrixWidget::cellAt(const QPoint& point, int& expected, int& winner) const {
    const int n = int(counts_.size());
    const int c = cell();
    const QPoint p = point - QPoint(headerWidth(), headerHeight());
    if (n == 0 || p.x() < 0 || p.y() < 0 || p.x() >= n * c || p.y() >= n * c) return false;
    expected = p.y() / c;
    winner = p.x() / c;
    return true;
}

QString ConfusionMatrixWidget::cellToolTip(int expected, int winner) const {
    return QStringLiteral("attendue « %1 », gagnante « %2 » : %3 entrée(s)")
        .arg(name(expected), name(winner))
        .arg(counts_[std::size_t(expected)][std::size_t(winner)]);
}

bool ConfusionMatrixWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        int expected = 0;
        int winner = 0;
        if (cellAt(help->pos(), expected, winner)) {
            QToolTip::showText(help->globalPos(), cellToolTip(expected, winner), this,
                               cellRect(expected, winner));
            return true;
        }
    }
    return QWidget::event(event);
}

void ConfusionMatrixWidget::mousePressEvent(QMouseEvent* event) {
    int expected = 0;
    int winner = 0;
    if (!cellAt(event->position().toPoint(), expected, winner)) return;
    setChosen(expected, winner);
    emit cellClicked(expected, winner);
}
