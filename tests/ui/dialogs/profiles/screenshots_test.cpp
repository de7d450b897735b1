// Pictures of the backup profile picker and the profile manager dialog
// with a few shops' profiles, in Turkish under two colour themes, for a
// look at the layout under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <QApplication>
#include <QCheckBox>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "profiles_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/profiles/backup_profile_picker_dialog.h"
#include "ui/dialogs/profiles/profile_manager_dialog.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/theme_map.h"
#include "ui/theme/theme_resources.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public ProfilesDbTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        ProfilesDbTest::SetUp();
        config::install_default_translations();
        // The ticks of the check boxes, as the program installs them.
        ASSERT_TRUE(install_theme_resources());
        current = add_profile("Merkez Mağaza");
        for (const char* name : {"Kadıköy Şube", "Kapalıçarşı Şube", "Bakırköy Şube"}) add_profile(name);
        add_profile("Eski Depo (kapalı)", /*active=*/0);
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        ProfilesDbTest::TearDown();
    }
    template <typename Shoot>
    void under_two_themes(const Shoot& shoot) {
        const ThemeMap all = build_all_themes(Map{});
        for (const char* theme : {"Green Harmony", "Modern Dark Gold"}) {
            qApp->setStyleSheet(QString::fromStdString(stylesheet_for_theme(
                select_theme_colours(theme, all), tick_image_path(config::paths().resources_dir))));
            std::string slug = theme;
            for (char& c : slug)
                if (c == ' ') c = '_';
            shoot(slug);
        }
    }
    std::string folder;
    std::string current;
};

TEST_F(Screenshots, BackupProfilePickerWithTheCurrentProfileTicked) {
    under_two_themes([&](const std::string& slug) {
        BackupProfilePickerDialog d(db(), current);
        d._checks[1].second->setChecked(true);
        EXPECT_TRUE(varnek::test::save_screenshot(d, folder, "backup_profile_picker_" + slug + ".png"));
    });
}

TEST_F(Screenshots, ProfileManagerDialogWithFourShops) {
    under_two_themes([&](const std::string& slug) {
        ProfileManagerDialog d(config::load_language("TR"), db());
        EXPECT_TRUE(varnek::test::save_screenshot(d, folder, "profile_manager_" + slug + ".png"));
    });
}

}  // namespace
}  // namespace varnek::ui::test
