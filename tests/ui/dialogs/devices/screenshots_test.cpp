// Pictures of the pairing dialog with its QR code and of the scanner while
// it waits (see support/screenshots.h for how to take them).

#include "device_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/devices/device_pairing_dialog.h"
#include "ui/dialogs/devices/remote_barcode_scanner_dialog.h"

namespace varnek::ui::devices::test {
namespace {

// Dialogs are brought into a chosen state with canned answers and saved as pictures in a folder
// named by the environment. SetUp looks for the folder first and skips the test if there is none,
// before the base fixture is set up; gtest does not run the test body after that. The tests set
// their routes, build the dialog and pass it to save().
class Screenshots : public CloudDialogTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        CloudDialogTest::SetUp();
    }
    // A failed save marks the test as failed but returns only from here, so later pictures are
    // still tried.
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(Screenshots, PairingDialogWithItsQrCode) {
    // Default timings, under which the pairing dialog polls every 2000 ms, so a poll is unlikely
    // to come between building and saving.
    cloud::ScopedDeviceTimings slow{cloud::DeviceTimings{}};
    server.set_route("/api/devices/generate_qr.php", 200,
                     R"({"status": "ok", "pairing_token": "pair-7f3a9c1e22b04d", "pin_code": "482913"})");
    server.set_route("/api/devices/check_qr_status.php", 200, R"({"pairing_status": "pending"})");
    DevicePairingDialog dialog(session);
    save(dialog, "device_pairing_dialog.png");
}

TEST_F(Screenshots, ScannerWhileItWaits) {
    cloud::ScopedDeviceTimings slow{cloud::DeviceTimings{}};
    server.set_route("/api/devices/list.php", 200,
                     R"({"status": "ok", "devices": [{"id": 4, "device_type": "web", "device_name": "Ayşe"}]})");
    server.set_route("/api/scanner/request.php", 200, R"({"status": "ok", "request_id": 91})");
    server.set_route("/api/scanner/poll.php", 200, R"({"scan_status": "waiting"})");
    RemoteBarcodeScannerDialog dialog(session);
    save(dialog, "scanner_choosing.png");
    // The click returns with the request answered, so the next picture already shows the waiting
    // state.
    dialog.send_btn->click();
    save(dialog, "scanner_waiting.png");
}

}  // namespace
}  // namespace varnek::ui::devices::test
