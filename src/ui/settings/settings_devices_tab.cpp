// The Device Management sub-tab: whether the shop works with barcodes, the
// label printer's language and name or address (with the network scan for
// printers), the pairing of a phone, and the web devices linked to the
// shop's cloud account, each removable. The three settings are only shown
// here and stored by Save; the device actions act at once. The cloud calls
// run on the GUI thread and wait for their answer (10 s at most).

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/db/settings_manager.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/cloud/cloud_client.h"
#include "modules/cloud/device_requests.h"
#include "ui/dialogs/devices/cloud_device_dialog.h"
#include "ui/dialogs/devices/device_dialog_openers.h"
#include "ui/prompter.h"
#include "ui/settings/linked_device_rows.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"

namespace varnek::ui {

namespace {

// Turns cloud device records into list rows and builds the tab that shows them. The pure helpers
// come first: they decide which members count as empty, which records are web devices and how a
// row reads. refresh_devices then drives the list through session, token, request, filter and
// fill, and the refresh button, the first timed fill, a finished removal and the pairing callback
// all lead to it. Each row keeps its device id as item data, which the removal reads back. Widgets
// are shared through the SettingsPage, and the handlers check those pointers before use.
QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* DEVICES_TITLE = "Cihaz Y\xC3\xB6netimi";
constexpr const char* NO_DEVICE_TEXT = "Aktif ba\xC4\x9Fl\xC4\xB1 cihaz bulunamad\xC4\xB1.";

// A member as text: a text unchanged, anything else non-empty in its text
// form (numbers in decimal); "" when empty.
std::string member_text(const Value& v) {
    if (v.is_string()) return v.as_string();
    // A number 5 gives "5", while 0 and false count as empty and give "".
    return is_empty_member(v) ? std::string() : v.to_text();
}

// The order of the keys is their priority, and an empty member is passed over like an absent
// value: with device_group "" and device_type "web" the result is "web". The fallback is returned
// when no key yields anything.
std::string first_text(const Value& record, std::initializer_list<const char*> keys, const std::string& fallback) {
    for (const char* key : keys)
        if (const Value& v = record[key]; !is_empty_member(v)) return member_text(v);
    return fallback;
}

// Empty members, such as null or "", become 0 here and never reach cloud::whole_number.
std::int64_t whole(const Value& v) { return is_empty_member(v) ? 0 : cloud::whole_number(v); }

}  // namespace

// Null, false, zero and empty texts, lists or maps all count as empty, so a service may send any
// of them for "no value". The text "0" is not empty, as it has a character.
bool is_empty_member(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return true;
        case Value::Type::Bool: return !v.as_bool();
        case Value::Type::Int: return v.as_int() == 0;
        case Value::Type::Double: return v.as_double() == 0.0;
        case Value::Type::String: return v.as_string().empty();
        case Value::Type::List: return v.as_list().empty();
        case Value::Type::Map: return v.as_map().empty();
        default: return !v.truthy();
    }
}

// A record with an empty type counts as a web device, and letter case is ignored: "", "web" and
// "WEB" pass, "phone" does not. A record that is not a map throws, which refresh_devices reports
// as a failed listing.
bool is_linked_web_device(const Value& record) {
    if (!record.is_map()) throw InvalidValueError("Cihaz kayd\xC4\xB1 bir JSON nesnesi de\xC4\x9Fil.");
    const std::string type = member_text(record["device_type"]);
    return type.empty() || QString::fromStdString(type).toLower() == "web";
}

// Builds the id and the display line, filling gaps with fixed texts. A record with id 7,
// device_name "Tablet", active_sessions 2 and is_active_device 1 reads "[Web] Tablet", then "-"
// for last seen, 2 sessions, "-" for the address and the state "Aktif".
cloud::DeviceRow linked_device_row(const Value& record) {
    if (!record.is_map()) throw InvalidValueError("Cihaz kayd\xC4\xB1 bir JSON nesnesi de\xC4\x9Fil.");
    cloud::DeviceRow row;
    // An empty id becomes 0. Such a row is still shown, but the removal refuses ids that are not
    // above 0.
    row.id = whole(record["id"]);
    const std::string name = first_text(record, {"device_name"}, "Ads\xC4\xB1z Cihaz");
    const std::string group = first_text(record, {"device_group", "device_type"}, "Web");
    const std::string last_seen = first_text(record, {"last_seen_at", "last_active_at", "last_login"}, "-");
    const std::int64_t sessions = whole(record["active_sessions"]);
    const std::string address = first_text(record, {"ip_address"}, "-");
    std::string state;
    // The presence of is_active_device decides, not its value: if it is there, even as null,
    // is_blocked is ignored, and null gives 0 and so "Pasif". Without it, is_blocked 1 gives
    // "Engelli" and other values give "Aktif".
    if (record.as_map().contains("is_active_device"))
        state = whole(record["is_active_device"]) == 1 ? "Aktif" : "Pasif";
    else
        state = whole(record["is_blocked"]) == 1 ? "Engelli" : "Aktif";
    row.text = "[" + group + "] " + name + " | Son G\xC3\xB6r\xC3\xBClme: " + last_seen +
               " | Oturum: " + std::to_string(sessions) + " | IP: " + address + " | Durum: " + state;
    return row;
}

QWidget* SettingsScreen::build_device_tab() {
    SettingsPage& p = page();
    const db::SettingsManager& settings = host_.services.settings_manager;
    auto* device_tab = new QWidget(&p);
    auto* device_layout = new QVBoxLayout(device_tab);

    auto* barcode_group = new QGroupBox(q(text("barcode_and_printer", "Barcode & Printer")));
    auto* barcode_layout = new QFormLayout(barcode_group);
    auto* use_barcode = new QCheckBox(q(text("i_use_barcode_system", "I use a barcode system")));
    p.use_barcode_checkbox = use_barcode;
    use_barcode->setChecked(settings.get_setting("use_barcode_system", true).truthy());
    barcode_layout->addRow(QString::fromUtf8("Barkod Kullan\xC4\xB1m\xC4\xB1:"), use_barcode);

    auto* printer_type = new QComboBox();
    p.printer_type_combo = printer_type;
    printer_type->addItems({"ZPL", "TSPL"});
    const Value stored_type = settings.get_setting("printer_type", "ZPL");
    // Just these two exact texts are taken over. Any other stored value, "zpl" in small letters
    // included, leaves the first entry, ZPL, selected.
    if (stored_type.is_string() && (stored_type.as_string() == "ZPL" || stored_type.as_string() == "TSPL"))
        printer_type->setCurrentText(q(stored_type.as_string()));
    barcode_layout->addRow(q(text("thermal_printer_lang", "Thermal Printer Lang:")), printer_type);

    auto* printer_name = new QLineEdit();
    p.printer_name_entry = printer_name;
    // The c is written as \x63 because a plain c after \xB1 would be read as one more hex digit of
    // that escape.
    printer_name->setPlaceholderText(
        QString::fromUtf8("Yaz\xC4\xB1\x63\xC4\xB1 Ad\xC4\xB1 veya IP (\xC3\xB6rn: Zebra 2844 / 192.168.1.50)"));
    const Value stored_name = settings.get_setting("printer_name", "");
    // An empty stored value gives an empty field, so the placeholder shows; a value that is not
    // text is shown in its text form.
    printer_name->setText(stored_name.truthy() ? q(stored_name.to_text()) : QString());
    auto* printer_row = new QHBoxLayout();
    printer_row->addWidget(printer_name, 1);
    auto* scan = new QPushButton("Agi Tara");
    p.printer_scan_btn = scan;
    scan->setToolTip("Yerel agda 9100 portu acik termal yazicilari bulur.");
    QObject::connect(scan, &QPushButton::clicked, scan, [this] {
        guarded("Printer discovery failed", [&] { _open_thermal_printer_discovery_dialog(); });
    });
    printer_row->addWidget(scan);
    barcode_layout->addRow(q(text("printer_name_ip", "Printer Name / IP:")), printer_row);
    device_layout->addWidget(barcode_group);

    auto* pair_btn = new QPushButton(q(text("pair_new_web_device", "\xF0\x9F\x93\xB7 Pair New Web Device (QR Code)")));
    pair_btn->setObjectName("primaryButton");
    pair_btn->setMinimumHeight(50);
    pair_btn->setStyleSheet("font-size: 15px; font-weight: bold; margin-top: 10px;");
    QObject::connect(pair_btn, &QPushButton::clicked, pair_btn,
                     [this] { guarded("Device pairing failed", [&] { _open_device_pairing_dialog(); }); });
    p.pair_new_device_btn = pair_btn;
    device_layout->addWidget(pair_btn);

    auto* list_group = new QGroupBox(q(text("active_devices", "Active Devices")));
    auto* list_layout = new QVBoxLayout(list_group);
    auto* list = new QListWidget();
    p.device_list_widget = list;
    list->setMinimumHeight(170);
    list_layout->addWidget(list);
    auto* list_btn_row = new QHBoxLayout();
    auto* refresh = new QPushButton(q(text("refresh_list", "Refresh List")));
    p.device_refresh_btn = refresh;
    auto* remove = new QPushButton(q(text("delete_selected_device", "Delete Selected Device")));
    p.device_delete_btn = remove;
    remove->setObjectName("dangerButton");
    // Delete stays off until a row is current; _on_device_list_selection_changed switches it on.
    remove->setEnabled(false);
    list_btn_row->addWidget(refresh);
    list_btn_row->addStretch();
    list_btn_row->addWidget(remove);
    list_layout->addLayout(list_btn_row);
    device_layout->addWidget(list_group);

    QObject::connect(refresh, &QPushButton::clicked, refresh,
                     [this] { guarded("Device list refresh failed", [&] { _refresh_device_management_view(); }); });
    QObject::connect(remove, &QPushButton::clicked, remove,
                     [this] { guarded("Device removal failed", [&] { _delete_selected_linked_device(); }); });
    // Must be connected before the list is filled, since the fill relies on this signal to enable
    // Delete.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        guarded("Device selection failed", [&] { _on_device_list_selection_changed(row); });
    });
    // The first fill asks the cloud, so it comes from the event loop once
    // the window stands; it greets nobody with a box when there is no
    // cloud session.
    QTimer::singleShot(50, list, [this] { guarded("Device list refresh failed", [&] { refresh_devices(false); }); });

    device_layout->addWidget(new QLabel(q(text(
        "device_list_info", "Active web, computer, and phone devices are listed here. You can select and delete them."))));
    device_layout->addStretch();
    return device_tab;
}

void SettingsScreen::_refresh_device_management_view() { refresh_devices(true); }

// The flag governs just the box for a missing cloud session; failures of the token, the request or
// the records show a box either way. The exits after the list is cleared, other than success,
// leave the list and Delete disabled.
void SettingsScreen::refresh_devices(bool tell_no_session) {
    SettingsPage& p = page();
    QListWidget* list = p.device_list_widget;
    if (!list) return;
    QPushButton* remove = p.device_delete_btn;
    const auto disable = [&] {
        list->setEnabled(false);
        if (remove) remove->setEnabled(false);
    };
    // Cleared before the cloud is asked, so a failed refresh does not leave the old devices on
    // display.
    list->clear();

    const std::unique_ptr<cloud::CloudAccountSession> session = devices::make_cloud_session();
    if (!session) {
        list->addItem(QString::fromUtf8(devices::NO_CLOUD_SESSION_TEXT));
        disable();
        if (tell_no_session)
            app_prompter().warning(host_.shell.window(), "Kullan\xC4\xB1lam\xC4\xB1yor", devices::NO_CLOUD_SESSION_TEXT);
        return;
    }
    const auto fail = [&](const std::string& error) {
        disable();
        devices::show_answer_box(host_.shell.window(), false, DEVICES_TITLE, "Cihazlar al\xC4\xB1namad\xC4\xB1:\n" + error);
    };
    const std::optional<std::string> token = session->get_api_token();
    // A missing token and an empty one are treated alike, and no request is sent.
    if (!token || token->empty()) return fail(cloud::NO_TOKEN_TEXT);
    const cloud::DeviceListing listing = cloud::DeviceRequests(token, cloud::cloud_base_url()).list_devices();
    if (!listing.ok) return fail(listing.error);
    try {
        // All records are filtered before the first row is added, so one that is not a map stops
        // the fill with the list still empty.
        List web;
        for (const Value& record : listing.devices)
            if (is_linked_web_device(record)) web.push_back(record);
        if (web.empty()) {
            list->addItem(QString::fromUtf8(NO_DEVICE_TEXT));
            // The text just added is a message and not a device, so the list is disabled to keep
            // it from being picked.
            disable();
            return;
        }
        // Undoes the disabling left by an earlier refresh that failed or found nothing.
        list->setEnabled(true);
        for (const Value& record : web) {
            const cloud::DeviceRow row = linked_device_row(record);
            auto* item = new QListWidgetItem(q(row.text));
            // The id travels with the row, so the removal depends neither on the row's position
            // nor on its text.
            item->setData(Qt::UserRole, qlonglong(row.id));
            list->addItem(item);
        }
        // Making the first row current emits currentRowChanged, whose handler turns Delete on
        // again.
        list->setCurrentRow(0);
    } catch (const std::exception& e) {
        // If a later row throws, the rows already added stay visible, but the list and Delete are
        // disabled.
        fail(e.what());
    }
}

void SettingsScreen::_on_device_list_selection_changed(int row) {
    // The row is -1 when nothing is current, which turns the button off.
    if (QPushButton* remove = page().device_delete_btn) remove->setEnabled(row >= 0);
}

// Checks the selection and id before asking the user, and contacts the cloud after the answer is
// yes. Any failure ends in one box and leaves the list as it was.
void SettingsScreen::_delete_selected_linked_device() {
    QListWidget* list = page().device_list_widget;
    if (!list || !list->currentItem()) return;
    bool is_number = false;
    // Message rows carry no data under this role, so the conversion clears is_number and they
    // cannot be sent for removal.
    const qlonglong id = list->currentItem()->data(Qt::UserRole).toLongLong(&is_number);
    // Only a whole-number id above 0 goes back to the service.
    if (!is_number || id <= 0) return;
    QWidget* window = host_.shell.window();
    if (!app_prompter().question(window, "Cihaz\xC4\xB1 Sil", "Se\xC3\xA7ili ba\xC4\x9Fl\xC4\xB1 telefonu silmek istiyor musunuz?"))
        return;
    const auto fail = [&](const std::string& error) {
        devices::show_answer_box(window, false, DEVICES_TITLE, "Cihaz silinemedi:\n" + error);
    };
    const std::unique_ptr<cloud::CloudAccountSession> session = devices::make_cloud_session();
    if (!session) return fail(devices::NO_CLOUD_SESSION_TEXT);
    const std::optional<std::string> token = session->get_api_token();
    if (!token || token->empty()) return fail(cloud::NO_TOKEN_TEXT);
    const cloud::DeviceRemoval removal = cloud::DeviceRequests(token, cloud::cloud_base_url()).remove_device(id);
    if (!removal.ok) return fail(removal.error);
    app_prompter().information(window, "Ba\xC5\x9F\x61r\xC4\xB1l\xC4\xB1", "Cihaz silindi.");
    // The list is fetched again instead of dropping the row here, so it shows what the service now
    // reports.
    refresh_devices(true);
}

void SettingsScreen::_open_device_pairing_dialog() {
    // The dialog gets a callback that reloads this tab's list, with the box for a missing session
    // switched on.
    devices::open_device_pairing_dialog(host_.shell.window(), [this] { refresh_devices(true); });
}

// Passes no callback, so this call does not reload the tab's own list.
void SettingsScreen::_open_device_management_dialog() { devices::open_device_management_dialog(host_.shell.window()); }

// The chosen address is put in the entry field and not written to the settings; it takes effect as
// a setting once the page is saved.
void SettingsScreen::_open_thermal_printer_discovery_dialog() {
    ThermalPrinterDiscoveryDialog dialog(host_.shell.window(), printer_probes);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    // An address of nothing but white space counts as no choice, and the field keeps its old text.
    const std::string address = text::strip(dialog.selected_printer_ip);
    if (address.empty()) return;
    // Fetched after the dialog has closed, because events run while it is open and the field may
    // have gone by then.
    QLineEdit* field = page().printer_name_entry;
    if (!field) return;
    field->setText(q(address));
    app_prompter().information(host_.shell.window(), "Yazici Secildi",
                               "Bulunan termal yazici IP'si alana yazildi:\n" + address);
}

}  // namespace varnek::ui
