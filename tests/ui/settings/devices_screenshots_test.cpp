// A picture of the Device Management sub-tab as an admin sees it, with a
// stored label printer and three phones linked to the cloud account, in
// the shipped Turkish texts, for a look at the layout under a real X
// server. Runs only when VARNEK_SCREENSHOT_DIR names a folder (outside the
// repository), e.g. with QT_QPA_PLATFORM=xcb and LC_ALL=tr_TR.UTF-8 under
// xvfb-run -a, filtered to DevicesScreenshots*.

#include <QTabWidget>
#include <filesystem>

#include "core/config/language.h"
#include "devices_fixture.h"
#include "support/screenshots.h"
#include "ui/theme/app_theme_manager.h"

namespace varnek::ui::test {
namespace {

class DevicesScreenshots : public DevicesTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        DevicesTest::SetUp();
        config::install_default_translations();
        host->lang_ = config::load_language("TR");
    }
    std::string folder;
};

TEST_F(DevicesScreenshots, DeviceManagementTabWithLinkedPhones) {
    settings().set_setting("printer_type", "TSPL");
    settings().set_setting("printer_name", "192.168.1.50");
    with_session();
    answer_list(List{
        Map{{"id", 12}, {"device_name", "Kasa Telefonu"}, {"device_group", "Mağaza"}, {"last_seen_at", "2026-12-19 14:02"},
            {"active_sessions", 2}, {"ip_address", "192.168.1.34"}, {"is_active_device", 1}},
        Map{{"id", 15}, {"device_name", "Ayşe'nin Telefonu"}, {"last_active_at", "2026-12-18 18:45"},
            {"active_sessions", 1}, {"ip_address", "192.168.1.41"}},
        Map{{"id", 21}, {"device_name", "Eski Tablet"}, {"last_login", "2026-11-02 09:10"}, {"is_blocked", 1}},
    });
    SettingsPage& p = build_and_fill();
    AppThemeManager(*host, settings(), all_themes).apply_theme();
    p.setParent(nullptr);
    p.resize(1100, 720);
    tabs().setCurrentIndex(4);
    p.setStyleSheet(host->styleSheet());
    EXPECT_EQ(p.device_list_widget->count(), 3);
    EXPECT_TRUE(varnek::test::save_screenshot(p, folder, "settings_device_management.png"));
    p.setParent(host.get());
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace varnek::ui::test
