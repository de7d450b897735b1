#pragma once
// The search for label printers on the local network: every host of the
// /24 networks of this machine's IPv4 addresses that accepts a connection
// on the tag printer's port 9100. A worker thread builds the candidate
// addresses and probes them on a pool of at most 64 threads; the dialog
// starts a scan as it opens, lists the printers found in address order and
// hands back the address the user picks (selected_printer_ip). It stores
// nothing itself.
//
// The worker is created without a parent and deletes itself once its
// thread has ended; the dialog holds it through a QPointer, so a scan that
// outlives the dialog neither crashes nor touches it. Cancelling asks the
// worker to stop (seen between completed probes: the probes not yet
// started are skipped, what comes after is dropped and no result is sent)
// and waits at most 4000 ms; the dialog closes even when the thread has
// not ended by then.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace varnek::hardware {
class ThermalPrinterManager;
}

namespace varnek::ui {

// Where a scan gets its addresses and probes from; each member left empty
// takes the machine's own (tests point them at loopback listeners).
struct PrinterDiscoveryProbes {
    // The manager that probes (none: one over the machine's network).
    std::function<std::unique_ptr<hardware::ThermalPrinterManager>()> make_manager;
    // Stand-ins for the manager's local addresses and candidate pool.
    std::function<std::vector<std::string>()> local_addresses;
    std::function<std::vector<std::string>()> candidate_pool;
};

class ThermalPrinterDiscoveryWorker : public QThread {
    Q_OBJECT
public:
    explicit ThermalPrinterDiscoveryWorker(PrinterDiscoveryProbes probes = {});

    // The most probes that run at once.
    static constexpr int MAX_PROBE_THREADS = 64;

signals:
    // The local addresses and the printers found (maps with ip, hostname
    // and display_name), in address order; at most once per run.
    void finished_scan(const QStringList& local_ips, const QVariantList& devices);
    // The error's text; at most once per run.
    void failed_scan(const QString& message);

protected:
    void run() override;

private:
    // The printers found, or none when the scan was interrupted.
    std::optional<QVariantList> probe_all(hardware::ThermalPrinterManager& manager,
                                          const std::vector<std::string>& candidates);

    PrinterDiscoveryProbes probes_;
};

class ThermalPrinterDiscoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ThermalPrinterDiscoveryDialog(QWidget* parent = nullptr, PrinterDiscoveryProbes probes = {});

    // Starts a scan unless one runs.
    void start_scan();
    void _on_scan_finished(const QStringList& local_ips, const QVariantList& devices);
    void _on_scan_failed(const QString& message);
    void _on_worker_finished();
    void _use_selected();
    void _stop_worker();
    void reject() override;

    std::string selected_printer_ip;
    QPointer<ThermalPrinterDiscoveryWorker> worker;
    QLabel* info_label = nullptr;
    QLabel* local_ip_label = nullptr;
    QProgressBar* progress = nullptr;
    QListWidget* result_list = nullptr;
    QPushButton* scan_btn = nullptr;
    QPushButton* use_btn = nullptr;
    QPushButton* cancel_btn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PrinterDiscoveryProbes probes_;
};

}  // namespace varnek::ui
