/*
 * Gets one barcode from a phone in three steps that share request_id. fetch_devices() runs in the
 * constructor and fills the list, send_scan_request() sends the chosen device a request and
 * switches the dialog to a waiting view, and poll_result() asks for the outcome at intervals until
 * there is one. The poll timer is made in the constructor but first armed once a request has been
 * accepted. Device ids travel through the list items as QVariant and come back with their integer
 * or text kind intact.
 */
#include "ui/dialogs/devices/remote_barcode_scanner_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/prompter.h"

namespace varnek::ui::devices {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Keeps the kind of the id: an integer 17 is stored as a qlonglong, a text "17" as a QString, so
// that id_value() can hand the same kind to the request.
QVariant id_data(const Value& id) {
    if (id.is_int()) return QVariant::fromValue<qlonglong>(id.as_int());
    return qs(id.to_text());
}

Value id_value(const QVariant& data) {
    // Must match the type id_data() stores for integers; changing one side alone would send
    // integer ids as text.
    if (data.typeId() == QMetaType::LongLong) return Value(static_cast<long long>(data.toLongLong()));
    return Value(data.toString().toStdString());
}

}  // namespace

RemoteBarcodeScannerDialog::RemoteBarcodeScannerDialog(cloud::CloudAccountSession& tenant, QWidget* parent)
    : CloudDeviceDialog(tenant, parent) {
    setWindowTitle(QStringLiteral("📱 Telefondan Barkod Okut"));
    setFixedSize(350, 400);

    auto* layout = new QVBoxLayout(this);
    info_label = new QLabel(QStringLiteral("Lütfen okuma yapacağınız cihazı seçin:"), this);
    info_label->setWordWrap(true);
    layout->addWidget(info_label);
    device_list = new QListWidget(this);
    layout->addWidget(device_list);

    auto* buttons = new QHBoxLayout();
    cancel_btn = new QPushButton(QStringLiteral("İptal"), this);
    cancel_btn->setAutoDefault(false);
    send_btn = new QPushButton(QStringLiteral("Bu Cihaza İstek Gönder"), this);
    send_btn->setObjectName("primaryButton");
    send_btn->setAutoDefault(false);
    buttons->addWidget(cancel_btn);
    buttons->addWidget(send_btn);
    layout->addLayout(buttons);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(send_btn, &QPushButton::clicked, this, &RemoteBarcodeScannerDialog::send_scan_request);
    keep_enabled_while_waiting(cancel_btn);

    make_poll_timer([this] { poll_result(); });
    fetch_devices();
}

void RemoteBarcodeScannerDialog::fetch_devices() {
    const auto listing = run_request([](cloud::DeviceRequests& r) { return r.list_scanner_devices(); });
    if (!listing) return;
    // Rows are added before the result is looked at, so devices that came with a failed listing
    // are still shown, though sending is disabled.
    for (const cloud::ScannerDevice& d : listing->devices) {
        auto* item = new QListWidgetItem(QStringLiteral("📱 ") + qs(d.name), device_list);
        item->setData(Qt::UserRole, id_data(d.id));
    }
    if (listing->result == cloud::ScannerListing::Result::Failed) {
        info_label->setText(QStringLiteral("Cihazlar alınırken ağ hatası oluştu."));
        send_btn->setEnabled(false);
        return;
    }
    if (device_list->count() == 0) {
        info_label->setText(QStringLiteral(
            "Aktif bağlı bir telefon/web cihazı bulunamadı. Lütfen Ayarlar > Cihaz Yönetimi'nden cihaz bağlayın."));
        send_btn->setEnabled(false);
        return;
    }
    // send_scan_request() does nothing without a current row, so the first one is chosen in
    // advance.
    device_list->setCurrentRow(0);
}

void RemoteBarcodeScannerDialog::send_scan_request() {
    QListWidgetItem* item = device_list->currentItem();
    if (!item) return;
    const Value device_id = id_value(item->data(Qt::UserRole));
    const auto answer = run_request([&device_id](cloud::DeviceRequests& r) { return r.request_scan(device_id); });
    if (!answer) return;
    // After a failed or refused request the list and the button stay as they are, so the user can
    // send again or choose another device.
    if (answer->outcome == cloud::Outcome::Failed) {
        show_answer_box(this, true, "Ağ Hatası", "Sunucuya ulaşılamadı: " + answer->error);
        return;
    }
    if (answer->outcome == cloud::Outcome::Refused) {
        show_answer_box(this, false, "Hata", answer->message);
        return;
    }
    request_id = answer->request_id;
    // With the list and the button gone, the user cannot send a second request that would replace
    // request_id during the polling.
    device_list->hide();
    send_btn->hide();
    info_label->setTextFormat(Qt::RichText);
    info_label->setText(QStringLiteral("⏳ <b>Telefondan barkod okutulması bekleniyor...</b>\n\n"
                                       "(Telefonda kamera otomatik açılacaktır. Lütfen barkodu okutun.)"));
    info_label->setAlignment(Qt::AlignCenter);
    arm_poll(cloud::device_timings().scan_poll_interval_ms);
}

void RemoteBarcodeScannerDialog::poll_result() {
    // request_id is null until a scan request has been accepted; before that there is nothing to
    // ask about.
    if (request_id.is_null()) return;
    const auto poll = run_request([id = request_id](cloud::DeviceRequests& r) { return r.poll_scan(id); });
    if (!poll) return;
    using State = cloud::ScanPoll::State;
    // Completed, Cancelled and Refused end the dialog and return; Waiting leaves the switch and
    // arms the next poll.
    switch (poll->state) {
        case State::Completed:
            scanned_barcode = poll->barcode;
            accept();
            return;
        case State::Cancelled:
            // Stopped first, so that no poll runs while the message is open.
            poll_timer->stop();
            app_prompter().warning(this, "İptal Edildi",
                                   "Telefondan okuma işlemi iptal edildi veya zaman aşımına uğradı.");
            reject();
            return;
        case State::Refused:
            poll_timer->stop();
            app_prompter().warning(this, "Hata", "Geçersiz barkod alındı.");
            reject();
            return;
        case State::Waiting: break;
    }
    arm_poll(cloud::device_timings().scan_poll_interval_ms);
}

void RemoteBarcodeScannerDialog::closeEvent(QCloseEvent* event) {
    if (poll_timer) poll_timer->stop();
    QDialog::closeEvent(event);
}

}  // namespace varnek::ui::devices
