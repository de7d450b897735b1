#pragma once
// Reads a barcode with the camera of a phone linked to the shop's cloud
// account: lists the account's web devices while it is built, sends the
// chosen one a scan request and polls until the phone reports the barcode
// (accepted, `scanned_barcode` set) or a cancelled scan (rejected).

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string>

#include "core/value.h"
#include "ui/dialogs/devices/cloud_device_dialog.h"

class QCloseEvent;

namespace varnek::ui::devices {

class RemoteBarcodeScannerDialog : public CloudDeviceDialog {
    Q_OBJECT
public:
    explicit RemoteBarcodeScannerDialog(cloud::CloudAccountSession& tenant, QWidget* parent = nullptr);

    void fetch_devices();
    void send_scan_request();
    void poll_result();

    const std::optional<std::string>& api_token() const { return api_token_; }
    // The barcode of a completed scan; none until then and on every other end.
    std::optional<std::string> scanned_barcode;
    Value request_id;

    QPointer<QLabel> info_label;
    QPointer<QListWidget> device_list;
    QPointer<QPushButton> cancel_btn;
    QPointer<QPushButton> send_btn;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace varnek::ui::devices
