// The Device Management sub-tab on the fake host: the three settings as
// stored, and the linked web devices of the cloud account against the
// local HTTPS server with a fake session (the rows, the placeholder, the
// refusals, removal and pairing), and the running program without a
// cloud session.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/json.h"
#include "devices_fixture.h"
#include "support/loopback_printers.h"
#include "ui/dialogs/devices/device_dialog_openers.h"
#include "ui/dialogs/printers/printer_discovery_dialog.h"
#include "ui/settings/linked_device_rows.h"

namespace varnek::ui::test {
namespace {

using DevicesTab = DevicesTest;

// Drives the device tab from stored settings, a scripted session and canned server answers to the
// rows, buttons and boxes that result. Session and route are set before the page is built, because
// the first fill runs later from the event loop and uses what it finds then; build_and_fill waits
// for that request. Refreshes and removals started by a click are finished when click() returns,
// so the checks follow directly. Answers and dialog scripts for the prompter are queued before the
// click that uses them. The closing case tests the row conversion alone, without page or server.
TEST_F(DevicesTab, TheThreeSettingsAsStored) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Value>> stored;
        bool ticked;
        std::string type, name;
    } cases[] = {
        {"none stored", {}, true, "ZPL", ""},
        {"TSPL", {{"printer_type", "TSPL"}}, true, "TSPL", ""},
        {"tspl", {{"printer_type", "tspl"}}, true, "ZPL", ""},
        {"EPL", {{"printer_type", "EPL"}}, true, "ZPL", ""},
        {"a name with blanks", {{"printer_name", "  Zebra 2844 "}}, true, "ZPL", "  Zebra 2844 "},
        {"false", {{"use_barcode_system", false}}, false, "ZPL", ""},
        {"0", {{"use_barcode_system", 0}}, false, "ZPL", ""},
        {"empty text", {{"use_barcode_system", ""}}, false, "ZPL", ""},
        {"null", {{"use_barcode_system", Value()}}, false, "ZPL", ""},
        {"1", {{"use_barcode_system", 1}}, true, "ZPL", ""},
        {"x", {{"use_barcode_system", "x"}}, true, "ZPL", ""},
    };
    for (const Case& c : cases) {
        // The store outlives the rounds, so the keys are erased first. Otherwise the padded
        // printer name would still be there in the "false" round, which expects an empty field.
        for (const char* key : {"use_barcode_system", "printer_type", "printer_name"}) settings().settings.erase(key);
        for (const auto& [key, value] : c.stored) settings().settings.set(key, value);
        SettingsPage& p = build();
        // A missing key ticks the box, but a stored null does not. Stored values count by truth:
        // false, 0 and empty text untick it, 1 and "x" tick it.
        EXPECT_EQ(p.use_barcode_checkbox->isChecked(), c.ticked) << c.what;
        EXPECT_EQ(items(*p.printer_type_combo), (std::vector<std::string>{"ZPL", "TSPL"}));
        // The stored type must match an entry exactly, case included: "tspl" and "EPL" both end up
        // as ZPL.
        EXPECT_EQ(p.printer_type_combo->currentText().toStdString(), c.type) << c.what;
        EXPECT_EQ(p.printer_name_entry->text().toStdString(), c.name) << c.what;
    }
    SettingsPage& p = *host->page_set.settings;
    EXPECT_EQ(p.printer_name_entry->placeholderText(), "Yazıcı Adı veya IP (örn: Zebra 2844 / 192.168.1.50)");
    EXPECT_EQ(p.printer_scan_btn->text(), "Agi Tara");
    EXPECT_EQ(p.printer_scan_btn->toolTip(), "Yerel agda 9100 portu acik termal yazicilari bulur.");
    EXPECT_EQ(p.pair_new_device_btn->objectName(), "primaryButton");
    EXPECT_EQ(p.device_delete_btn->objectName(), "dangerButton");
    EXPECT_FALSE(p.device_delete_btn->isEnabled());
    EXPECT_TRUE(p.device_list_widget->isEnabled());
    EXPECT_EQ(p.device_list_widget->count(), 0) << "the first fill comes from the event loop";
}

TEST_F(DevicesTab, WithoutACloudSessionTheListSaysSoAndTheButtonsShowTheBox) {
    SettingsPage& p = build();
    // No session factory is set in this case. The macro keeps the event loop running until the
    // first fill has put its single line into the list.
    QTRY_COMPARE_WITH_TIMEOUT(p.device_list_widget->count(), 1, 3000);
    EXPECT_EQ(rows(*p.device_list_widget), std::vector<std::string>{"Bulut oturumu bu sürümde henüz yok."});
    EXPECT_FALSE(p.device_list_widget->isEnabled());
    EXPECT_TRUE(prompter.shown.empty()) << "no box greets the admin";
    // The same missing session is reported in two ways: the first fill only writes it into the
    // list, while a click on either button also raises a box.
    for (QPushButton* b : {p.device_refresh_btn.data(), p.pair_new_device_btn.data()}) {
        prompter.shown.clear();
        b->click();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Kullanılamıyor");
        EXPECT_EQ(prompter.shown[0].text, "Bulut oturumu bu sürümde henüz yok.");
    }
    // The local server is running and set as the cloud host, so a request sent in spite of the
    // missing session would be counted here.
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(DevicesTab, TheListShowsTheLinkedWebDevicesAndNeverRepeatsARow) {
    with_session();
    // The records cover the fallbacks. The label is the group, else the type as written, else Web.
    // The last sighting skips an empty last_seen_at and takes last_active_at, or last_login. A
    // missing is_active_device means active, but null or 0 gives Pasif, and that wins over
    // is_blocked, as id 8 shows. The android record yields no row.
    answer_list(List{
        Map{{"id", 7}},
        Map{{"id", "3"}, {"device_name", "Kasa Telefonu"}, {"device_group", "Mağaza"}, {"device_type", "web"},
            {"last_seen_at", "2026-12-18 10:00"}, {"active_sessions", 2}, {"ip_address", "10.0.0.9"},
            {"is_active_device", 1}},
        Map{{"id", 4}, {"device_type", "WEB"}, {"last_seen_at", ""}, {"last_active_at", "dün"},
            {"is_active_device", Value()}},
        Map{{"id", 5}, {"device_type", "android"}, {"device_name", "Gizli"}},
        Map{{"id", 6}, {"is_blocked", 1}, {"last_login", "2026-12-01"}},
        Map{{"id", 8}, {"is_active_device", 0}, {"is_blocked", 1}},
    });
    SettingsPage& p = build_and_fill();
    const std::vector<std::string> expected{
        "[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif",
        "[Mağaza] Kasa Telefonu | Son Görülme: 2026-12-18 10:00 | Oturum: 2 | IP: 10.0.0.9 | Durum: Aktif",
        "[WEB] Adsız Cihaz | Son Görülme: dün | Oturum: 0 | IP: - | Durum: Pasif",
        "[Web] Adsız Cihaz | Son Görülme: 2026-12-01 | Oturum: 0 | IP: - | Durum: Engelli",
        "[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Pasif",
    };
    EXPECT_EQ(rows(*p.device_list_widget), expected);
    // The service sent this id as the text "3"; the row carries it as a number.
    EXPECT_EQ(p.device_list_widget->item(1)->data(Qt::UserRole).toLongLong(), 3);
    // A fill selects the first row, so there is a device for the enabled delete button to act on.
    EXPECT_EQ(p.device_list_widget->currentRow(), 0);
    EXPECT_TRUE(p.device_list_widget->isEnabled());
    EXPECT_TRUE(p.device_delete_btn->isEnabled());
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(server.requests().back().method, "GET");

    // A refresh has to replace the rows: if it appended them, the five rows would have grown to
    // twenty after three clicks.
    for (int i = 0; i < 3; ++i) p.device_refresh_btn->click();
    EXPECT_EQ(rows(*p.device_list_widget), expected);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DevicesTab, NoWebDeviceGivesThePlaceholderInADisabledList) {
    with_session();
    answer_list(List{Map{{"id", 5}, {"device_type", "android"}}});
    SettingsPage& p = build_and_fill();
    EXPECT_EQ(rows(*p.device_list_widget), std::vector<std::string>{"Aktif bağlı cihaz bulunamadı."});
    EXPECT_FALSE(p.device_list_widget->isEnabled());
    EXPECT_FALSE(p.device_delete_btn->isEnabled());
    p.device_list_widget->setCurrentRow(0);
    // click() does nothing on a disabled button, so it is enabled by force to reach the handler
    // and show that the handler itself checks for an id.
    p.device_delete_btn->setEnabled(true);
    p.device_delete_btn->click();
    EXPECT_TRUE(prompter.shown.empty()) << "the placeholder carries no id: nothing is asked";
}

TEST_F(DevicesTab, RefusalsAndBadValuesEndTheRefreshWithTheirBox) {
    with_session();
    // An empty text means that only the fixed first line of the message is checked. The 503 case
    // carries a valid body on purpose: the status alone must make the refresh fail.
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string text;
        std::vector<std::string> kept;
    } cases[] = {
        {"refused with a message", 200, R"({"status": "error", "message": "Oturum süresi doldu"})",
         "Cihazlar alınamadı:\nOturum süresi doldu", {}},
        {"refused without one", 200, R"({"status": "fail"})", "Cihazlar alınamadı:\nCihaz listesi alınamadı.", {}},
        {"an error status", 503, R"({"status": "ok", "devices": [{"id": 1}]})", "", {}},
        {"an answer that is no JSON object", 200, "[1, 2]", "", {}},
        {"a value that is not a number", 200,
         R"({"status": "ok", "devices": [{"id": 1}, {"id": 2}, {"id": "abc"}]})", "",
         {"[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif",
          "[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif"}},
    };
    for (const Case& c : cases) {
        server.set_route(kList, c.status, c.body);
        prompter.shown.clear();
        // The server counts requests over all rounds, so the wait is for one more than the count
        // so far. With the default of 1, every round after the first would stop waiting at once,
        // before its own request.
        SettingsPage& p = build_and_fill(int(server.request_count(kList)) + 1);
        ASSERT_EQ(prompter.shown.size(), 1u) << c.what;
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, "Cihaz Yönetimi");
        if (!c.text.empty()) EXPECT_EQ(prompter.shown[0].text, c.text) << c.what;
        else EXPECT_TRUE(prompter.shown[0].text.starts_with("Cihazlar alınamadı:\n")) << prompter.shown[0].text;
        // Rows are added while the records are read: in the last case ids 1 and 2 are already
        // listed when "abc" fails, and they stay visible in a disabled list.
        EXPECT_EQ(rows(*p.device_list_widget), c.kept) << c.what;
        EXPECT_FALSE(p.device_list_widget->isEnabled());
        EXPECT_FALSE(p.device_delete_btn->isEnabled());
    }
    // A later good refresh enables the list again.
    answer_list(List{Map{{"id", 7}}});
    // This is the page of the last round, still showing two rows, so a count of 1 also proves that
    // the leftovers were cleared.
    SettingsPage& p = *host->page_set.settings;
    p.device_refresh_btn->click();
    EXPECT_TRUE(p.device_list_widget->isEnabled());
    EXPECT_EQ(p.device_list_widget->count(), 1);
    EXPECT_TRUE(p.device_delete_btn->isEnabled());
}

TEST_F(DevicesTab, WithoutATokenNothingIsSent) {
    // Here a session exists but holds no token. Unlike a missing session, this raises a box on the
    // first fill already.
    with_session(std::nullopt);
    SettingsPage& p = build();
    // The wait is on the box, because no request will arrive that could be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.shown.empty(); }, 3000));
    EXPECT_EQ(prompter.shown[0].text, "Cihazlar alınamadı:\nAPI token bulunamadı. Lütfen tekrar giriş yapın.");
    EXPECT_FALSE(p.device_list_widget->isEnabled());
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(DevicesTab, RemovingTheSelectedDevice) {
    with_session();
    answer_list(List{Map{{"id", 5}, {"device_name", "Eski Telefon"}}, Map{{"id", 9}}});
    SettingsPage& p = build_and_fill();
    ASSERT_EQ(p.device_list_widget->count(), 2);

    // Each queued answer serves one confirmation question; this one declines.
    prompter.answers.push_back(false);
    p.device_delete_btn->click();
    EXPECT_EQ(prompter.shown.back().title, "Cihazı Sil");
    EXPECT_EQ(prompter.shown.back().text, "Seçili bağlı telefonu silmek istiyor musunuz?");
    EXPECT_EQ(server.request_count(kRemove), 0) << "declined: nothing sent";

    server.set_route(kRemove, 200, R"({"status": "error", "message": "Cihaz bulunamadı"})");
    prompter.answers.push_back(true);
    p.device_delete_btn->click();
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().title, "Cihaz Yönetimi");
    EXPECT_EQ(prompter.shown.back().text, "Cihaz silinemedi:\nCihaz bulunamadı");
    EXPECT_EQ(p.device_list_widget->count(), 2) << "the list stays as it was";

    // Both routes change before the click, because an accepted removal sends the removal and then
    // fetches the list again within the same click.
    server.set_route(kRemove, 200, R"({"status": "ok"})");
    answer_list(List{Map{{"id", 9}}});
    const int lists = server.request_count(kList);
    prompter.answers.push_back(true);
    p.device_delete_btn->click();
    // The refill is the last request, so the removal is the one before it.
    const auto& removal = server.requests()[server.requests().size() - 2];
    EXPECT_EQ(removal.method, "POST");
    EXPECT_EQ(removal.path, kRemove);
    // The body is compared as parsed JSON, so spacing does not matter, while the id must be the
    // number 5, taken from the first row, which the fill selected.
    EXPECT_EQ(json::parse(removal.body), Value(Map{{"device_id", 5}}));
    EXPECT_EQ(removal.header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(prompter.shown.back().title, "Başarılı");
    EXPECT_EQ(prompter.shown.back().text, "Cihaz silindi.");
    EXPECT_EQ(server.request_count(kList), lists + 1);
    EXPECT_EQ(p.device_list_widget->count(), 1);
}

TEST_F(DevicesTab, AnAcceptedPairingIsConfirmedAndRefillsTheList) {
    with_session();
    answer_list(List{});
    server.set_route("/api/devices/generate_qr.php", 200,
                     R"({"status": "ok", "pairing_token": "pair-1", "pin_code": "482913"})");
    server.set_route("/api/devices/check_qr_status.php", 200, R"({"pairing_status": "paired"})");
    // The status route answers "paired" from the first poll, so a 40 ms interval lets the pairing
    // end quickly. The timings must be in place before the click that starts polling.
    cloud::DeviceTimings quick;
    quick.pairing_poll_interval_ms = 40;
    cloud::ScopedDeviceTimings timings(quick);
    SettingsPage& p = build_and_fill();
    // The new answer is set only after the first fill has shown an empty list, so the phone's row
    // can come only from the refill that follows the pairing.
    answer_list(List{Map{{"id", 11}, {"device_name", "Yeni Telefon"}}});
    p.pair_new_device_btn->click();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Başarılı");
    EXPECT_EQ(prompter.shown.back().text, "Telefon başarıyla sisteme bağlandı!\nWeb tarayıcınızda otomatik giriş yapıldı.");
    EXPECT_EQ(rows(*p.device_list_widget),
              std::vector<std::string>{"[Web] Yeni Telefon | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif"});
}

TEST_F(DevicesTab, TheScanFillsThePrinterFieldOnlyWithAChosenAddress) {
    varnek::test::LoopbackPrinters printers({"127.0.0.7"});
    using Script = std::function<int(ThermalPrinterDiscoveryDialog&)>;
    // The use button becomes enabled once the scan has found a printer. Waiting this way keeps the
    // event loop running, which the scan needs to report its result.
    const auto scanned = [](ThermalPrinterDiscoveryDialog& d) {
        return QTest::qWaitFor([&] { return d.use_btn->isEnabled(); }, 10000);
    };
    struct Case {
        const char* what;
        Script script;
        std::string field;  // afterwards; empty: left as it was
    } cases[] = {
        {"the printer found, taken with the use button",
         [&](ThermalPrinterDiscoveryDialog& d) {
             EXPECT_TRUE(scanned(d));
             d.use_btn->click();
             return d.result();
         },
         "127.0.0.7"},
        {"an address padded by blanks",
         [](ThermalPrinterDiscoveryDialog& d) {
             // The script sets the address itself and reports acceptance without pressing a
             // button, which tests how the page treats the value: blanks around it are cut off.
             d.selected_printer_ip = "  192.168.1.50 ";
             return int(QDialog::Accepted);
         },
         "192.168.1.50"},
        {"accepted with a blank address",
         [](ThermalPrinterDiscoveryDialog& d) {
             // Nothing is left of this address after trimming, so even an accepted dialog leaves
             // the field alone and shows no box.
             d.selected_printer_ip = "   ";
             return int(QDialog::Accepted);
         },
         ""},
        {"cancelled after the scan",
         [&](ThermalPrinterDiscoveryDialog& d) {
             EXPECT_TRUE(scanned(d));
             // The scan has found an address by now, but the dialog's result decides: cancelling
             // leaves the field as it was.
             d.cancel_btn->click();
             return d.result();
         },
         ""},
    };
    settings().settings.set("printer_name", "Zebra 2844");
    for (const Case& c : cases) {
        SettingsPage& p = build();
        // The probes are set before the click that opens the dialog, so the scan looks at the
        // loopback printer instead of the real network.
        screen->printer_probes = printers.probes();
        prompter.shown.clear();
        // The script stands in for the user, and its return value serves as the dialog's result.
        // It may hold c by reference because it runs during the click below, within the same
        // round.
        prompter.dialogs.push_back(
            [&c](QDialog& d) { return c.script(dynamic_cast<ThermalPrinterDiscoveryDialog&>(d)); });
        p.printer_scan_btn->click();
        ASSERT_FALSE(prompter.shown.empty()) << c.what;
        EXPECT_EQ(prompter.shown[0].title, "Termal Yazici Ag Taramasi") << c.what;
        const std::string expected = c.field.empty() ? "Zebra 2844" : c.field;
        EXPECT_EQ(p.printer_name_entry->text().toStdString(), expected) << c.what;
        if (c.field.empty()) {
            EXPECT_EQ(prompter.shown.size(), 1u) << c.what << ": no box";
        } else {
            // The dialog itself is recorded as the first entry, so the message about the chosen
            // address is the second.
            ASSERT_EQ(prompter.shown.size(), 2u) << c.what;
            EXPECT_EQ(prompter.shown[1].kind, "information");
            EXPECT_EQ(prompter.shown[1].title, "Yazici Secildi");
            EXPECT_EQ(prompter.shown[1].text, "Bulunan termal yazici IP'si alana yazildi:\n" + c.field);
        }
        EXPECT_EQ(settings().get_setting("printer_name").to_text(), "Zebra 2844") << c.what << ": only Save stores it";
    }
}

TEST(LinkedDeviceRows, MembersReadAsTheServiceWritesThem) {
    struct Case {
        Map record;
        std::string text;
        std::int64_t id;
    } cases[] = {
        {{{"id", 7}}, "[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif", 7},
        {{{"id", 2.9}, {"active_sessions", "  3 "}, {"device_name", "  "}},
         "[Web]    | Son Görülme: - | Oturum: 3 | IP: - | Durum: Aktif", 2},
        {{{"id", Value()}, {"device_group", 0}, {"device_type", "Web"}, {"is_active_device", "1"}},
         "[Web] Adsız Cihaz | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif", 0},
        {{{"id", true}, {"device_name", 42}, {"is_blocked", "0"}},
         "[Web] 42 | Son Görülme: - | Oturum: 0 | IP: - | Durum: Aktif", 1},
    };
    // The id 2.9 is cut to 2, true reads as 1 and null as 0; "  3 " counts as 3 sessions. A name
    // of two blanks is not empty and stays, which gives the four spaces before the bar. A group of
    // 0 counts as none, so the type is shown, and is_blocked "0" does not block.
    for (const Case& c : cases) {
        const cloud::DeviceRow row = linked_device_row(Value(c.record));
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.id, c.id);
    }
    // This is the failure that ends a fill halfway: text that is no number throws instead of
    // reading as 0. A record that is not an object throws as well.
    EXPECT_THROW(linked_device_row(Value(Map{{"active_sessions", "iki"}})), InvalidValueError);
    EXPECT_THROW(linked_device_row(Value("x")), InvalidValueError);
    // A record without a type counts as a web device. Case is ignored in the comparison, but
    // blanks are not trimmed, so " web" is left out.
    EXPECT_TRUE(is_linked_web_device(Value(Map{})));
    EXPECT_TRUE(is_linked_web_device(Value(Map{{"device_type", "wEb"}})));
    EXPECT_FALSE(is_linked_web_device(Value(Map{{"device_type", "desktop"}})));
    EXPECT_FALSE(is_linked_web_device(Value(Map{{"device_type", " web"}})));
}

}  // namespace
}  // namespace varnek::ui::test
