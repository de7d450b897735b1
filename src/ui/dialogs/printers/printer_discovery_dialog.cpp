/*
 * Searches the local network for thermal printers and lets the user pick one, whose address is
 * left in `selected_printer_ip`. The dialog starts one worker thread per scan; the worker gathers
 * candidate addresses, has a pool of threads probe them, and takes the outcomes from a shared
 * queue. It sorts what was found and reports by signal, and the dialog fills its list from that.
 * Only one scan runs at a time, and each worker deletes itself after its thread ends. Closing the
 * dialog interrupts a running scan and waits for it, but only for a limited time.
 */
#include "ui/dialogs/printers/printer_discovery_dialog.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "modules/hardware/thermal_printer.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

constexpr double PROBE_TIMEOUT_S = 0.25;
// Longest time that closing may block the dialog's thread. A worker needing longer carries on
// alone and is deleted when it finishes.
constexpr int STOP_WAIT_MS = 4000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Plain variant types let the record travel in a signal between threads. The dialog later reads
// "ip" and "display_name" by these same keys.
QVariantMap record_map(const hardware::PrinterRecord& r) {
    return QVariantMap{{"ip", q(r.ip)}, {"hostname", q(r.hostname)}, {"display_name", q(r.display_name)}};
}

// The probes' outcomes, handed from the pool's threads to the worker in
// the order the probes complete.
struct ProbeQueue {
    // Guards `outcomes` only; `next` and `cancelled` are atomic and are used without the lock.
    std::mutex mutex;
    std::condition_variable completed;
    // An empty entry is an outcome too: that address was probed and gave no printer. The worker
    // counts entries, so these must be queued as well.
    std::deque<std::optional<hardware::PrinterRecord>> outcomes;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cancelled{false};
};

}  // namespace

// The thread has no parent, so destroying the dialog does not destroy a thread that is still
// running.
ThermalPrinterDiscoveryWorker::ThermalPrinterDiscoveryWorker(PrinterDiscoveryProbes probes)
    : QThread(nullptr), probes_(std::move(probes)) {}

// Runs on the worker's thread. None means the scan was interrupted and its partial results
// dropped, while an empty list means a complete scan that found nothing. The pool's threads hold
// references to locals here, so they must all be waited for before returning.
std::optional<QVariantList> ThermalPrinterDiscoveryWorker::probe_all(hardware::ThermalPrinterManager& manager,
                                                                     const std::vector<std::string>& candidates) {
    QVariantList found;
    if (candidates.empty()) return found;
    const std::size_t count = candidates.size();
    // Never more threads than addresses: 3 candidates start at most 3.
    const int threads = std::max(1, std::min(MAX_PROBE_THREADS, int(count)));
    ProbeQueue queue;
    std::vector<std::unique_ptr<QThread>> pool;
    for (int t = 0; t < threads; ++t) {
        // Each thread takes the next address not yet started, in the order
        // of the candidates, until none is left or the scan is cancelled.
        pool.emplace_back(QThread::create([&queue, &manager, &candidates, count] {
            for (;;) {
                if (queue.cancelled) return;
                // The atomic increment gives each thread its own index. With 3 candidates the
                // indexes 0 to 2 are probed, and a thread that draws 3 or more leaves.
                const std::size_t i = queue.next++;
                if (i >= count) return;
                std::optional<hardware::PrinterRecord> outcome;
                // Nothing may escape a thread's function, and the worker waits for one outcome per
                // address. A throwing probe therefore still goes on to queue an empty one.
                try {
                    outcome = manager._probe_network_printer(candidates[i], PROBE_TIMEOUT_S);
                } catch (...) {
                    // A failed probe is no printer at that address.
                }
                {
                    const std::lock_guard lock(queue.mutex);
                    queue.outcomes.push_back(std::move(outcome));
                }
                // Waking one waiter is enough, as only the worker waits on this condition.
                queue.completed.notify_one();
            }
        }));
        pool.back()->start();
    }
    bool interrupted = false;
    for (std::size_t taken = 0; taken < count; ++taken) {
        std::optional<hardware::PrinterRecord> outcome;
        {
            std::unique_lock lock(queue.mutex);
            // The predicate covers an outcome queued before the wait began as well as spurious
            // wake-ups.
            queue.completed.wait(lock, [&] { return !queue.outcomes.empty(); });
            outcome = std::move(queue.outcomes.front());
            queue.outcomes.pop_front();
        }
        // Interruption is noticed only when an outcome arrives, so stopping can lag by about one
        // probe. The outcome just taken is discarded.
        if (isInterruptionRequested()) {
            interrupted = true;
            // Keeps the pool from starting further addresses, so the wait below covers only probes
            // already under way.
            queue.cancelled = true;
            break;
        }
        if (outcome) found.push_back(record_map(*outcome));
    }
    // The probes already running end within their time-out.
    for (auto& thread : pool) thread->wait();
    if (interrupted) return std::nullopt;
    return found;
}

// Ends in one of three ways: `finished_scan` with the results, `failed_scan` with a message, or
// neither signal when interrupted. Exceptions are caught here because none may leave a thread's
// `run`. Each probe function that is not set falls back to the printer manager's own method.
void ThermalPrinterDiscoveryWorker::run() {
    try {
        std::unique_ptr<hardware::ThermalPrinterManager> manager =
            probes_.make_manager ? probes_.make_manager() : std::make_unique<hardware::ThermalPrinterManager>();
        const std::vector<std::string> local_ips =
            probes_.local_addresses ? probes_.local_addresses() : manager->get_local_ipv4_addresses();
        const std::vector<std::string> candidates =
            probes_.candidate_pool ? probes_.candidate_pool() : manager->_build_candidate_ip_pool();
        std::optional<QVariantList> found = probe_all(*manager, candidates);
        if (!found) return;
        // Outcomes come in order of completion, which varies from scan to scan. Sorting by the
        // address key gives the user a steady list.
        std::stable_sort(found->begin(), found->end(), [](const QVariant& a, const QVariant& b) {
            return hardware::ThermalPrinterManager::_sort_ip_key(a.toMap().value("ip").toString().toStdString()) <
                   hardware::ThermalPrinterManager::_sort_ip_key(b.toMap().value("ip").toString().toStdString());
        });
        QStringList locals;
        for (const std::string& ip : local_ips) locals << q(ip);
        emit finished_scan(locals, *found);
    } catch (const std::exception& e) {
        emit failed_scan(QString::fromUtf8(e.what()));
    } catch (...) {
        emit failed_scan(QStringLiteral("Bilinmeyen hata"));
    }
}

// Builds the widgets and leaves the first scan to a zero-delay timer, so it starts from the event
// loop after construction is complete.
ThermalPrinterDiscoveryDialog::ThermalPrinterDiscoveryDialog(QWidget* parent, PrinterDiscoveryProbes probes)
    : QDialog(parent), probes_(std::move(probes)) {
    setWindowTitle("Termal Yazici Ag Taramasi");
    setMinimumSize(520, 420);
    auto* layout = new QVBoxLayout(this);
    info_label = new QLabel(QString::fromUtf8("Aynı yerel agdaki termal yazicilar aranacak.\n"
                                              "Tarama, mevcut baski akisi ile uyumlu olarak 9100 portunu kontrol eder."));
    info_label->setWordWrap(true);
    local_ip_label = new QLabel();
    local_ip_label->setWordWrap(true);
    progress = new QProgressBar();
    // An empty range makes Qt show a busy indicator, since the scan reports no progress in
    // between.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    result_list = new QListWidget();
    connect(result_list, &QListWidget::itemDoubleClicked, this, [this] { _use_selected(); });
    for (QWidget* w : std::initializer_list<QWidget*>{info_label, local_ip_label, progress, result_list})
        layout->addWidget(w);

    auto* buttons = new QHBoxLayout();
    scan_btn = new QPushButton("Agi Yeniden Tara");
    connect(scan_btn, &QPushButton::clicked, this, [this] { start_scan(); });
    use_btn = new QPushButton("Secileni Kullan");
    use_btn->setObjectName("primaryButton");
    use_btn->setEnabled(false);
    connect(use_btn, &QPushButton::clicked, this, [this] { _use_selected(); });
    cancel_btn = new QPushButton("Iptal");
    connect(cancel_btn, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(scan_btn);
    buttons->addStretch();
    buttons->addWidget(use_btn);
    buttons->addWidget(cancel_btn);
    layout->addLayout(buttons);

    // The first scan starts as the dialog opens.
    QTimer::singleShot(0, this, [this] { start_scan(); });
}

void ThermalPrinterDiscoveryDialog::start_scan() {
    // A second request during a scan is ignored, so `worker` is never replaced while its thread
    // runs.
    if (worker && worker->isRunning()) return;
    // The earlier choice and list go first, so no address from a previous scan can be picked
    // during this one.
    selected_printer_ip.clear();
    result_list->clear();
    use_btn->setEnabled(false);
    progress->show();
    info_label->setText("Ag taraniyor... Bu islem genelde birkac saniye surer.");
    local_ip_label->clear();
    scan_btn->setEnabled(false);

    // The worker gets its own copy of the probe functions and does not rely on the dialog's
    // member.
    auto* next = new ThermalPrinterDiscoveryWorker(probes_);
    worker = next;
    // Connected before the start so that no signal is missed. The worker emits from its own
    // thread, and Qt queues the calls to the dialog's thread, where widgets may be touched.
    connect(next, &ThermalPrinterDiscoveryWorker::finished_scan, this, &ThermalPrinterDiscoveryDialog::_on_scan_finished);
    connect(next, &ThermalPrinterDiscoveryWorker::failed_scan, this, &ThermalPrinterDiscoveryDialog::_on_scan_failed);
    connect(next, &QThread::finished, this, &ThermalPrinterDiscoveryDialog::_on_worker_finished);
    // Released only once its thread has ended, even after the dialog.
    connect(next, &QThread::finished, next, &QObject::deleteLater);
    next->start();
}

void ThermalPrinterDiscoveryDialog::_on_scan_finished(const QStringList& local_ips, const QVariantList& devices) {
    local_ip_label->setText("Tarama cikis IP'leri: " +
                            (local_ips.isEmpty() ? QStringLiteral("Yerel IPv4 algilanamadi") : local_ips.join(", ")));
    if (devices.isEmpty()) {
        // The use button stays disabled here, as `start_scan` turned it off.
        info_label->setText("Agda otomatik bulunan bir termal yazici yok.\n"
                            "IP'yi elle girebilir veya yazicinin ayni agda oldugunu kontrol edebilirsiniz.");
        return;
    }
    info_label->setText("Bulunan cihazlar listelendi. Secip kullanabilirsiniz.");
    for (const QVariant& d : devices) {
        const QVariantMap record = d.toMap();
        QString label = record.value("display_name").toString();
        if (label.isEmpty()) label = record.value("ip").toString();
        auto* item = new QListWidgetItem(label.trimmed());
        // The address is stored beside the label, so a selection does not depend on the text
        // shown.
        item->setData(Qt::UserRole, record.value("ip"));
        result_list->addItem(item);
    }
    // The first device in address order is preselected, so the use button works at once.
    result_list->setCurrentRow(0);
    use_btn->setEnabled(true);
}

void ThermalPrinterDiscoveryDialog::_on_scan_failed(const QString& message) {
    info_label->setText("Ag taramasi sirasinda hata olustu.");
    app_prompter().warning(this, "Ag Taramasi", "Termal yazici aranamadi:\n" + message.toStdString());
}

// Tied to the thread's end rather than to a result, so the scan button also comes back after a
// failure or an interruption.
void ThermalPrinterDiscoveryDialog::_on_worker_finished() {
    progress->hide();
    scan_btn->setEnabled(true);
}

// Serves both the button and a double click. Without a selected row or a readable address, the
// dialog stays open with a message.
void ThermalPrinterDiscoveryDialog::_use_selected() {
    QListWidgetItem* item = result_list->currentItem();
    if (!item) {
        app_prompter().information(this, "Secim Gerekli", "Lutfen listeden bir yazici secin.");
        return;
    }
    const QVariant data = item->data(Qt::UserRole);
    selected_printer_ip = data.isValid() ? data.toString().trimmed().toStdString() : std::string();
    if (selected_printer_ip.empty()) {
        app_prompter().warning(this, "Gecersiz Kayit", "Secilen kayittan IP bilgisi okunamadi.");
        return;
    }
    accept();
}

void ThermalPrinterDiscoveryDialog::_stop_worker() {
    // Closing the window runs this twice (closeEvent, then reject): a
    // worker already asked to stop has had its wait, and the dialog goes.
    if (!worker || !worker->isRunning() || worker->isInterruptionRequested()) return;
    // The request only sets a flag that `probe_all` checks between outcomes; it does not break off
    // a running probe.
    worker->requestInterruption();
    worker->wait(QDeadlineTimer(STOP_WAIT_MS));
}

void ThermalPrinterDiscoveryDialog::reject() {
    _stop_worker();
    // A cancelled dialog leaves no address behind for its caller.
    selected_printer_ip.clear();
    QDialog::reject();
}

void ThermalPrinterDiscoveryDialog::closeEvent(QCloseEvent* event) {
    _stop_worker();
    QDialog::closeEvent(event);
}

}  // namespace varnek::ui
