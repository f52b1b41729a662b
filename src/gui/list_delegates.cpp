/*
 * Fixes the row height of lists and draws result rows by hand, so that a disabled list keeps its
 * active colours. A row's text and its optional own colour come from the model's display and
 * foreground roles.
 */
#include "list_delegates.h"

#include <QPainter>

// A positive setting is the row height itself; a negative one is a character height, to which 2
// pixels are added: 13 gives 13, and -11 gives 2 + 11 = 13.
int ResultsRowHeight(int fontHeightSetting) {
    return fontHeightSetting > 0 ? fontHeightSetting : 2 - fontHeightSetting;
}

FixedRowDelegate::FixedRowDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
}

void ResultRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The list is disabled for display only: take the active colours, as a list
    // that merely ignores the user would show them.
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor background =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QColor text = foreground.isValid()
                            ? foreground.value<QColor>()
                            : palette.color(QPalette::Active, QPalette::WindowText);
    const QString row = index.data(Qt::DisplayRole).toString();

    painter->save();
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    // The background covers only the text's own width, from 3 pixels inside the row, so a
    // selection does not fill the line.
    const QRect textRect(option.rect.left() + 3, option.rect.top(), metrics.horizontalAdvance(row),
                         metrics.height());
    // Keeps a text longer or taller than the row from spilling over its neighbours.
    painter->setClipRect(option.rect);
    painter->fillRect(textRect, background);
    painter->setPen(text);
    painter->drawText(textRect.left(), textRect.top() + metrics.ascent(), row);
    painter->restore();
}
