/*
 * Runs one booking on the worker's own thread and turns its outcome into a signal: the result on
 * return, the error text on an exception.
 */
#include "ui/main_window/transaction_worker.h"

#include "modules/sales/transaction_service.h"

namespace varnek::ui {

TransactionWorker::TransactionWorker(sales::TransactionService& service_arg, Map context_arg)
    : QThread(nullptr), service(service_arg), context(std::move(context_arg)) {}

void TransactionWorker::run() {
    try {
        Map result = service.process_pos_transaction(context);
        emit finished_success(result);
    } catch (const std::exception& e) {
        emit error_occurred(QString::fromStdString(e.what()));
    } catch (...) {
        // An exception leaving run() would end the whole process.
        emit error_occurred(QStringLiteral("Bilinmeyen hata"));
    }
}

}  // namespace varnek::ui
