/*
 * Keeps one replaceable opener for each of two dialogs and probes the cloud service. A setter
 * stores a function; the matching open call runs it, or logs an error and returns nullopt while
 * none is installed. Both slots are shared by the whole process, so a newly set opener replaces
 * the earlier one for all callers.
 */
#include "ui/dialogs/payment/neighbour_dialogs.h"


#include "core/logging.h"

namespace varnek::ui::payment {

namespace {

GoldEntryOpener& gold_entry_opener() {
    // Built on first use, so setting an opener does not depend on the initialisation order of
    // static objects.
    static GoldEntryOpener opener;
    return opener;
}

RemoteScanOpener& remote_scan_opener() {
    static RemoteScanOpener opener;
    return opener;
}

}  // namespace

void set_gold_entry_opener(GoldEntryOpener opener) { gold_entry_opener() = std::move(opener); }

std::optional<List> open_gold_entry_dialog(const GoldEntryRequest& request) {
    if (!gold_entry_opener()) {
        get_logger("ui.payment").error("Gold entry dialog is not available; the gold trade is not taken.");
        return std::nullopt;
    }
    return gold_entry_opener()(request);
}

void set_remote_scan_opener(RemoteScanOpener opener) { remote_scan_opener() = std::move(opener); }

std::optional<std::string> open_remote_barcode_scanner(QWidget* parent) {
    if (!remote_scan_opener()) {
        get_logger("ui.payment").error("Remote barcode scanner is not available.");
        return std::nullopt;
    }
    return remote_scan_opener()(parent);
}

std::string cloud_probe_url() { return cloud::cloud_base_url() + "/"; }

void trust_cloud_probe_certificates(const QList<QSslCertificate>& certificates) {
    cloud::trust_cloud_certificates(certificates);
}

bool cloud_service_reachable() {
    cloud::CloudRequest request;
    request.url = cloud_probe_url();
    request.timeout_ms = CLOUD_PROBE_TIMEOUT_MS;
    return cloud::send_cloud_request(request).transported;
}

}  // namespace varnek::ui::payment
