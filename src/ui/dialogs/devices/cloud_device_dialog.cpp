/*
 * Keeps a dialog that waits on cloud requests from being shown or polling after it has ended. done
 * records the end and stops the timer, and arm_poll checks that record before each start. An end
 * inside the constructor sets a second flag, which exec and setVisible obey.
 */
#include "ui/dialogs/devices/cloud_device_dialog.h"

#include "modules/cloud/cloud_client.h"
#include "ui/prompter.h"

namespace varnek::ui::devices {

// requests_ is built from api_token_, so api_token_ must stay declared before it.
CloudDeviceDialog::CloudDeviceDialog(cloud::CloudAccountSession& session, QWidget* parent)
    : QDialog(parent), api_token_(session.get_api_token()), requests_(api_token_, cloud::cloud_base_url()) {}

int CloudDeviceDialog::exec() {
    // done has already run, so an event loop started now would have nothing left to end it.
    if (ended_early_) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CloudDeviceDialog::setVisible(bool visible) {
    // Hiding still goes through, as QDialog::done needs it.
    if (visible && ended_early_) return;
    QDialog::setVisible(visible);
}

void CloudDeviceDialog::done(int result) {
    ended_ = true;
    if (poll_timer) poll_timer->stop();
    QDialog::done(result);
}

void CloudDeviceDialog::end_before_shown() {
    ended_early_ = true;
    done(QDialog::Rejected);
}

void CloudDeviceDialog::make_poll_timer(std::function<void()> tick) {
    poll_timer = new QTimer(this);
    poll_timer->setSingleShot(true);
    connect(poll_timer, &QTimer::timeout, this, std::move(tick));
}

void CloudDeviceDialog::arm_poll(int interval_ms) {
    if (ended_ || !poll_timer) return;
    poll_timer->setInterval(interval_ms);
    poll_timer->start();
}

QList<QPointer<QPushButton>> CloudDeviceDialog::disable_buttons() {
    QList<QPointer<QPushButton>> out;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // Buttons already disabled are left out, so run_request does not enable them afterwards.
        if (!b->isEnabled() || always_enabled_.contains(b)) continue;
        b->setEnabled(false);
        out.append(b);
    }
    return out;
}

void show_answer_box(QWidget* parent, bool critical, const std::string& title, const std::string& text) {
    app_prompter().plain_message(parent, critical ? BoxIcon::Critical : BoxIcon::Warning, title, text);
}

}  // namespace varnek::ui::devices
