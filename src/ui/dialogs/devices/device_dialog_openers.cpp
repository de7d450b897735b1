/*
 * Runs each device dialog modally on a session created for that one call and reduces the outcome
 * to a simple return value. The session factory is kept in one static variable, which
 * set_cloud_session_factory fills and make_cloud_session calls. The openers go through
 * new_session, which adds the message when no session comes back.
 */
#include "ui/dialogs/devices/device_dialog_openers.h"

#include "ui/dialogs/devices/device_management_dialog.h"
#include "ui/dialogs/devices/device_pairing_dialog.h"
#include "ui/dialogs/devices/remote_barcode_scanner_dialog.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/prompter.h"

namespace varnek::ui::devices {

namespace {

CloudSessionFactory& session_factory() {
    // Created on first use, so it exists however early the setter runs. It starts empty, which
    // tests as false.
    static CloudSessionFactory factory;
    return factory;
}

// A new session, or none after telling the user that there is none.
std::unique_ptr<cloud::CloudAccountSession> new_session(QWidget* parent) {
    std::unique_ptr<cloud::CloudAccountSession> session = make_cloud_session();
    if (!session) app_prompter().warning(parent, "Kullanılamıyor", NO_CLOUD_SESSION_TEXT);
    return session;
}

}  // namespace

std::unique_ptr<cloud::CloudAccountSession> make_cloud_session() {
    return session_factory() ? session_factory()() : nullptr;
}

void set_cloud_session_factory(CloudSessionFactory factory) { session_factory() = std::move(factory); }

bool open_device_pairing_dialog(QWidget* parent, const std::function<void()>& refresh) {
    const auto session = new_session(parent);
    if (!session) return false;
    // The dialog is declared after the session and so is destroyed before it.
    DevicePairingDialog dialog(*session, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    app_prompter().information(parent, "Başarılı",
                               "Telefon başarıyla sisteme bağlandı!\nWeb tarayıcınızda otomatik giriş yapıldı.");
    // The default argument is an empty function, and calling that would throw.
    if (refresh) refresh();
    return true;
}

void open_device_management_dialog(QWidget* parent) {
    const auto session = new_session(parent);
    if (!session) return;
    DeviceManagementDialog dialog(*session, parent);
    dialog.exec();
}

std::optional<std::string> open_remote_barcode_scanner_dialog(QWidget* parent) {
    const auto session = new_session(parent);
    if (!session) return std::nullopt;
    RemoteBarcodeScannerDialog dialog(*session, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.scanned_barcode.value_or("");
}

// Passes the function, not a session, so a factory installed later still takes effect at the next
// scan.
void install_device_dialog_openers() { payment::set_remote_scan_opener(open_remote_barcode_scanner_dialog); }

}  // namespace varnek::ui::devices
