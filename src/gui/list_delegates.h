#pragma once
// Row painting of the lists: a fixed row height for the class and shape lists, and
// the results list's rows, each drawn as its text at 3 pixels from the left on an
// opaque background in the row's colour.

#include <QStyledItemDelegate>

// Row height of the results list from its font's height setting h (a negative h
// is a character height): h when h is above 0, else 2 - h.
int ResultsRowHeight(int fontHeightSetting);

class FixedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    FixedRowDelegate(int rowHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    int rowHeight_;
};

// The results list's rows. The text colour is the item's foreground (red for the
// winner, navy for the runner-up, set when the list is filled), else the palette's
// window text; the background is the selection colour for the selected row and the
// list's colour otherwise, behind the text only.
class ResultRowDelegate : public FixedRowDelegate {
    Q_OBJECT
  public:
    using FixedRowDelegate::FixedRowDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
