#pragma once
// Links a new phone (a web device) to the shop's cloud account: asks the
// service for a one-time pairing code while it is built, shows it as a QR
// code and a PIN, and polls until a device has used it ("paired": accepted)
// or the code expired (rejected). Cancel, Escape and closing reject it.

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string>

#include "modules/documents/qr_code.h"
#include "ui/dialogs/devices/cloud_device_dialog.h"

class QCloseEvent;

namespace varnek::ui::devices {

class DevicePairingDialog : public CloudDeviceDialog {
    Q_OBJECT
public:
    // `encoder` null: no QR code library; the dialog says so and ends.
    explicit DevicePairingDialog(cloud::CloudAccountSession& tenant_manager, QWidget* parent = nullptr,
                                 const documents::QrEncoder* encoder = documents::default_qr_encoder());

    void generate_qr();
    void check_status();

    const std::optional<std::string>& api_token() const { return api_token_; }
    std::string base_url;
    std::string pairing_token;
    std::optional<QPixmap> _qr_pixmap;

    QPointer<QLabel> info_label;
    QPointer<QLabel> qr_label;
    QPointer<QLabel> pin_label;
    QPointer<QPushButton> cancel_btn;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const documents::QrEncoder* encoder_;
};

}  // namespace varnek::ui::devices
