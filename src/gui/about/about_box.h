#pragma once
// The about box: the program's name, the study it belongs to, its author with a mail
// and a web link, and an OK button. Created once, hidden; every showing is modal and
// finds the box where the user last left it.

#include <QDialog>
#include <memory>

class Platform;
class QKeyEvent;

namespace Ui {
class TForm2;
}

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(Platform& platform, QWidget* parent = nullptr);
    ~TForm2() override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private slots:
    void lbMailClick();
    void lbURLClick();
    void sbOKClick();

  private:
    // Closes the box on Escape, Enter and the OK button's access key; other keys do
    // nothing.
    void FormKeyDown(QKeyEvent* event);

    std::unique_ptr<Ui::TForm2> ui;
    Platform& platform_;
};
