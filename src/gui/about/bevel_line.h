#pragma once
// A separating line drawn along the top edge of its rectangle, sunk into the
// background like an etched groove. It takes no mouse input, so the controls laid
// over it stay clickable.

#include <QWidget>

class BevelLine : public QWidget {
    Q_OBJECT
  public:
    explicit BevelLine(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
