#pragma once
// A label that reads as a hyperlink (blue, underlined, pointing hand) and reports a
// left click released over it. What the click opens is up to the owner.

#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
