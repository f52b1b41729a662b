#include "qt_task_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <algorithm>
#include <limits>

#include "app_look.h"

namespace {

// The pending events are handled at most this often while the box shows: enough
// for the windows to repaint and the button to answer, too rarely to slow a task
// of many short steps.
constexpr qint64 kEventsIntervalMs = 30;

// The bar counts in int.
int BarValue(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

QtTaskProgress::QtTaskProgress(QWidget* parent, const QString& label, qint64 total,
                               std::chrono::milliseconds showAfter)
    : parent_(parent), label_(label), total_(total), showAfter_(showAfter) {
    sinceStart_.start();
}

QtTaskProgress::~QtTaskProgress() = default;

bool QtTaskProgress::advance(qint64 done) {
    if (!dialog_) {
        if (showAfter_.count() > 0 && !sinceStart_.hasExpired(showAfter_.count())) return false;
        show(done);
    } else if (sinceEvents_.hasExpired(kEventsIntervalMs)) {
        dialog_->setValue(BarValue(done));
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    return dialog_->wasCanceled();
}

void QtTaskProgress::show(qint64 done) {
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("annuler"), 0,
                                                BarValue(total_), parent_.data());
    dialog_->setObjectName(QStringLiteral("dlgProgress"));
    dialog_->setWindowTitle(kApplicationTitle);
    // Nothing else may change the lists or the model while the task goes on.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(0);
    // Wide enough for its title, and the percentage written as the labels write it.
    dialog_->setMinimumWidth(dialog_->fontMetrics().horizontalAdvance(kApplicationTitle) * 2);
    if (auto* bar = dialog_->findChild<QProgressBar*>()) bar->setFormat(QStringLiteral("%p %"));
    dialog_->setValue(BarValue(done));
    dialog_->show();
    QCoreApplication::processEvents();
    sinceEvents_.start();
}
