/*
 * Runs one pairing attempt from the constructor to the dialog's result. generate_qr() asks for a
 * code, turns its token into a QR image, shows the image and the PIN and arms the poll timer;
 * check_status() then asks about that token and either ends the dialog or arms the timer again.
 * pairing_token links the two steps and is set only once the image exists. The constructor itself
 * calls generate_qr(), so the failures reported there leave through end_before_shown() and not
 * through reject().
 */
#include "ui/dialogs/devices/device_pairing_dialog.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "modules/cloud/cloud_client.h"
#include "ui/prompter.h"

namespace varnek::ui::devices {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// "123456" shows as "123 456"; three characters or fewer whole, then the blank.
QString split_pin(const std::string& pin) {
    const QString p = qs(pin);
    return p.left(3) + " " + p.mid(3);
}

}  // namespace

DevicePairingDialog::DevicePairingDialog(cloud::CloudAccountSession& tenant_manager, QWidget* parent,
                                         const documents::QrEncoder* encoder)
    : CloudDeviceDialog(tenant_manager, parent), base_url(cloud::cloud_base_url() + "/api/devices"),
      encoder_(encoder) {
    setWindowTitle(QStringLiteral("Yeni Web Cihazı Bağla"));
    setFixedSize(420, 620);
    setStyleSheet("background-color: #f5f5f5; color: #333;");

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(14, 14, 14, 14);

    info_label = new QLabel(QStringLiteral("<b>Telefon kamerasından QR Kodu okutun</b><br>veya aşağıdaki PIN kodunu girin."),
                            this);
    info_label->setTextFormat(Qt::RichText);
    info_label->setAlignment(Qt::AlignCenter);
    info_label->setWordWrap(true);
    info_label->setStyleSheet("font-size: 14px;");
    layout->addWidget(info_label);

    qr_label = new QLabel(QStringLiteral("Yükleniyor..."), this);
    qr_label->setAlignment(Qt::AlignCenter);
    qr_label->setFixedSize(360, 360);
    qr_label->setStyleSheet("background-color: white; border-radius: 10px; padding: 8px;");
    layout->addWidget(qr_label, 0, Qt::AlignHCenter);

    pin_label = new QLabel(QStringLiteral("PIN: ..."), this);
    pin_label->setTextFormat(Qt::PlainText);
    pin_label->setAlignment(Qt::AlignCenter);
    pin_label->setStyleSheet("font-size: 28px; font-weight: bold; letter-spacing: 5px; color: #285430;");
    layout->addWidget(pin_label);

    cancel_btn = new QPushButton(QStringLiteral("İptal Et"), this);
    cancel_btn->setStyleSheet(
        "background-color: #D32F2F; color: white; padding: 10px; font-weight: bold; border-radius: 5px;");
    cancel_btn->setAutoDefault(false);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    keep_enabled_while_waiting(cancel_btn);
    layout->addWidget(cancel_btn);

    // Made before generate_qr(), which arms the polling as its last step.
    make_poll_timer([this] { check_status(); });
    generate_qr();
}

void DevicePairingDialog::generate_qr() {
    // Checked before the request, so no pairing code is asked for that could not be drawn.
    if (!encoder_) {
        app_prompter().critical(this, "Eksik Kütüphane",
                                "QR kod kütüphanesi (libqrencode) bulunamadı. Lütfen kurup programı yeniden başlatın.");
        end_before_shown();
        return;
    }
    const auto code = run_request([](cloud::DeviceRequests& r) { return r.request_pairing_code(); });
    if (!code) return;
    auto fail = [this](const std::string& error) {
        show_answer_box(this, true, "Bağlantı Hatası", "Sunucuya ulaşılamadı:\n" + error);
        end_before_shown();
    };
    if (code->outcome == cloud::Outcome::Failed) return fail(code->error);
    if (code->outcome == cloud::Outcome::Refused) {
        show_answer_box(this, true, "Hata", code->message.value_or("Sunucu hatası."));
        end_before_shown();
        return;
    }
    // Nothing has been stored yet: a token that cannot be encoded leaves pairing_token unset and
    // the polling unarmed.
    const std::optional<QImage> image = encoder_->encode(code->pairing_token);
    if (!image) return fail("QR kod oluşturulamadı.");
    pairing_token = code->pairing_token;
    pin_label->setText(split_pin(code->pin_code));
    _qr_pixmap = QPixmap::fromImage(image->convertToFormat(QImage::Format_RGBA8888));
    // The unscaled image stays in _qr_pixmap; the label gets a copy fitted to its fixed 360 by 360
    // size, which is in force before the dialog is shown.
    qr_label->setPixmap(_qr_pixmap->scaled(qr_label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    arm_poll(cloud::device_timings().pairing_poll_interval_ms);
}

void DevicePairingDialog::check_status() {
    // The closure holds its own copy of the token, so it does not depend on the member while the
    // request runs.
    const auto state =
        run_request([token = pairing_token](cloud::DeviceRequests& r) { return r.check_pairing_status(token); });
    if (!state) return;
    if (*state == cloud::PairingState::Paired) {
        accept();
        return;
    }
    if (*state == cloud::PairingState::Expired) {
        // Stopped before the message opens, so that no further poll starts while the user reads
        // it.
        poll_timer->stop();
        app_prompter().warning(this, "Süre Doldu", "Güvenlik nedeniyle kodun süresi doldu. Lütfen tekrar deneyin.");
        reject();
        return;
    }
    // Neither paired nor expired: wait one more interval and ask again.
    arm_poll(cloud::device_timings().pairing_poll_interval_ms);
}

void DevicePairingDialog::closeEvent(QCloseEvent* event) {
    // Ends the polling before the dialog closes; the check covers a close without a timer.
    if (poll_timer) poll_timer->stop();
    QDialog::closeEvent(event);
}

}  // namespace varnek::ui::devices
