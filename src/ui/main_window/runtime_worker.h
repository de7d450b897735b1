#pragma once
// A background thread as the window's shutdown sees it: whether it runs, a
// cooperative stop request, a bounded wait and, as the last resort, a hard
// termination. The dashboard, booking and sync workers are QThreads; the
// adapter below wraps one, and tests hand in fakes.

#include <QPointer>
#include <QThread>
#include <string>

namespace varnek {
class Logger;
}

namespace varnek::ui {

class RuntimeWorker {
public:
    virtual ~RuntimeWorker() = default;
    virtual bool isRunning() const = 0;
    virtual void requestInterruption() = 0;
    // True when the thread ended within `msecs`.
    virtual bool wait(int msecs) = 0;
    virtual void terminate() = 0;
};

// A QThread seen as a worker. A thread already destroyed counts as ended.
class QThreadWorker : public RuntimeWorker {
public:
    explicit QThreadWorker(QThread* thread) : thread_(thread) {}
    bool isRunning() const override { return thread_ && thread_->isRunning(); }
    void requestInterruption() override {
        if (thread_) thread_->requestInterruption();
    }
    bool wait(int msecs) override { return !thread_ || thread_->wait(QDeadlineTimer(msecs)); }
    void terminate() override {
        if (thread_) thread_->terminate();
    }

private:
    QPointer<QThread> thread_;
};

// How long a worker gets to end by itself, and after its termination.
inline constexpr int WORKER_STOP_TIMEOUT_MS = 5000;
inline constexpr int WORKER_TERMINATE_WAIT_MS = 1000;

// Stops one worker: a running one is asked to stop (unless `interrupt` is
// false: the booking worker runs its booking to the end), waited for, and
// when it has not ended in time logged with `warning`, terminated and
// waited for once more. Any failure is dropped; the caller goes on.
void stop_runtime_worker(RuntimeWorker* worker, bool interrupt, const std::string& warning, const Logger& log);

}  // namespace varnek::ui
