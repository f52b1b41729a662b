#pragma once
// The preview's image control: keeps a drawing surface and shows it one to one
// from its top-left corner; what lies outside the surface stays transparent, so the
// frame behind it shows through.

#include <QImage>
#include <QWidget>

class ShapeImage : public QWidget {
    Q_OBJECT
  public:
    explicit ShapeImage(QWidget* parent = nullptr);

    // Replaces the retained surface; the control repaints from it.
    void setSurface(QImage surface);
    const QImage& surface() const { return surface_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage surface_;
};
