#pragma once
// A long task's progress through QProgressDialog: nothing for the task's first
// moments, then an application-modal box with a bar and "annuler". While it shows,
// each step lets Qt handle the pending events (not at every step: a few times a
// tenth of a second), so that the windows repaint; their input waits for the box.

#include <QElapsedTimer>
#include <QPointer>
#include <chrono>
#include <memory>

#include "platform.h"

class QProgressDialog;

class QtTaskProgress : public TaskProgress {
  public:
    // A task that has not ended this long after it began shows its box.
    static constexpr std::chrono::milliseconds kShowAfter{500};

    QtTaskProgress(QWidget* parent, const QString& label, qint64 total,
                   std::chrono::milliseconds showAfter = kShowAfter);
    ~QtTaskProgress() override;

    bool advance(qint64 done) override;

    // The box once shown; null before.
    QProgressDialog* dialog() const { return dialog_.get(); }

  private:
    void show(qint64 done);

    QPointer<QWidget> parent_;
    QString label_;
    qint64 total_;
    std::chrono::milliseconds showAfter_;
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
};
