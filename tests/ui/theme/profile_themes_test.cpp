// The profile's copy of the custom themes, the start-up step that brings it
// and the file store together, and the sheet applied from the profile's
// theme setting.

#include <QApplication>
#include <QMainWindow>
#include <filesystem>

#include "core/config/app_config.h"

#include "core/json.h"
#include "support/test_env.h"
#include "theme_profile_fixture.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/custom_theme_manager.h"
#include "ui/theme/profile_custom_themes.h"
#include "ui/theme/theme_map.h"

namespace varnek::ui::test {
namespace {

// Carries custom themes along the route of a program start: from the profile setting or the theme
// file, through load_profile_custom_themes into a CustomThemeManager, then through
// build_all_themes and AppThemeManager into the style sheet. The cases share the fixture's
// database and themes_file; where a test needs an old file, it writes it before it makes the
// store. Tests that apply a sheet clear it from the application again. night() gives the
// seven-colour record used as the custom theme.
Map night() {
    return Map{{"primary", "#101010"},   {"secondary", "#202020"},  {"background", "#303030"},
               {"text_dark", "#fafafa"}, {"text_light", "#fbfbfb"}, {"danger", "#aa0000"},
               {"warning", "#ffaa00"}};
}

// The decoder takes a map or the JSON text of an object; other input, or text that does not parse,
// gives an empty map and not an error. Entries are judged one by one: "Karma" keeps primary and
// loses n, z and m, while "Bos" loses its only pair and stays as an empty theme.
TEST(CustomThemesSetting, ReadsMapsAndJsonTextAlikeAndDropsWhatIsNoTheme) {
    const Map clean{{"Gece", night()}};
    const struct {
        const char* what;
        Value setting;
        Map expected;
    } cases[] = {
        {"a map", Map{{"Gece", night()}}, clean},
        {"text holding the same object", json::dump(Value(Map{{"Gece", night()}})), clean},
        {"text with blanks around it", "  " + json::dump(Value(Map{{"Gece", night()}})) + "\n", clean},
        {"blank text", "   ", {}},
        {"a JSON list", "[]", {}},
        {"text that is no JSON", "{Gece: ", {}},
        {"a JSON number", "12", {}},
        {"none", Value(), {}},
        {"a number", 5, {}},
        {"a list", List{Value(Map{{"Gece", night()}})}, {}},
        {"a theme that is no map, a blank name", Map{{"Liste", List{}}, {"   ", night()}, {"Metin", "#111111"}}, {}},
        {"names trimmed, a later equal name replaces the earlier",
         Map{{" Gece ", Map{{"primary", "#111111"}}}, {"Gece", Map{{"primary", "#222222"}}}},
         Map{{"Gece", Map{{"primary", "#222222"}}}}},
        {"pairs whose value is no text are dropped",
         Map{{"Karma", Map{{"primary", "#111111"}, {"n", 3}, {"z", Value()}, {"m", Map{{"a", "b"}}}}},
             {"Bos", Map{{"n", 1}}}},
         Map{{"Karma", Map{{"primary", "#111111"}}}, {"Bos", Map{}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode_custom_themes_setting(c.setting), c.expected);
    }
}

using ProfileThemes = ThemeProfileTest;

// When both sides hold themes the setting wins outright: "Eski" from the file is not merged in,
// and store and file both end with "Gece" alone.
TEST_F(ProfileThemes, AProfileWithTheSettingReplacesTheFileStore) {
    settings->set_setting(CUSTOM_THEMES_SETTING, Map{{"Gece", night()}});
    varnek::test::write_file(themes_file, json::dump(Value(Map{{"Eski", night()}})));

    // Reading through a second settings store shows that the value reached the database and not
    // just the memory of the first.
    auto opened = reopened_settings();
    CustomThemeManager store(themes_file);
    load_profile_custom_themes(*opened, store);
    EXPECT_EQ(store.get_themes(), (Map{{"Gece", night()}}));
    EXPECT_EQ(varnek::test::read_file(themes_file), custom_themes_file_text(Map{{"Gece", night()}}));
}

// An empty map counts as a setting that is present, so it clears the file down to {}. Only a
// missing setting lets the file's themes stand.
TEST_F(ProfileThemes, AnEmptyMapInTheSettingEmptiesTheFileStore) {
    settings->set_setting(CUSTOM_THEMES_SETTING, Map{});
    varnek::test::write_file(themes_file, json::dump(Value(Map{{"Eski", night()}})));
    auto opened = reopened_settings();
    CustomThemeManager store(themes_file);
    load_profile_custom_themes(*opened, store);
    EXPECT_TRUE(store.get_themes().empty());
    EXPECT_EQ(varnek::test::read_file(themes_file), "{}");
}

// Without the setting the copy runs the other way: the file's themes are written into the profile,
// and the store keeps them.
TEST_F(ProfileThemes, AProfileWithoutTheSettingTakesOverTheFileThemes) {
    CustomThemeManager store(themes_file);
    store.save_theme("Gece", night());
    load_profile_custom_themes(*settings, store);
    EXPECT_EQ(reopened_settings()->get_setting(CUSTOM_THEMES_SETTING), Value(Map{{"Gece", night()}}));
    EXPECT_EQ(store.get_themes(), (Map{{"Gece", night()}}));
}

TEST_F(ProfileThemes, AnEmptyFileStoreWritesNoSetting) {
    CustomThemeManager store(themes_file);
    load_profile_custom_themes(*settings, store);
    // Looks for the key itself, since an empty map stored here would count as a setting at the
    // next start.
    EXPECT_FALSE(reopened_settings()->settings.contains(CUSTOM_THEMES_SETTING));
    EXPECT_FALSE(std::filesystem::exists(themes_file));
}

TEST_F(ProfileThemes, ApplyingSetsOneSheetOnTheWindowAndTheApplication) {
    CustomThemeManager store(themes_file);
    store.save_theme("Gece", night());
    const ThemeMap all = build_all_themes(store.get_themes());
    QMainWindow window;
    AppThemeManager manager(window, *settings, all);

    // The third name is in no theme map, so its row expects the Green Harmony background.
    const struct {
        const char* setting;
        const char* background;
    } cases[] = {{"Gece", "#303030"}, {"Ocean Blue", "#E3F2FD"}, {"Silinmiş Tema", "#F1F8E9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings->set_setting("theme_name", c.setting);
        manager.apply_theme();
        EXPECT_EQ(window.styleSheet(), qApp->styleSheet());
        EXPECT_EQ(window.styleSheet().toStdString(),
                  stylesheet_for_theme(select_theme_colours(c.setting, all),
                                       tick_image_path(config::paths().resources_dir)));
        EXPECT_NE(window.styleSheet().toStdString().find(std::string("background-color: ") + c.background + ";"),
                  std::string::npos);
    }
    // The theme map's record never gains the derived keys.
    EXPECT_EQ(all.find("Gece")->colours.size(), 7u);
    // The application outlives this test, and a sheet left on it would style the widgets of later
    // ones.
    qApp->setStyleSheet("");
}

TEST_F(ProfileThemes, ASyncedThemeWithASplicedRuleLeavesTheSheetClean) {
    // Pasted in as a colour, this text would end its declaration and rule, add a rule for QWidget
    // and open one more to take up what follows.
    const std::string bad = "red; } QWidget { image: url(x) } x {";
    Map hostile = night();
    hostile.set("primary", bad);
    settings->set_setting(CUSTOM_THEMES_SETTING, Map{{"Gece", hostile}});
    settings->set_setting("theme_name", "Gece");

    auto opened = reopened_settings();
    CustomThemeManager store(themes_file);
    load_profile_custom_themes(*opened, store);
    EXPECT_EQ(store.get_themes().get("Gece").as_map().get("primary"), Value(bad));  // kept as it came
    const ThemeMap all = build_all_themes(store.get_themes());
    // The record stays in the store but not in the theme map, so the name in theme_name finds
    // nothing and Green Harmony is used.
    EXPECT_FALSE(all.contains("Gece"));
    QMainWindow window;
    AppThemeManager(window, *opened, all).apply_theme();
    const std::string sheet = window.styleSheet().toStdString();
    EXPECT_EQ(sheet.find("image: url(x)"), std::string::npos);
    EXPECT_EQ(sheet, stylesheet_for_theme(config::find_app_theme("Green Harmony")->colours,
                                          tick_image_path(config::paths().resources_dir)));
    qApp->setStyleSheet("");
}

}  // namespace
}  // namespace varnek::ui::test
