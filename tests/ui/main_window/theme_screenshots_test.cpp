// Pictures of the main window in each built-in theme and in a custom one,
// for a look at the colours under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots and QT_QPA_PLATFORM=xcb under
// xvfb-run -a, filtered to MainWindowThemeScreenshots*.


#include "core/text.h"
#include "main_window_fixture.h"
#include "support/screenshots.h"
#include "ui/theme/profile_custom_themes.h"
#include "ui/theme/theme_resources.h"

namespace varnek::ui::test {
namespace {

class MainWindowThemeScreenshots : public MainWindowTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        MainWindowTest::SetUp();
        install_theme_resources();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        qApp->setStyleSheet("");
    }
    std::string folder;
};

TEST_F(MainWindowThemeScreenshots, EveryTheme) {
    settings->set_setting(CUSTOM_THEMES_SETTING,
                          Map{{"Gece Mavisi", Map{{"primary", "#0b1d3a"}, {"secondary", "#23406e"},
                                                  {"background", "#101820"}, {"text_dark", "#e8eef7"},
                                                  {"text_light", "#ffffff"}, {"danger", "#c62828"},
                                                  {"warning", "#ffb300"}}}});
    std::vector<std::string> names;
    for (const config::Theme& t : config::APP_THEMES()) names.push_back(t.name);
    names.push_back("Gece Mavisi");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        settings->set_setting("theme_name", name);
        auto& w = make_window();
        w.resize(1400, 800);
        const std::string file = "main_window_" + text::replace_all(text::lower_ascii(name), " ", "_") + ".png";
        ASSERT_TRUE(varnek::test::save_screenshot(w, folder, file));
        window.reset();
    }
}

}  // namespace
}  // namespace varnek::ui::test
