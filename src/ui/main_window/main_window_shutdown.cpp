// Stopping the timers, the overlay and the worker threads, and the close
// question.

#include <QCloseEvent>

#include "ui/main_window/main_window.h"

namespace varnek::ui {

void stop_runtime_worker(RuntimeWorker* worker, bool interrupt, const std::string& warning, const Logger& log) {
    try {
        if (!worker || !worker->isRunning()) return;
        if (interrupt) worker->requestInterruption();
        if (worker->wait(WORKER_STOP_TIMEOUT_MS)) return;
        log.warning(warning);
        worker->terminate();
        worker->wait(WORKER_TERMINATE_WAIT_MS);
    } catch (...) {
        // One worker's failure must not keep the next from being stopped.
    }
}

void VaridorAzazuZav::_shutdown_runtime_services() {
    for (QTimer* t : {datetime_timer.data(), rates_timer.data(), dashboard_data_timer.data(),
                      conflict_check_timer.data()})
        if (t) t->stop();
    try {
        while (_loading_depth > 0) _hide_loading();
    } catch (...) {
    }
    const Logger& log = main_window_logger();
    stop_runtime_worker(_dashboard_worker, true, "Dashboard worker did not stop in time. Terminating thread.", log);
    // The booking worker runs its booking to the end (it commits or rolls
    // back); it is only waited for.
    stop_runtime_worker(_tx_worker, false, "Transaction worker did not stop in time. Terminating thread.", log);
    stop_runtime_worker(_sync_worker, true, "Sync worker did not stop in time. Terminating thread.", log);
}

void VaridorAzazuZav::closeEvent(QCloseEvent* event) {
    if (_is_logging_out) {
        _shutdown_runtime_services();
        main_window_logger().info("User logged out. Returning to login screen.");
        event->accept();
        return;
    }
    if (_show_confirm_dialog(lang_["confirm_exit"].to_text(), lang_["are_you_sure_exit"].to_text())) {
        _shutdown_runtime_services();
        main_window_logger().info("Application closing gracefully.");
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace varnek::ui
