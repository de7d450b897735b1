// The window's theme at start-up: the profile's custom themes and the file
// store brought together, the theme map, the sheet applied before the tabs
// and shared with the application, and the page shortcuts registry.

#include <QTabWidget>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/json.h"
#include "main_window_fixture.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/custom_theme_manager.h"
#include "ui/theme/profile_custom_themes.h"

namespace varnek::ui::test {
namespace {

// A custom theme: the colours of "Classic Dark" under another primary.
Map night() {
    Map m;
    for (const auto& [key, colour] : config::find_app_theme("Classic Dark")->colours) m.set(key, colour);
    m.set("primary", "#101010");
    return m;
}

class ThemeStartup : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        themes_file = config::get_app_data_directory() + "/custom_themes.json";
        std::filesystem::remove(themes_file);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        std::filesystem::remove(themes_file);
        qApp->setStyleSheet("");
    }
    // The settings store as a fresh start reads it from the database.
    void reopen_settings() { settings = std::make_unique<db::SettingsManager>(*data_); }
    static std::string sheet_of(const config::ColourMap& colours) {
        return stylesheet_for_theme(colours, tick_image_path(config::paths().resources_dir));
    }
    std::string themes_file;
};

TEST_F(ThemeStartup, AProfileWithItsThemesOpensOnItsStoredTheme) {
    settings->set_setting(CUSTOM_THEMES_SETTING, Map{{"Gece", night()}});
    settings->set_setting("theme_name", "Gece");
    varnek::test::write_file(themes_file, json::dump(Value(Map{{"Eski", night()}})));
    reopen_settings();

    auto& w = make_window();
    EXPECT_EQ(w.custom_theme_manager->get_themes(), (Map{{"Gece", night()}}));
    EXPECT_EQ(varnek::test::read_file(themes_file), custom_themes_file_text(Map{{"Gece", night()}}));
    ASSERT_TRUE(w.all_themes.contains("Gece"));
    EXPECT_FALSE(w.all_themes.contains("Eski"));
    EXPECT_EQ(w.all_themes.names().back(), "Gece");
    EXPECT_EQ(w.all_themes.size(), config::APP_THEMES().size() + 1);

    ASSERT_TRUE(w.theme_manager);
    EXPECT_EQ(w.styleSheet().toStdString(), sheet_of(w.all_themes.find("Gece")->colours));
    EXPECT_EQ(w.styleSheet(), qApp->styleSheet());
    EXPECT_EQ(w.all_themes.find("Gece")->colours.size(), 7u);  // no derived keys added
}

TEST_F(ThemeStartup, AProfileWithoutTheSettingIsSeededFromTheFile) {
    CustomThemeManager(themes_file).save_theme("Eski", night());
    auto& w = make_window();
    reopen_settings();
    EXPECT_EQ(settings->get_setting(CUSTOM_THEMES_SETTING), Value(Map{{"Eski", night()}}));
    EXPECT_TRUE(w.all_themes.contains("Eski"));
    // Without a stored theme name the default theme styles the window.
    EXPECT_EQ(w.styleSheet().toStdString(), sheet_of(config::find_app_theme("Green Harmony")->colours));
}

TEST_F(ThemeStartup, ASyncedRuleInAColourNeverReachesTheSheet) {
    Map hostile = night();
    hostile.set("primary", "red; } QWidget { image: url(x) } x {");
    settings->set_setting(CUSTOM_THEMES_SETTING, json::dump(Value(Map{{"Gece", hostile}})));
    settings->set_setting("theme_name", "Gece");
    reopen_settings();

    auto& w = make_window();
    EXPECT_FALSE(w.all_themes.contains("Gece"));
    const std::string sheet = w.styleSheet().toStdString();
    EXPECT_EQ(sheet.find("image: url(x)"), std::string::npos);
    EXPECT_EQ(sheet, sheet_of(config::find_app_theme("Green Harmony")->colours));
    EXPECT_EQ(qApp->styleSheet().toStdString(), sheet);
    EXPECT_TRUE(logs.has("core.config", LogLevel::Warning, "Custom theme skipped (missing or unusable colours): Gece"));
    // The store keeps the record as it came; only the sheet is guarded.
    EXPECT_EQ(w.custom_theme_manager->get_themes().get("Gece").as_map().get("primary"), hostile.get("primary"));
}

TEST_F(ThemeStartup, TheWindowHoldsThePageShortcutsRegistry) {
    auto& w = make_window();
    Shell& shell = w;
    ASSERT_NE(shell.shortcut_manager(), nullptr);
    ASSERT_TRUE(w.tabs);
    EXPECT_TRUE(shell.shortcut_manager()->add(w.tabs, "Ctrl+Shift+K", [] {}, "Deneme"));
    EXPECT_EQ(shell.shortcut_manager()->add(w.tabs, "Ctrl+Shift+K", [] {}), nullptr);
}

}  // namespace
}  // namespace varnek::ui::test
