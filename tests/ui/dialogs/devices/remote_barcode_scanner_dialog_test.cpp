// The phone barcode scanner against the local HTTPS server: the web
// devices listed, refused and failed scan requests leaving the choice
// usable, the wait's endings, the barcodes refused, no poll once ended, and
// the openers without a cloud session.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "device_fixture.h"
#include "ui/dialogs/devices/device_dialog_openers.h"
#include "ui/dialogs/devices/remote_barcode_scanner_dialog.h"

namespace varnek::ui::devices::test {
namespace {

// The scanner dialog is taken through its two phases, choosing a device and waiting for its
// barcode, against canned answers. The constructor loads the device list, a click on send posts
// the request, and an accepted request hides the list and starts the polling that ends the dialog.
// Routes must therefore be set before the step that uses them. Tests that wait turn the event
// loop, then look at result(), scanned_barcode, the recorded requests and the boxes in the
// prompter.
const std::string kList = "/api/devices/list.php";
const std::string kRequest = "/api/scanner/request.php";
const std::string kPoll = "/api/scanner/poll.php";
// Of these four only ids 4 and 12 are to be listed. "desktop" is left out, and so is "WEB", since
// the type is compared with its case. The device with id "12" is listed although it is blocked.
const std::string kTwoPhones = R"({"status": "ok", "devices": [
    {"id": 3, "device_type": "desktop", "device_name": "Kasa"},
    {"id": 4, "device_type": "web", "device_name": "Ayşe"},
    {"id": "12", "device_type": "web", "device_name": "Mehmet", "is_blocked": 1},
    {"id": 13, "device_type": "WEB", "device_name": "büyük"}]})";
const char* kNoDevice =
    "Aktif bağlı bir telefon/web cihazı bulunamadı. Lütfen Ayarlar > Cihaz Yönetimi'nden cihaz bağlayın.";

// Takes the item texts in list order, so one comparison covers both which devices are listed and
// how they are sorted.
std::vector<std::string> items(const RemoteBarcodeScannerDialog& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.device_list->count(); ++i) out.push_back(d.device_list->item(i)->text().toStdString());
    return out;
}

class ScannerDialogTest : public CloudDialogTest {
protected:
    // A dialog in its wait, polled by a shown window.
    void start_waiting(RemoteBarcodeScannerDialog& d) {
        // The list route must already have given a device when the dialog was built; otherwise the
        // send button is disabled and the click below does nothing.
        server.set_route(kRequest, 200, R"({"status": "ok", "request_id": "r-77"})");
        d.show();
        d.send_btn->click();
        // The request has been answered by the time click() returns, so the hidden list can be
        // checked at once. A failing ASSERT here leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(d.device_list->isHidden());
    }
};

TEST_F(ScannerDialogTest, ListsWebDevicesAndSendsToTheCurrentOne) {
    server.set_route(kList, 200, kTwoPhones);
    RemoteBarcodeScannerDialog dialog(session);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "📱 Telefondan Barkod Okut");
    EXPECT_EQ(items(dialog), (std::vector<std::string>{"📱 Ayşe", "📱 Mehmet"}));
    EXPECT_EQ(dialog.device_list->currentRow(), 0);
    EXPECT_TRUE(dialog.send_btn->isEnabled());
    EXPECT_EQ(dialog.send_btn->objectName().toStdString(), "primaryButton");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-1");

    // Refused, then unreachable: the choice stays usable; each click sends anew.
    dialog.device_list->setCurrentRow(1);
    server.set_route(kRequest, 200, R"({"status": "offline", "message": "Telefon çevrimdışı"})");
    dialog.send_btn->click();
    EXPECT_EQ(server.requests().back().body, R"({"device_id": "12"})");
    server.set_route(kRequest, 200, R"({"status": "ok"})");  // no request id: no wait could end
    dialog.send_btn->click();
    // The HTML body fails in the JSON parser, so this one is told as a network error in a critical
    // box, unlike the two refusals before it.
    server.set_route(kRequest, 503, "<html>down</html>", "text/html");
    dialog.send_btn->click();
    // One box for each of the three clicks, in the order of the clicks.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Telefon çevrimdışı");
    EXPECT_EQ(prompter.shown[1].text, "İstek gönderilemedi.");
    EXPECT_EQ(prompter.shown[2].kind, "critical");
    EXPECT_EQ(prompter.shown[2].title, "Ağ Hatası");
    // Only the start of the text is fixed, as the rest is the parser's own wording.
    EXPECT_EQ(prompter.shown[2].text.rfind("Sunucuya ulaşılamadı: [json.exception.parse_error", 0), 0u);
    EXPECT_EQ(server.request_count(kRequest), 3);
    EXPECT_FALSE(dialog.device_list->isHidden());
    EXPECT_FALSE(dialog.send_btn->isHidden());
    EXPECT_TRUE(dialog.send_btn->isEnabled());
    // None of the three attempts may have started the wait.
    EXPECT_EQ(server.request_count(kPoll), 0);
}

TEST_F(ScannerDialogTest, ListThatGivesNoDevice) {
    struct Case {
        int status;
        std::string body;
        std::string label;
    };
    // An answer that parses but yields no web device gives the no-device text, whether its status
    // is "error", the type is "Web" or missing, or the devices key is absent. A body that is not
    // JSON, or devices given as a string, gives the network text.
    const std::vector<Case> cases = {
        {200, R"({"status": "error", "devices": [{"id": 1, "device_type": "web"}]})", kNoDevice},
        {401, R"({"status": "error", "message": "token"})", kNoDevice},
        {200, R"({"status": "ok", "devices": [{"id": 1, "device_type": "Web"}, {"id": 2}]})", kNoDevice},
        {200, R"({"status": "ok"})", kNoDevice},
        {200, "<html>502</html>", "Cihazlar alınırken ağ hatası oluştu."},
        {200, R"({"status": "ok", "devices": "none"})", "Cihazlar alınırken ağ hatası oluştu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_route(kList, c.status, c.body);
        RemoteBarcodeScannerDialog dialog(session);
        EXPECT_EQ(dialog.info_label->text().toStdString(), c.label);
        EXPECT_FALSE(dialog.send_btn->isEnabled());
        // With nothing to send to, cancel is still there to leave the dialog.
        EXPECT_TRUE(dialog.cancel_btn->isEnabled());
    }
    // List failures are told in the label alone, not in a box.
    EXPECT_TRUE(prompter.shown.empty());
    server.clear_requests();
    RecordingSession no_token(std::nullopt);
    RemoteBarcodeScannerDialog dialog(no_token);
    EXPECT_EQ(dialog.info_label->text().toStdString(), "Cihazlar alınırken ağ hatası oluştu.");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ScannerDialogTest, TheWaitEnds) {
    server.set_route(kList, 200, kTwoPhones);
    using Shown = varnek::test::FakePrompter::Shown;
    // A nullopt barcode means that none was stored, which is not the same as an empty one. An
    // empty box means that the dialog must end silently.
    struct Case {
        std::string final_answer;
        int result;
        std::optional<std::string> barcode;
        std::optional<Shown> box;
    };
    const std::vector<Case> cases = {
        {R"({"scan_status": "completed", "barcode": "8690000123457"})", QDialog::Accepted, "8690000123457", {}},
        {R"({"scan_status": "completed", "barcode": "\u0007 B-10\u001b01 \n"})", QDialog::Accepted, "B-1001", {}},
        {R"({"scan_status": "completed"})", QDialog::Accepted, std::nullopt, {}},
        {R"({"scan_status": "cancelled"})", QDialog::Rejected, std::nullopt,
         Shown{"warning", "İptal Edildi", "Telefondan okuma işlemi iptal edildi veya zaman aşımına uğradı."}},
        {R"({"scan_status": "completed", "barcode": ")" + std::string(65, '9') + R"("})", QDialog::Rejected,
         std::nullopt, Shown{"warning", "Hata", "Geçersiz barkod alındı."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.final_answer);
        prompter.shown.clear();
        server.clear_requests();
        // Neither "waiting" nor a 500 with an HTML page may end the wait or bring up a box. The
        // third poll gets the answer under test, which is why three polls are expected.
        server.queue_answer(kPoll, {200, R"({"scan_status": "waiting"})"});
        server.queue_answer(kPoll, {500, "<html>busy</html>", "text/html"});
        server.set_route(kPoll, 200, c.final_answer);
        RemoteBarcodeScannerDialog dialog(session);
        start_waiting(dialog);
        EXPECT_EQ(dialog.info_label->text().toStdString(),
                  "⏳ <b>Telefondan barkod okutulması bekleniyor...</b>\n\n"
                  "(Telefonda kamera otomatik açılacaktır. Lütfen barkodu okutun.)");
        ASSERT_TRUE(wait_until([&] { return dialog.has_ended(); }));
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.scanned_barcode, c.barcode);
        EXPECT_EQ(server.request_count(kPoll), 3);
        EXPECT_EQ(server.requests().back().body, R"({"request_id": "r-77"})");
        if (c.box) {
            // ASSERT stops the test here, so the index 0 below is not read from an empty vector.
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].kind, c.box->kind);
            EXPECT_EQ(prompter.shown[0].title, c.box->title);
            EXPECT_EQ(prompter.shown[0].text, c.box->text);
        } else {
            EXPECT_TRUE(prompter.shown.empty());
        }
        // Further polls would be answered by the same fixed route, so a timer left running would
        // show up in the count.
        turn_events_for(150);
        EXPECT_EQ(server.request_count(kPoll), 3);
    }
}

TEST_F(ScannerDialogTest, CancelledWhileWaitingSendsNoPoll) {
    server.set_route(kList, 200, kTwoPhones);
    const std::vector<std::pair<std::string, std::function<void(RemoteBarcodeScannerDialog&)>>> ways = {
        {"cancel button", [](RemoteBarcodeScannerDialog& d) { d.cancel_btn->click(); }},
        {"escape", [](RemoteBarcodeScannerDialog& d) { press_escape(&d); }},
        {"window closed", [](RemoteBarcodeScannerDialog& d) { d.close(); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        server.clear_requests();
        // Put back for each pass, since the pass before left "cancelled" on the route, which would
        // end the new wait by itself.
        server.set_route(kPoll, 200, R"({"scan_status": "waiting"})");
        RemoteBarcodeScannerDialog dialog(session);
        start_waiting(dialog);
        ASSERT_TRUE(wait_until([&] { return server.request_count(kPoll) >= 2; }));
        end(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        const int polls = server.request_count(kPoll);
        // A poll sent after the end would now raise the count and also bring up the cancellation
        // warning.
        server.set_route(kPoll, 200, R"({"scan_status": "cancelled"})");
        turn_events_for(200);
        EXPECT_EQ(server.request_count(kPoll), polls);
        EXPECT_FALSE(dialog.scanned_barcode.has_value());
        EXPECT_TRUE(prompter.shown.empty());
    }
    // Cancelled while a poll waits for its answer: the late answer is not used.
    server.clear_requests();
    // Held back 300 ms so that the cancel click after 150 ms falls inside the poll's wait.
    server.set_route(kPoll, {200, R"({"scan_status": "completed", "barcode": "late"})", "application/json", 300});
    RemoteBarcodeScannerDialog dialog(session);
    start_waiting(dialog);
    // Filled in by the timer while the poll is pending and checked afterwards: send must be off
    // during a request, cancel must stay on.
    bool send_disabled = false, cancel_enabled = false;
    QTimer::singleShot(150, &dialog, [&] {
        send_disabled = !dialog.send_btn->isEnabled();
        cancel_enabled = dialog.cancel_btn->isEnabled();
        dialog.cancel_btn->click();
    });
    // Long enough for the cancel and for the late answer to arrive and be wrongly used, if the
    // dialog did that.
    turn_events_for(700);
    EXPECT_TRUE(send_disabled);
    EXPECT_TRUE(cancel_enabled);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.scanned_barcode.has_value());
    EXPECT_EQ(server.request_count(kPoll), 1);
}

TEST_F(ScannerDialogTest, OpenersWithoutACloudSessionOpenNothing) {
    // Without a factory the openers have no session to give a dialog. They must show the notice
    // and return the value for "nothing happened": false for pairing, nullopt for the scanner.
    set_cloud_session_factory(nullptr);
    EXPECT_FALSE(open_device_pairing_dialog(nullptr));
    open_device_management_dialog(nullptr);
    EXPECT_FALSE(open_remote_barcode_scanner_dialog(nullptr).has_value());
    // One box per opener, so none of the three fails silently.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto& box : prompter.shown) {
        EXPECT_EQ(box.title, "Kullanılamıyor");
        EXPECT_EQ(box.text, "Bulut oturumu bu sürümde henüz yok.");
    }
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace varnek::ui::devices::test
