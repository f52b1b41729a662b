#pragma once
// Items side by side in rows that wrap at the width they are given, as the words of
// a line of text do: one row where there is room, more in a narrow window. Its least
// width is that of its widest item, however many items it holds, so that a long row
// of figures never widens its window.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
  public:
    // The gaps between two items of a row and between two rows.
    FlowLayout(int horizontalGap, int verticalGap);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Lays the items out in `rect` (or only measures, when `place` is false) and
    // returns the height they take, margins included.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    int horizontalGap_;
    int verticalGap_;
};
