// Which controls are available: every enabled state of the main window is set
// here, from the model and the window's own state.

#include "main_window.h"
#include "ui_main_window.h"

void TF::updateActions() {
    const bool hasClasses = model_.ClassCount > 0;
    // During an automatic run the lists must keep describing the run's entries.
    ui->btnAddL->setEnabled(!running_);
    ui->btnAddT->setEnabled(!running_);
    ui->btnZapL->setEnabled(!running_ && hasClasses);
    ui->btnZapT->setEnabled(!running_ && model_.ShapeCount > 0);

    for (QWidget* control :
         {static_cast<QWidget*>(ui->btnInitialize), static_cast<QWidget*>(ui->btnLoadANN),
          static_cast<QWidget*>(ui->btnSaveANN), static_cast<QWidget*>(ui->plAA)})
        control->setEnabled(hasClasses);

    ui->btnLearn->setEnabled(recognitionCurrent_);
    ui->cmbLearn->setEnabled(recognitionCurrent_);
    ui->cbIncludeF->setEnabled(shapesFormGroups_);
    ui->edAAarretE2->setEnabled(ui->rbAAarretE2->isChecked());
}

void TF::checkShapeGroups() { shapesFormGroups_ = formes::ShapesFormWholeGroups(model_); }

bool TF::includeShapes() const {
    return ui->cbIncludeF->isChecked() && shapesFormGroups_ && model_.ShapeCount > 0;
}

void TF::endRecognition() {
    clearResults();
    recognitionCurrent_ = false;
}
