#include "drawing_outputs.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

const QColor kWinnerColour(255, 0, 0);
const QColor kRunnerUpColour(0, 0, 128);
const QColor kOtherColour(110, 110, 110);
const QColor kTrackColour(225, 225, 225);

constexpr int kNameColumnHint = 140;  // the room asked for the names, not a bound
constexpr int kNameColumnMin = 40;
constexpr int kBarMinimum = 80;  // what long names leave the bars where there is room
constexpr int kBarLeast = 24;    // when the room is short
constexpr int kGap = 6;

}  // namespace

OutputBars::OutputBars(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OutputBars::setOutputs(const QStringList& names, const std::vector<float>& outputs, int winner,
                            int runnerUp, const std::vector<std::int32_t>& tied) {
    names_ = names;
    outputs_ = outputs;
    tied_ = tied;
    // Outputs that tie for the first place claim no winner, nor a second.
    winner_ = tied.empty() ? winner : -1;
    runnerUp_ = tied.empty() ? runnerUp : -1;
    note_.clear();
    changed();
}

void OutputBars::setNote(const QString& note) {
    names_.clear();
    outputs_.clear();
    winner_ = runnerUp_ = -1;
    tied_.clear();
    note_ = note;
    changed();
}

QString OutputBars::mark(int row) const {
    if (row == winner_) return QStringLiteral("gagnant");
    if (row == runnerUp_) return QStringLiteral("second");
    if (tied(row)) return QStringLiteral("ex aequo");
    return {};
}

bool OutputBars::tied(int row) const {
    return std::find(tied_.begin(), tied_.end(), row) != tied_.end();
}

QString OutputBars::valueText(int row) const {
    if (row < 0 || row >= int(outputs_.size())) return {};
    QString text = QLocale().toString(double(outputs_[std::size_t(row)]) * 100.0, 'f', 1) +
                   QStringLiteral(" %");
    const QString words = mark(row);
    if (!words.isEmpty()) text += QStringLiteral("  ") + words;
    return text;
}

void OutputBars::changed() {
    updateGeometry();
    update();
}

int OutputBars::rowHeight() const { return fontMetrics().height() + 6; }

QSize OutputBars::sizeHint() const {
    const int rows = std::max<int>(1, int(outputs_.size()));
    return {kNameColumnHint + kBarMinimum + 160, rows * rowHeight()};
}

// The columns at the widget's width: the names give way first, then the bars, so that
// the output and its mark are always written whole.
QFont OutputBars::boldFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

int OutputBars::valueWidth() const {
    const QFontMetrics metrics(boldFont());
    return std::max(metrics.horizontalAdvance(QStringLiteral("100,0 %  gagnant")),
                    metrics.horizontalAdvance(QStringLiteral("100,0 %  ex aequo"))) +
           2;
}

OutputBars::Columns OutputBars::columns() const {
    // Measured in bold, the widest of the two faces the rows use.
    const QFontMetrics metrics(boldFont());
    int nameWidth = 0;
    for (const QString& name : names_)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(name));
    const int valueWidth = this->valueWidth();
    const int room = width() - 2 * kGap - valueWidth;
    // As wide as the widest name, as long as the bars keep a third of the room: a
    // name says which class, a bar only how much.
    const int bars = std::max(kBarLeast, std::min(kBarMinimum, room / 3));
    nameWidth = std::clamp(nameWidth, 0, std::max(kNameColumnMin, room - bars));
    const int barLeft = nameWidth + kGap;
    const int barWidth = std::max(kBarLeast, room - nameWidth);
    return {nameWidth, barLeft, barWidth, barLeft + barWidth + kGap, valueWidth};
}

QString OutputBars::shownName(int row) const {
    const QString name = names_.value(row);
    // Shortened in its middle, where names of one family differ least.
    return QFontMetrics(boldFont()).elidedText(name, Qt::ElideMiddle, columns().nameWidth);
}

bool OutputBars::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // The row's whole name, which its column may show shortened.
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = help->pos().y() / rowHeight();
    if (row >= 0 && row < names_.size() && !outputs_.empty())
        QToolTip::showText(help->globalPos(), names_[row], this);
    else
        QToolTip::hideText();
    return true;
}

QRect OutputBars::valueRect(int row) const {
    const Columns c = columns();
    return {c.valueLeft, row * rowHeight(), c.valueWidth, rowHeight()};
}

QSize OutputBars::minimumSizeHint() const {
    return {kNameColumnMin + kBarLeast + 2 * kGap + valueWidth(), sizeHint().height()};
}

void OutputBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (outputs_.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, note_);
        return;
    }
    const Columns c = columns();
    const int nameWidth = c.nameWidth;
    const int h = rowHeight();
    for (int row = 0; row < int(outputs_.size()); ++row) {
        const int top = row * h;
        const QColor colour = row == winner_     ? kWinnerColour
                              : row == runnerUp_ ? kRunnerUpColour
                                                 : kOtherColour;
        QFont font = this->font();
        font.setBold(row == winner_ || row == runnerUp_);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(0, top, nameWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                         shownName(row));
        const QRect track(c.barLeft, top + 3, c.barWidth, h - 6);
        painter.fillRect(track, kTrackColour);
        const double share = std::clamp(double(outputs_[std::size_t(row)]), 0.0, 1.0);
        painter.fillRect(
            QRect(track.topLeft(), QSize(int(share * track.width() + 0.5), track.height())),
            colour);
        painter.drawText(QRect(c.valueLeft, top, c.valueWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                         valueText(row));
    }
}
