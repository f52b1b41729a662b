// Selecting an entry, the results list, manual learning, the evaluation figures
// and re-drawing the weights.

#include "evaluation.h"
#include "main_window.h"
#include "numbers.h"
#include "recognition.h"
#include "ui_main_window.h"

void TF::lsbClick(formes::ListKind list) {
    using formes::ListKind;
    const int entry = selectedRow(listWidget(list));
    if (entry < 0 || entry >= model_.Count(list)) return;

    bench_.noteSelectedRow(list, entry);
    ShowShape(list, entry);
    int winner = 0;
    if (list == ListKind::Classes) {
        winner = formes::Recognize(model_, ListKind::Classes, entry, pool_);
        selectClassSilently(entry);
        bench_.noteListClicked(ListKind::Classes);
    } else {
        // Shapes can come before any class: there is then nothing to recognise.
        if (model_.ClassCount > 0) {
            winner = formes::Recognize(model_, ListKind::Shapes, entry, pool_);
            selectSilently(ui->lsbLearn, winner);
            selectClassSilently(formes::ExpectedClass(entry, model_.ClassCount));
        }
        bench_.noteListClicked(ListKind::Shapes);
    }
    recognitionCurrent_ = true;
    updateActions();
    FillResults(winner);
    bench_.entryRecognised(list, entry);
}

void TF::FillResults(int winner) {
    const std::string separator = decimalSeparator();
    const int runnerUp = formes::SafeRunnerUp(model_);
    QListWidget* results = ui->lsbResults;
    const QSignalBlocker blocker(results);
    results->clear();
    for (int i = 0; i < model_.ClassCount; ++i) {
        auto* row = new QListWidgetItem(
            QString::fromStdString(formes::FormatResultRow(model_.Output(i), separator)));
        // The colours of the recognition that filled the list.
        if (i == model_.Winner)
            row->setForeground(QColor(255, 0, 0));
        else if (i == runnerUp)
            row->setForeground(QColor(0, 0, 128));
        results->addItem(row);
    }
    if (winner >= 0 && winner < results->count()) results->setCurrentRow(winner);
    // The class list's top row as it stands after a selection made just before by
    // the program; a scroll still to come is followed too (alignResults).
    ui->lsbLearn->doItemsLayout();
    results->doItemsLayout();
    alignResults();
}

void TF::btnLearnClick() {
    using formes::ListKind;
    const int chosen = ui->cmbLearn->currentIndex();
    if (chosen < 0 || chosen >= model_.ClassCount) return;
    const Workbench::ChangeRecord record(bench_, [&] { return learnLabel(chosen); });
    int shown = 0;
    if (bench_.lastListClicked() == 0) {
        const int k = selectedRow(ui->lsbLearn);
        if (k < 0 || k >= model_.ClassCount) return;
        const formes::Continuity continuity = readContinuity();
        // The step learns from the latest recognition: make it that of the image
        // learned (the chosen class's own image), whatever was recognised before.
        formes::Recognize(model_, ListKind::Classes, chosen, pool_);
        formes::LearnStep(model_, ListKind::Classes, chosen, chosen, continuity, pool_);
        Evaluate();
        shown = formes::Recognize(model_, ListKind::Classes, k, pool_);
    } else if (bench_.lastListClicked() == 1) {
        const int s = selectedRow(ui->lsbTest);
        if (s < 0 || s >= model_.ShapeCount) return;
        const formes::Continuity continuity = readContinuity();
        formes::Recognize(model_, ListKind::Shapes, s, pool_);
        formes::LearnStep(model_, ListKind::Shapes, s, chosen, continuity, pool_);
        Evaluate();
        shown = formes::Recognize(model_, ListKind::Shapes, s, pool_);
        selectSilently(ui->lsbLearn, chosen);
    } else {
        return;
    }
    FillResults(shown);
    bench_.changed();
}

void TF::Evaluate() { bench_.evaluate(); }

void TF::showFigures() {
    const formes::EvaluationTexts& texts = bench_.figures();
    ui->edResEval1->setText(QString::fromStdString(texts.gapMean));
    ui->edResEval2->setText(QString::fromStdString(texts.runnerUpGapMean));
    ui->edResEval3->setText(QString::fromStdString(texts.winningMean));
    ui->edResEval4->setText(QString::fromStdString(texts.runnerUpGapMin));
}

void TF::btnInitializeClick() {
    const Workbench::ChangeRecord record(bench_,
                                         [] { return QStringLiteral("reinitialiser ANN"); });
    clearResults();
    formes::InitializeWeights(model_, bench_.random(), readInitInterval());
    bench_.changed();
}
