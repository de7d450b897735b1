#include "ui/theme/theme_resources.h"

#include <QFile>
#include <QString>
#include <filesystem>

#include "core/config/app_config.h"

// Resources of a static library are registered by hand, from the global
// namespace.
static void register_theme_resources() { Q_INIT_RESOURCE(resources); }

namespace varnek::ui {

bool install_theme_resources() {
    register_theme_resources();
    const std::filesystem::path target = std::filesystem::path(config::paths().resources_dir) / "check.png";
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) return true;
    const QString path = QString::fromStdString(target.string());
    if (!QFile::copy(":/images/check.png", path)) {
        config::logger().warning("Tick image could not be installed: " + target.string());
        return false;
    }
    // Files copied out of the resources are read-only; the shop may replace it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    return true;
}

}  // namespace varnek::ui
