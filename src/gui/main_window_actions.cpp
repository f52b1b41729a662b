// Which controls are available: every enabled state of the main window is set
// here, from the model and the window's own state.

#include "main_window.h"
#include "ui_main_window.h"

void TF::updateActions() {
    const bool hasClasses = model_.ClassCount > 0;
    const bool running = bench_.autoLearningRunning();
    // During an automatic run the lists must keep describing the run's entries.
    ui->btnAddL->setEnabled(!running);
    ui->btnAddT->setEnabled(!running);
    ui->btnZapL->setEnabled(!running && hasClasses);
    ui->btnZapT->setEnabled(!running && model_.ShapeCount > 0);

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

void TF::endRecognition() {
    clearResults();
    recognitionCurrent_ = false;
}
