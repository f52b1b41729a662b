/*
 * Places items in rows that wrap, with one routine, arrange, that both measures and places them,
 * so that the height answered for a width is the one the rows then take. heightForWidth runs it
 * without moving anything and setGeometry runs it on the real rectangle. The list owns its items:
 * those still in it when the layout goes are deleted with it.
 */
#include "flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(int horizontalGap, int verticalGap)
    : horizontalGap_(horizontalGap), verticalGap_(verticalGap) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null on an empty list, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange({0, 0, width, 0}, false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? horizontalGap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect room = rect.marginsRemoved(contentsMargins());
    int x = room.x();
    int y = room.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A hint of 260 in a room of 200 is cut to 200, but an item whose minimum is 220 keeps 220
        // and passes the edge.
        const int width =
            std::max(std::min(hint.width(), room.width()), item->minimumSize().width());
        // A new row when this item would pass the right edge of a row that has one already.
        if (x > room.x() && x + width > room.x() + room.width()) {
            x = room.x();
            y += rowHeight + verticalGap_;
            rowHeight = 0;
        }
        if (place) item->setGeometry({QPoint(x, y), QSize(width, hint.height())});
        x += width + horizontalGap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The top margin is already in y, so only the bottom one is added.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}
