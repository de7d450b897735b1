#pragma once
// The two dialogs of neighbouring screens that the payment and batch
// dialogs open: the per-piece gold entry dialog and the phone barcode
// scanner. Their screens install an opener here when they are built; tests
// install scripted ones. Without an opener the dialog counts as cancelled
// (and the missing screen is logged), so nothing is booked half-described.

#include <functional>
#include <optional>
#include <string>

#include <QList>
#include <QSslCertificate>

#include "core/value.h"
#include "modules/cloud/cloud_client.h"

class QWidget;

namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
}  // namespace varnek::stock

namespace varnek::ui::payment {

// What the gold entry dialog was asked for: mode "In" or "Out", the
// product, the number of pieces and the managers it checks barcodes with;
// `parent` is the dialog that opens it (it reads the barcode settings
// through it).
struct GoldEntryRequest {
    std::string mode;
    std::string product_name;
    int quantity = 0;
    stock::StockManager* stock_manager = nullptr;
    stock::ProductDefinitionManager* product_manager = nullptr;
    QWidget* parent = nullptr;
};

// None when the dialog was not accepted; else its records (barcode, gram,
// karat), one per piece.
using GoldEntryOpener = std::function<std::optional<List>(const GoldEntryRequest&)>;
void set_gold_entry_opener(GoldEntryOpener opener);
std::optional<List> open_gold_entry_dialog(const GoldEntryRequest& request);

// None when the scan was cancelled or timed out; else the scanned text
// (possibly empty).
using RemoteScanOpener = std::function<std::optional<std::string>(QWidget* parent)>;
void set_remote_scan_opener(RemoteScanOpener opener);
std::optional<std::string> open_remote_barcode_scanner(QWidget* parent);

// The global setting naming the cloud service's host ("host" or
// "host:port"); the probe asks https://<host>/ through the cloud client,
// with the certificate verified.
using cloud::CLOUD_HOST_SETTING;
using cloud::DEFAULT_CLOUD_HOST;
inline constexpr int CLOUD_PROBE_TIMEOUT_MS = 2000;
std::string cloud_probe_url();
// Any HTTP answer counts as reachable; no connection, a refused
// certificate or the time-out do not.
bool cloud_service_reachable();
// Authorities trusted beside the system's by the probe and every other
// cloud request (a private cloud installation, the tests' own authority);
// verification stays on.
void trust_cloud_probe_certificates(const QList<QSslCertificate>& certificates);

}  // namespace varnek::ui::payment
