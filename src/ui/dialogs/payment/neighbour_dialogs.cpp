#include "ui/dialogs/payment/neighbour_dialogs.h"


#include "core/config/app_config.h"
#include "core/logging.h"
#include "core/text.h"
#include "modules/cash/rate_feed_client.h"

namespace varnek::ui::payment {

namespace {

GoldEntryOpener& gold_entry_opener() {
    static GoldEntryOpener opener;
    return opener;
}

RemoteScanOpener& remote_scan_opener() {
    static RemoteScanOpener opener;
    return opener;
}

QList<QSslCertificate>& probe_cas() {
    static QList<QSslCertificate> cas;
    return cas;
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

std::string cloud_probe_url() {
    std::string host = text::strip(config::get_global_setting(CLOUD_HOST_SETTING, Value(DEFAULT_CLOUD_HOST)).to_text());
    if (host.empty()) host = DEFAULT_CLOUD_HOST;
    return "https://" + host + "/";
}

void trust_cloud_probe_certificates(const QList<QSslCertificate>& certificates) { probe_cas() = certificates; }

bool cloud_service_reachable() {
    cash::RateFeedClient client(CLOUD_PROBE_TIMEOUT_MS);
    if (!probe_cas().isEmpty()) client.add_ca_certificates(probe_cas());
    const cash::FeedResponse response = client.get(cloud_probe_url(), {});
    return response.ok || response.status > 0;
}

}  // namespace varnek::ui::payment
