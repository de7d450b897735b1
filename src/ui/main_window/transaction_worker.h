#pragma once
// The booking worker: one counter sale or purchase booked on a thread of
// its own, so that the window keeps repainting while the database works.
// It runs only the booking service, on a context of plain value copies
// that nothing on the GUI thread touches, and reports through its signals
// (delivered queued to receivers on the GUI thread): exactly one of
// finished_success and error_occurred per run, then the thread's finished.

#include <QString>
#include <QThread>

#include "core/value.h"

namespace varnek::sales {
class TransactionService;
}

namespace varnek::ui {

class TransactionWorker : public QThread {
    Q_OBJECT
public:
    // No Qt parent: the opener deletes it after its finished signal.
    TransactionWorker(sales::TransactionService& service, Map context);

    sales::TransactionService& service;
    const Map context;

signals:
    void finished_success(const varnek::Map& result);
    void error_occurred(const QString& message);

protected:
    void run() override;
};

}  // namespace varnek::ui
