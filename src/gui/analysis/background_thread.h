#pragma once
// The window's one way to work off its thread: a worker object on a thread of its
// own, handed each job by a queued call and handing the result back the same way,
// so that the job's end is handled on the owner's thread between two events. Jobs
// run one after another, in the order given. Destroying the owner waits for the job
// under way (a long job must watch a cancel of its own); results that come after
// it are dropped.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class BackgroundThread : public QObject {
  public:
    BackgroundThread(const QString& name, QThread::Priority priority, QObject* parent)
        : QObject(parent), worker_(new QObject) {
        worker_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_.setObjectName(name);
        thread_.start(priority);
    }
    ~BackgroundThread() override {
        thread_.quit();
        thread_.wait();
    }
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // Runs `job` on the thread, then `done` with its result on this object's thread.
    template <class Result>
    void run(std::function<Result()> job, std::function<void(Result)> done) {
        ++pending_;
        QMetaObject::invokeMethod(
            worker_,
            [this, job = std::move(job), done = std::move(done)] {
                auto result = std::make_shared<Result>(job());
                QMetaObject::invokeMethod(
                    this,
                    [this, done, result] {
                        --pending_;
                        done(std::move(*result));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    // Whether a job is under way or waiting, or its result not yet handled.
    bool busy() const { return pending_ > 0; }

  private:
    QThread thread_;
    QObject* worker_;
    int pending_ = 0;  // touched on the owner's thread only
};
