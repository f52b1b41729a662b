#pragma once
// "Dessin": a pad to draw a shape at the shapes' size and see at once what the
// network says of it, then add it to the shapes or to the classes. The outputs
// come from the forward pass, which writes nothing into the model, so the main
// window's latest recognition stays as it was. An added drawing is written as an
// 8-bit grey BMP into a folder the user chooses (asked once, changed on demand)
// and imported through the main window's "ajouter", with its rules and messages.

#include <QWidget>
#include <cstdint>

#include "ann_model.h"
#include "view_exports.h"

class DrawingPad;
class OutputBars;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class Workbench;

class DrawingView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    explicit DrawingView(Workbench& bench, QWidget* parent = nullptr);

    DrawingPad* pad() const { return pad_; }
    OutputBars* bars() const { return bars_; }
    // The folder the drawings go to; empty until the user has chosen one.
    QString folder() const { return folder_; }

    // The drawing itself, grey at the shapes' size (a PNG that "ajouter" reads back),
    // and the outputs for it.
    QImage picture() const override;
    QList<QStringList> table() const override;

    // Follows the model: the pad's size, the outputs, what may be pressed.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeBrushBox();
    QWidget* makePictureBox();
    QWidget* makeOutputsBox();
    QWidget* makeAddBox();
    void showOutputs();
    void updateActions();
    // The entry selected last in the main window, as the selection handler sees it.
    bool selectedEntry(formes::ListKind& list, int& index) const;
    void copySelectedEntry();
    void addDrawing(formes::ListKind list);
    void chooseFolder();
    bool askFolder();

    Workbench& bench_;
    DrawingPad* pad_ = nullptr;
    OutputBars* bars_ = nullptr;
    QSpinBox* inkLevel_ = nullptr;
    QSpinBox* brushSize_ = nullptr;
    QSpinBox* noiseAmplitude_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLabel* writtenLabel_ = nullptr;
    QPushButton* addToShapes_ = nullptr;
    QPushButton* addToClasses_ = nullptr;
    QPushButton* copyEntry_ = nullptr;
    QString folder_;
    std::uint32_t nextNoiseSeed_ = 1;  // each press of "bruit" draws other noise
};
