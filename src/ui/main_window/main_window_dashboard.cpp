// The dashboard's feed: the refresh cycle that keeps at most one worker
// gathering the figures and folds the requests made during a run into one
// re-run, the handlers of the worker's signals, and the clock line.

#include <QLocale>
#include <QTabWidget>
#include <QTimer>

#include "modules/cash/currency_manager.h"
#include "ui/dashboard/home_balance_grid.h"
#include "ui/main_window/dashboard_worker.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

void VaridorAzazuZav::_register_dashboard_steps() {
    register_ui_step(Step::refresh_dashboard_widgets, [this](const List&) { _request_dashboard_refresh(); });
    register_ui_step(Step::update_dashboard_datetime, [this](const List&) { _write_dashboard_datetime(); });
    // The window holds neither table of the balance grid: nothing is read.
    register_ui_step(Step::update_home_tab_display,
                     [this](const List&) { update_home_tab_display(*screen_host, nullptr, nullptr); });
}

// Gathers everything the worker needs before it starts, so the accounts, rates and texts are
// collected in the window's own thread.
cash::DashboardInput VaridorAzazuZav::_dashboard_input() {
    cash::DashboardInput input;
    input.cash_subtitle = lang_.text("cash", "Nakit");
    input.card_subtitle = lang_.text("card", "Kart");
    input.display_currency = display_currency_;
    input.rates = currency_manager_->rates_cache();
    const auto add = [&](const std::vector<db::Record>& accounts, const cash::AccountLedgers& ledgers,
                         const char* kind) {
        for (const db::Record& a : accounts) {
            // An account without a ledger still goes into the input, with a null ledger pointer,
            // so whatever reads the input must allow for null.
            const auto it = ledgers.find(a.text("id"));
            input.accounts.push_back(
                {kind, a.text("id"), a.text("name"), it == ledgers.end() ? nullptr : it->second});
        }
    };
    // Cash accounts go in before card accounts, each tagged with its kind.
    add(screen_host->_get_accessible_cash_accounts(), *cash_managers_, "cash");
    add(screen_host->_get_accessible_card_accounts(), *card_managers_, "card");
    return input;
}

// Starts a worker only while the first tab is shown and the dashboard helper exists. Three
// requests during one run leave a single pending flag, and so lead to one re-run.
void VaridorAzazuZav::_request_dashboard_refresh() {
    if (!tabs || tabs->currentIndex() != 0) return;
    if (!dashboard_ui_helper) return;
    if (_dashboard_thread && _dashboard_thread->isRunning()) {
        _dashboard_refresh_pending = true;
        return;
    }
    // The run starting now reads fresh input, so it also answers any request noted earlier.
    _dashboard_refresh_pending = false;
    // Parented to the window so that a worker still queued for deletion
    // when the window closes goes with it.
    auto* worker = new DashboardWorker(_dashboard_input(), this);
    // The handlers compare their worker with this pointer, so it has to be set before the thread
    // starts.
    _dashboard_thread = worker;
    _dashboard_thread_stop = std::make_unique<QThreadWorker>(worker);
    _dashboard_worker = _dashboard_thread_stop.get();
    // The window is the context object, so the handlers run in its thread even though the worker
    // emits from its own. Each captures its worker so that a late signal can be matched to its
    // sender.
    connect(worker, &DashboardWorker::data_ready, this,
            [this, worker](const Value& payload) { _on_dashboard_data_ready(worker, payload); });
    connect(worker, &DashboardWorker::error, this,
            [this, worker](const QString& err) { _on_dashboard_worker_error(worker, err); });
    connect(worker, &QThread::finished, this, [this, worker] { _on_dashboard_worker_finished(worker); });
    worker->start();
}

void VaridorAzazuZav::_on_dashboard_data_ready(DashboardWorker* worker, const Value& payload) {
    // A result from a worker that has since been replaced is dropped, so it can't overwrite newer
    // figures.
    if (worker != _dashboard_thread.data()) return;
    if (!dashboard_ui_helper || payload.is_null()) return;
    // A failed render is logged and goes no further, because an exception must not escape into
    // Qt's event loop.
    try {
        dashboard_ui_helper->render_dashboard_snapshot(payload);
    } catch (const std::exception& e) {
        main_window_logger().exception(std::string("Dashboard UI render failed: ") + e.what(), e);
    }
}

void VaridorAzazuZav::_on_dashboard_worker_error(DashboardWorker* worker, const QString& err) {
    if (worker != _dashboard_thread.data()) return;
    main_window_logger().error("Dashboard background refresh error: " + err.toStdString());
}

// A thread can stop running before this queued signal is handled, and a refresh in between may
// already have put a new worker in place. The old worker then only deletes itself and leaves the
// new one's members alone.
void VaridorAzazuZav::_on_dashboard_worker_finished(DashboardWorker* worker) {
    // Worked out before the members are cleared, since the comparison would fail afterwards and
    // the pending re-run would be lost.
    const bool current = worker == _dashboard_thread.data();
    if (current) {
        _dashboard_thread = nullptr;
        _dashboard_worker = nullptr;
        _dashboard_thread_stop.reset();
    }
    worker->deleteLater();
    // With another tab in front nothing is re-run; the flag stays set until a later request starts
    // a worker.
    if (current && _dashboard_refresh_pending && tabs && tabs->currentIndex() == 0) {
        _dashboard_refresh_pending = false;
        // Goes through the event loop, so the re-run begins after this handler has returned.
        QTimer::singleShot(0, this, [this] { _refresh_dashboard_widgets(); });
    }
}

void VaridorAzazuZav::_write_dashboard_datetime() {
    QLabel* label = page_set.dashboard ? page_set.dashboard->dashboard_date_label.data() : nullptr;
    if (!label) return;
    // Read once, so the date and the time come from the same moment even around midnight.
    const QDateTime now = dashboard_clock();
    try {
        // Qt's own Turkish locale data, whatever the desktop's locales.
        const QString date = dashboard_clock_text
                                 ? dashboard_clock_text(now)
                                 : QLocale(QLocale::Turkish, QLocale::Turkey).toString(now, "dd MMMM yyyy dddd");
        if (date.isEmpty()) throw std::runtime_error("no Turkish date text");
        label->setTextFormat(Qt::PlainText);
        label->setText(date + " - " + now.toString("HH:mm:ss"));
    } catch (const std::exception&) {
        label->setText(now.toString("dd.MM.yyyy HH:mm:ss"));
    }
}

}  // namespace varnek::ui
