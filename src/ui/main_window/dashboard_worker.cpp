/*
 * Gathers one dashboard snapshot on its own thread and reports it, or the failure's text, by
 * signal.
 */
#include "ui/main_window/dashboard_worker.h"

#include <QMetaType>
#include <exception>

namespace varnek::ui {

DashboardWorker::DashboardWorker(cash::DashboardInput input, QObject* parent)
    : QThread(parent), input_(std::move(input)) {
    // A queued connection can carry only a type Qt knows.
    qRegisterMetaType<varnek::Value>("varnek::Value");
}

void DashboardWorker::run() {
    try {
        const auto snapshot = cash::gather_dashboard(input_, [this] { return isInterruptionRequested(); });
        if (snapshot) emit data_ready(Value(*snapshot));
    } catch (const std::exception& e) {
        // An exception leaving run would end the program.
        emit error(QString::fromStdString(e.what()));
    }
}

}  // namespace varnek::ui
