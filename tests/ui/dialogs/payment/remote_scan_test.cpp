// The phone scan of the gold batch dialog through the installed scanner:
// the batch dialog's probe, the scanner run modally against the local
// HTTPS server, and the barcode landing in the row with its stock check.

#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "modules/cloud/device_requests.h"
#include "payment_fixture.h"
#include "support/https_test_server.h"
#include "ui/dialogs/devices/device_dialog_openers.h"
#include "ui/dialogs/devices/remote_barcode_scanner_dialog.h"
#include "ui/dialogs/payment/gold_batch_dialog.h"

namespace varnek::ui::payment::test {
namespace {

class FixedSession : public cloud::CloudAccountSession {
public:
    std::optional<std::string> get_api_token() override { return std::string("tok-shop"); }
};

class RemoteScanTest : public PaymentDbTest {
protected:
    void SetUp() override {
        PaymentDbTest::SetUp();
        add_definition("Bilezik 22", "22", 1500, 1800);
        add_depot("Merkez");
        add_stock("Merkez", "Bilezik 22", 1, "B-7001", 6.5);
        cloud.start();
        trust_cloud_probe_certificates(varnek::test::HttpsTestServer::ca_certificates());
        config::set_global_setting(CLOUD_HOST_SETTING, Value(cloud.host_port()));
        cloud.set_route("/", 404, "", "text/plain");
        cloud.set_route("/api/devices/list.php", 200,
                        R"({"status": "ok", "devices": [{"id": 4, "device_type": "web", "device_name": "Ayşe"}]})");
        cloud.set_route("/api/scanner/request.php", 200, R"({"status": "ok", "request_id": 91})");
        devices::set_cloud_session_factory([] { return std::make_unique<FixedSession>(); });
        devices::install_device_dialog_openers();
    }
    void TearDown() override {
        devices::set_cloud_session_factory(nullptr);
        trust_cloud_probe_certificates({});
        PaymentDbTest::TearDown();
    }
    // Clicks the scanner's send button once it runs modally. The probe and
    // the device list come first, over the network, so the dialog can take a
    // while to show on a loaded machine: look again until it is there.
    void send_when_shown() {
        auto* poll = new QTimer(window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<devices::RemoteBarcodeScannerDialog*>(w); d && d->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    d->send_btn->click();
                    return;
                }
        });
        poll->start();
    }

    varnek::test::HttpsTestServer cloud;
    cloud::ScopedDeviceTimings quick{[] {
        cloud::DeviceTimings t;
        t.scan_poll_interval_ms = 40;
        return t;
    }()};
};

TEST_F(RemoteScanTest, CompletedScanFillsTheCurrentRow) {
    cloud.queue_answer("/api/scanner/poll.php", {200, R"({"scan_status": "waiting"})"});
    cloud.set_route("/api/scanner/poll.php", 200, R"({"scan_status": "completed", "barcode": "B-7001"})");
    GoldBatchDialog d("Sale", *stock, *products, {"Merkez"}, window.get());
    d.product_combo->setCurrentText("Bilezik 22");
    d.qty_spin->setValue(2);
    d.btn_create->click();
    d.table->setCurrentCell(1, 0);
    send_when_shown();
    d.btn_remote_scan->click();
    EXPECT_EQ(d.table->item(1, COL_BARCODE)->text().toStdString(), "B-7001");
    EXPECT_EQ(d.table->item(1, COL_STATUS)->text().toStdString(), "✔ Stokta");
    EXPECT_EQ(cloud.request_count("/"), 1);
    EXPECT_EQ(cloud.request_count("/api/scanner/poll.php"), 2);
    EXPECT_EQ(cloud.requests().back().header("Authorization"), "Bearer tok-shop");
    EXPECT_EQ(cloud.requests().back().body, R"({"request_id": 91})");

    // A cancelled scan leaves the row as it was.
    cloud.set_route("/api/scanner/poll.php", 200, R"({"scan_status": "cancelled"})");
    d.table->setCurrentCell(0, 0);
    send_when_shown();
    d.btn_remote_scan->click();
    EXPECT_EQ(d.table->item(0, COL_BARCODE)->text().toStdString(), "");
}

}  // namespace
}  // namespace varnek::ui::payment::test
