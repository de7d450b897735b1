/*
 * Fills a list with the web devices of a cloud account and removes the one the user picks. The
 * constructor builds the widgets, connects the signals and loads the list last, so the dialog
 * opens already filled. A device row carries its id under Qt::UserRole; deleting reads that id,
 * asks the user, sends the removal and then loads the list again instead of editing it in place.
 * Both requests go through run_request(), and an empty result from it ends the step without a
 * message.
 */
#include "ui/dialogs/devices/device_management_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "modules/cloud/cloud_client.h"
#include "ui/prompter.h"

namespace varnek::ui::devices {

DeviceManagementDialog::DeviceManagementDialog(cloud::CloudAccountSession& tenant_manager, QWidget* parent)
    : CloudDeviceDialog(tenant_manager, parent), base_url(cloud::cloud_base_url() + "/api/devices") {
    setWindowTitle(QStringLiteral("Bağlı Web Cihazları"));
    setMinimumSize(520, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* label = new QLabel(QStringLiteral("Bu kullanıcıya ait web cihazlarını buradan silebilirsiniz."), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    list_widget = new QListWidget(this);
    layout->addWidget(list_widget);
    auto* row = new QHBoxLayout();
    refresh_btn = new QPushButton(QStringLiteral("Yenile"), this);
    refresh_btn->setAutoDefault(false);
    delete_btn = new QPushButton(QStringLiteral("Seçili Cihazı Sil"), this);
    delete_btn->setObjectName("dangerButton");
    delete_btn->setAutoDefault(false);
    delete_btn->setEnabled(false);
    row->addWidget(refresh_btn);
    row->addStretch();
    row->addWidget(delete_btn);
    layout->addLayout(row);

    connect(list_widget, &QListWidget::currentRowChanged, this, &DeviceManagementDialog::_on_row_changed);
    connect(refresh_btn, &QPushButton::clicked, this, &DeviceManagementDialog::load_devices);
    connect(delete_btn, &QPushButton::clicked, this, &DeviceManagementDialog::delete_selected_device);
    load_devices();
}

std::vector<std::pair<std::string, std::string>> DeviceManagementDialog::_auth_headers() const {
    return {{"Authorization", "Bearer " + api_token_.value_or("")}};
}

// The row is -1 when nothing is current, so clearing the list also turns the delete button off.
void DeviceManagementDialog::_on_row_changed(int row) { delete_btn->setEnabled(row >= 0); }

void DeviceManagementDialog::load_devices() {
    list_widget->clear();
    devices.clear();
    const auto listing = run_request([](cloud::DeviceRequests& r) { return r.list_devices(); });
    if (!listing) return;
    std::string error = listing->error;
    if (listing->ok) {
        devices = listing->devices;
        if (devices.empty()) {
            // This row gets no id. Reading its Qt::UserRole gives 0, which
            // delete_selected_device() turns away, and the disabled list keeps it from being
            // picked.
            list_widget->addItem(QStringLiteral("Kayıtlı web cihazı bulunamadı."));
            list_widget->setEnabled(false);
            delete_btn->setEnabled(false);
            return;
        }
        list_widget->setEnabled(true);
        // A record that device_row() throws on puts the exception's text into error and drops to
        // the failure path below. Rows added before it stay visible, but the list is disabled.
        try {
            for (const Value& record : devices) {
                const cloud::DeviceRow row = cloud::device_row(record);
                auto* item = new QListWidgetItem(QString::fromStdString(row.text), list_widget);
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(row.id));
            }
            // Makes row 0 current, which fires _on_row_changed(0) and enables the delete button.
            list_widget->setCurrentRow(0);
            return;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    list_widget->setEnabled(false);
    delete_btn->setEnabled(false);
    show_answer_box(this, true, "Hata", "Cihaz listesi alınamadı:\n" + error);
}

void DeviceManagementDialog::delete_selected_device() {
    QListWidgetItem* item = list_widget->currentItem();
    if (!item) return;
    const qlonglong id = item->data(Qt::UserRole).toLongLong();
    // toLongLong() gives 0 for missing or unreadable data, so only ids from 1 upwards go on.
    if (id <= 0) return;
    if (!app_prompter().question(this, "Cihazı Sil",
                                 "Seçili cihaz engellenecek ve bu cihazdaki web oturumları sonlanacaktır.\n"
                                 "Devam etmek istiyor musunuz?"))
        return;
    const auto removal = run_request([id](cloud::DeviceRequests& r) { return r.remove_device(id); });
    if (!removal) return;
    if (!removal->ok) {
        show_answer_box(this, true, "Hata", "Cihaz silinemedi:\n" + removal->error);
        return;
    }
    app_prompter().information(this, "Başarılı", "Cihaz silindi.");
    load_devices();
}

}  // namespace varnek::ui::devices
