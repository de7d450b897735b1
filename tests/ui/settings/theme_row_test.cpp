// The theme row of the General sub-tab against the real server: choosing a
// theme, the creation entry with the scripted theme dialog, editing with a
// rename and deleting a custom theme (the file store, the profile's copy
// with its change event, the selector), the buttons' states and the right
// to delete.

#include <QPushButton>

#include "core/db/settings_manager.h"
#include "core/json.h"
#include "settings_fixture.h"
#include "ui/theme/create_theme_dialog.h"
#include "ui/theme/profile_custom_themes.h"

namespace varnek::ui::test {
namespace {

// Drives the theme selector and its edit and delete buttons, and follows each change through the
// places that must agree: the theme file, the profile's copy in the settings, the change events
// queued for that copy, the stored theme name and the selector itself. Dialogs are scripted
// through the prompter, and a script must be queued before the action that opens the dialog.
// Custom themes added directly must exist before build(), since the selector is filled then. The
// fixture's counter applied tells how often a theme was put into effect.
class ThemeRow : public SettingsTest {
protected:
    ThemeRow() : SettingsTest(/*change_capture=*/true) {}

    // The theme dialog as a person fills it: a name and a primary colour.
    void script_dialog(const std::string& name, const char* primary = "#112233") {
        // The script runs when the dialog opens. It notes the name shown at that moment before
        // overwriting it, so a test can tell which theme the dialog was opened on. A dialog of
        // another type makes the reference cast throw.
        prompter.dialogs.push_back([this, name, primary](QDialog& d) {
            auto& dialog = dynamic_cast<CreateThemeDialog&>(d);
            dialog_names.push_back(dialog.theme_name_edit->text().toStdString());
            dialog.theme_name_edit->setText(QString::fromStdString(name));
            dialog.primary_color = QColor(primary);
            return int(QDialog::Accepted);
        });
    }
    // The themes of the file as it is on disk.
    Map file_themes() const {
        // Parses the file again on each call instead of asking the store, so a change held only in
        // memory would not pass. Content that is not a map counts as no themes.
        const Value v = json::parse(varnek::test::read_file(store->themes_file));
        return v.is_map() ? v.as_map() : Map{};
    }
    Map profile_copy() { return decode_custom_themes_setting(settings()); }
    std::size_t copy_events() {
        // Counts the queued changes whose payload mentions the custom themes setting, so that
        // other settings written by the same action, such as the theme name, are not included.
        return std::size_t(db().fetch_one("SELECT COUNT(*) AS n FROM local_sync_queue WHERE table_name='app_settings' "
                                          "AND payload_json LIKE '%custom_themes_json%'")
                               ->get("n")
                               .to_number()
                               .value_or(0));
    }
    static std::vector<std::string> keys(const Map& m) {
        std::vector<std::string> out;
        for (const auto& [k, v] : m) out.push_back(k);
        return out;
    }
    // Stores a theme made of the default colours and rebuilds all_themes, because the store alone
    // does not update that list.
    void add_custom(const std::string& name) {
        Map colours;
        for (const auto& [key, colour] : default_theme_colours()) colours.set(key, colour);
        store->save_theme(name, colours);
        all_themes = build_all_themes(store->get_themes());
    }
    // This and the next helper are not opposites: if only one button is enabled, both return
    // false. Tests should therefore expect the state they mean to be true.
    bool buttons_enabled() { return page().edit_theme_btn->isEnabled() && page().delete_theme_btn->isEnabled(); }
    bool buttons_disabled() { return !page().edit_theme_btn->isEnabled() && !page().delete_theme_btn->isEnabled(); }

    std::vector<std::string> dialog_names;
};

TEST_F(ThemeRow, SelectorListsTheThemesSortedThenTheCreationEntry) {
    add_custom("aaa Kendi");
    QComboBox& combo = *build().theme_combo;
    std::vector<std::string> expected = all_themes.names();
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> shown = items(combo);
    // The two extra entries are the separator and the creation entry, so the separator's index
    // equals the number of themes.
    ASSERT_EQ(shown.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + long(expected.size())), expected);
    EXPECT_EQ(expected.back(), "aaa Kendi") << "character order: capitals first";
    EXPECT_EQ(combo.itemData(int(expected.size())).toString(), "") << "the separator";
    EXPECT_EQ(shown.back(), "--- create_new_theme ---");
    EXPECT_EQ(combo.itemData(combo.count() - 1).toString(), "CREATE_NEW");
    EXPECT_EQ(combo.currentText(), "Green Harmony");
}

TEST_F(ThemeRow, ChoosingAThemeAppliesAndStoresItAndTheStoredOneDoesNothing) {
    QComboBox& combo = *build().theme_combo;
    // Takes whichever of the first two names is not "Green Harmony", so the test does not depend
    // on where that theme stands in the list.
    const std::string other = all_themes.names().at(1) == "Green Harmony" ? all_themes.names().at(0)
                                                                           : all_themes.names().at(1);
    // Nothing is stored yet, but the default already counts as the current theme, so choosing it
    // neither applies nor writes anything.
    choose(combo, "Green Harmony");
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(db().fetch_all("SELECT 1 FROM app_settings WHERE profile_id=%s AND setting_key='theme_name'", {profile_})
                    .empty())
        << "nothing stored";
    choose(combo, other);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(settings().get_setting("theme_name").to_text(), other);
    choose(combo, other);
    EXPECT_EQ(applied, 1);
}

TEST_F(ThemeRow, TheCreationEntryRunsTheDialogAndCancelledShowsTheStoredThemeAgain) {
    settings().set_setting("theme_name", all_themes.names().at(0));
    QComboBox& combo = *build().theme_combo;
    // The creation entry is last. No dialog script is queued here, and the run counts as
    // cancelled.
    choose(combo, combo.count() - 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "dialog");
    // The selector must not stay on the creation entry, which is not a theme.
    EXPECT_EQ(combo.currentText().toStdString(), all_themes.names().at(0));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(store->get_themes().empty());
    EXPECT_EQ(copy_events(), 0u);
}

TEST_F(ThemeRow, CreatingEditingWithARenameAndDeletingACustomTheme) {
    QComboBox& combo = *build().theme_combo;
    // Replaces the texts after the page is built; the messages checked below still come from here,
    // with {name} filled in.
    host->lang_ = config::SafeLangDict(Map{{"success", "Başarılı"}, {"theme_saved", "'{name}' kaydedildi."},
                                           {"delete_theme", "Temayı Sil"}, {"confirm_delete_theme", "'{name}' silinsin mi?"}});

    script_dialog("Gece Mavisi");
    choose(combo, combo.count() - 1);
    EXPECT_EQ(keys(file_themes()), std::vector<std::string>{"Gece Mavisi"});
    EXPECT_EQ(file_themes().get("Gece Mavisi").as_map().get("primary").to_text(), "#112233");
    EXPECT_EQ(keys(profile_copy()), std::vector<std::string>{"Gece Mavisi"});
    // Each operation adds exactly one event for the profile's copy: 1 after creating, 2 after the
    // rename, 3 after deleting.
    EXPECT_EQ(copy_events(), 1u);
    EXPECT_EQ(combo.currentText(), "Gece Mavisi");
    EXPECT_NE(combo.findText("Gece Mavisi"), -1);
    EXPECT_EQ(settings().get_setting("theme_name").to_text(), "Gece Mavisi");
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(buttons_enabled());
    ASSERT_EQ(prompter.shown.back().kind, "information");
    EXPECT_EQ(prompter.shown.back().title, "Başarılı");
    EXPECT_EQ(prompter.shown.back().text, "'Gece Mavisi' kaydedildi.");

    // A new name and a new colour in one edit: the theme must move to the new name without leaving
    // the old one in the file, the copy or the selector.
    script_dialog("Gece", "#445566");
    page().edit_theme_btn->click();
    EXPECT_EQ(dialog_names.back(), "Gece Mavisi") << "the dialog opens on the theme";
    EXPECT_EQ(keys(file_themes()), std::vector<std::string>{"Gece"});
    EXPECT_EQ(file_themes().get("Gece").as_map().get("primary").to_text(), "#445566");
    EXPECT_EQ(keys(profile_copy()), std::vector<std::string>{"Gece"});
    EXPECT_EQ(copy_events(), 2u);
    EXPECT_EQ(combo.findText("Gece Mavisi"), -1);
    EXPECT_EQ(combo.currentText(), "Gece");
    EXPECT_EQ(settings().get_setting("theme_name").to_text(), "Gece");
    // The renamed theme is the current one, so it is applied again.
    EXPECT_EQ(applied, 2);

    prompter.answers.push_back(false);
    page().delete_theme_btn->click();
    EXPECT_EQ(prompter.shown.back().title, "Temayı Sil");
    EXPECT_EQ(prompter.shown.back().text, "'Gece' silinsin mi?");
    EXPECT_EQ(keys(file_themes()), std::vector<std::string>{"Gece"}) << "declined";

    prompter.answers.push_back(true);
    page().delete_theme_btn->click();
    EXPECT_TRUE(file_themes().empty());
    EXPECT_TRUE(profile_copy().empty());
    EXPECT_EQ(copy_events(), 3u);
    EXPECT_EQ(combo.findText("Gece"), -1);
    // Deleting the current theme falls back to "Green Harmony", which is also stored and applied,
    // bringing the count to 3.
    EXPECT_EQ(combo.currentText(), "Green Harmony");
    EXPECT_EQ(settings().get_setting("theme_name").to_text(), "Green Harmony");
    EXPECT_EQ(applied, 3);
    EXPECT_TRUE(buttons_disabled());
}

TEST_F(ThemeRow, AnEmptyNameInTheDialogStoresNothing) {
    QComboBox& combo = *build().theme_combo;
    // A name of blanks only counts as empty.
    script_dialog("   ");
    choose(combo, combo.count() - 1);
    EXPECT_EQ(prompter.shown.back().kind, "warning") << "the dialog's own warning";
    EXPECT_TRUE(store->get_themes().empty());
    EXPECT_EQ(combo.currentText(), "Green Harmony");
    EXPECT_EQ(applied, 0);
}

TEST_F(ThemeRow, EditAndDeleteAreEnabledExactlyForCustomThemes) {
    add_custom("Kendi");
    QComboBox& combo = *build().theme_combo;
    EXPECT_TRUE(buttons_disabled()) << "a built-in theme is current";
    combo.setCurrentText("Kendi");
    EXPECT_TRUE(buttons_enabled());
    combo.setCurrentText("Green Harmony");
    EXPECT_TRUE(buttons_disabled());
    settings().set_setting("theme_name", "Kendi");
    // Builds a second page, because the first was made before the name was stored and would not
    // show the initial state for it.
    build();
    EXPECT_TRUE(buttons_enabled()) << "the stored custom theme is current after building";
}

TEST_F(ThemeRow, DeletingNeedsTheRight) {
    add_custom("Kendi");
    settings().set_setting("theme_name", "Kendi");
    // An employee holding an unrelated permission, so the refusal concerns the missing delete
    // right and not an empty list.
    host->user_ = Map{{"role", "employee"}, {"permissions", List{Value("perm_reports")}}};
    build();
    page().delete_theme_btn->click();
    // The only message is the refusal: the right is checked before the question is asked.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");
    EXPECT_EQ(prompter.shown[0].text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
    EXPECT_TRUE(store->get_themes().contains("Kendi"));

    // Only the permission changes and the page is not rebuilt, so the right must be looked up at
    // the moment of the click.
    host->user_ = Map{{"role", "employee"}, {"permissions", List{Value("delete_all")}}};
    prompter.answers.push_back(true);
    page().delete_theme_btn->click();
    EXPECT_FALSE(store->get_themes().contains("Kendi"));
}

}  // namespace
}  // namespace varnek::ui::test
