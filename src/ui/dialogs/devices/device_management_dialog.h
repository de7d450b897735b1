#pragma once
// Lists the web devices linked to the shop's cloud account and removes
// (blocks) the chosen one after a question. It has no result of its own.

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "ui/dialogs/devices/cloud_device_dialog.h"

namespace varnek::ui::devices {

class DeviceManagementDialog : public CloudDeviceDialog {
    Q_OBJECT
public:
    explicit DeviceManagementDialog(cloud::CloudAccountSession& tenant_manager, QWidget* parent = nullptr);

    void load_devices();
    void delete_selected_device();
    void _on_row_changed(int row);
    // The headers of both requests: Authorization only.
    std::vector<std::pair<std::string, std::string>> _auth_headers() const;

    const std::optional<std::string>& api_token() const { return api_token_; }
    std::string base_url;
    List devices;

    QPointer<QListWidget> list_widget;
    QPointer<QPushButton> refresh_btn;
    QPointer<QPushButton> delete_btn;
};

}  // namespace varnek::ui::devices
