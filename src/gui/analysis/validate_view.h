#pragma once
// "Valider": held-out evaluation on a copy of the model, as "Répéter" runs on one.
// The shape list's rounds (one shape of each class) go to K folds, or the last
// share of them is held out; each fold's network learns on the other rounds with the
// main window's options of "apprentissage auto", all from the weights of one seed,
// and is scored on the shapes it never saw, beside the nearest-prototype baseline.
// The folds run side by side on the cores. The main window's network is untouched
// until the user keeps a fold's network, as one change of the history.

#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "ann_model.h"
#include "background_thread.h"
#include "folds.h"
#include "view_exports.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class Workbench;

class ValidateView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    explicit ValidateView(Workbench& bench, QWidget* parent = nullptr);
    ~ValidateView() override;  // cancels and waits for the folds under way

    QRadioButton* foldsChoice() const { return byFolds_; }
    QRadioButton* shareChoice() const { return byShare_; }
    QSpinBox* foldsBox() const { return folds_; }
    QSpinBox* shareBox() const { return share_; }
    QSpinBox* seedBox() const { return seed_; }
    QSpinBox* stepCapBox() const { return stepCap_; }
    QPushButton* validateButton() const { return validate_; }
    QPushButton* keepButton() const { return keep_; }
    QTableWidget* foldsTable() const { return table_; }
    QTableWidget* confusionTable() const { return confusion_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* summary() const { return summary_; }
    bool busy() const { return worker_->busy(); }

    QImage picture() const override;
    QList<QStringList> table() const override;

  private:
    void validateClicked();
    void keepClicked();
    void finished(std::shared_ptr<formes::CrossValidation> result, std::exception_ptr error);
    void showResult(const formes::CrossValidation& result);
    void updateActions();

    Workbench& bench_;
    QRadioButton* byFolds_ = nullptr;
    QRadioButton* byShare_ = nullptr;
    QSpinBox* folds_ = nullptr;
    QSpinBox* share_ = nullptr;  // percent
    QSpinBox* seed_ = nullptr;
    QSpinBox* stepCap_ = nullptr;
    QPushButton* validate_ = nullptr;
    QPushButton* keep_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* confusion_ = nullptr;
    QLabel* summary_ = nullptr;

    // What the folds ran on: the copy taken at their start, and their result.
    formes::AnnModel copy_;
    QStringList classNames_;
    std::optional<formes::CrossValidation> shown_;

    BackgroundThread* worker_;
    std::atomic<bool> cancel_{false};
};
