// The theme row of the General sub-tab: the selector of every usable theme
// and the creation, editing and deletion of the shop's own themes. Each
// change writes the machine's file store first and the profile's copy
// second, then refills the selector from the rebuilt theme map.

#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "core/db/settings_manager.h"
#include "core/text.h"
#include "ui/prompter.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/create_theme_dialog.h"
#include "ui/theme/custom_theme_manager.h"
#include "ui/theme/profile_custom_themes.h"
#include "ui/theme/theme_map.h"

namespace varnek::ui {

namespace {

// Item data that marks the selector's last entry. Theme entries carry no data, so the entry is
// recognised whatever its translated text or a theme's name may be.
constexpr const char* CREATE_NEW = "CREATE_NEW";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Replaces each "{name}", whose length is the 6 below. The search resumes behind the inserted
// name, so a theme itself called "{name}" is inserted once and cannot make the loop run forever.
std::string with_name(std::string text, const std::string& name) {
    for (std::size_t at = text.find("{name}"); at != std::string::npos; at = text.find("{name}", at + name.size()))
        text.replace(at, 6, name);
    return text;
}

}  // namespace

// Only reads: unlike _populate_theme_combo, it neither checks that the theme still exists nor
// writes a correction back.
std::string SettingsScreen::stored_theme() const {
    const std::string name = host_.services.settings_manager.get_setting("theme_name", DEFAULT_THEME_NAME).to_text();
    return name.empty() ? DEFAULT_THEME_NAME : name;
}

bool SettingsScreen::is_custom_theme(const std::string& name) const { return themes_.store.get_themes().contains(name); }

// all_themes is a reference to the window's map, so the assignment changes that map itself and its
// other users see the new themes.
void SettingsScreen::rebuild_all_themes() { themes_.all_themes = build_all_themes(themes_.store.get_themes()); }

// The match is exact in case and length. findText gives -1 for an unknown name, and setting that
// index leaves the selector with nothing selected.
void SettingsScreen::select_theme_entry(const std::string& name) {
    if (QComboBox* combo = page().theme_combo) combo->setCurrentIndex(combo->findText(q(name), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Rebuilds the theme map before listing it, so a theme just saved or deleted is already taken into
// account.
void SettingsScreen::_populate_theme_combo() {
    QComboBox* combo = page().theme_combo;
    if (!combo) return;
    combo->clear();
    rebuild_all_themes();
    std::vector<std::string> names = themes_.all_themes.names();
    // Sorts by byte value, so capitals come before small letters and accented letters after both.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) combo->addItem(q(name));
    // With three themes, the names take indexes 0 to 2, the separator 3 and the create entry 4.
    combo->insertSeparator(int(names.size()));
    combo->addItem(q("--- " + key_text("create_new_theme") + " ---"), QString(CREATE_NEW));
    db::SettingsManager& settings = host_.services.settings_manager;
    std::string current = settings.get_setting("theme_name", DEFAULT_THEME_NAME).to_text();
    // A stored name without a theme, such as one just deleted, is replaced by the default in the
    // settings too. The application is not restyled here; that is left to the callers.
    if (!themes_.all_themes.contains(current)) {
        current = DEFAULT_THEME_NAME;
        settings.set_setting("theme_name", current);
    }
    select_theme_entry(current);
}

// Edit and delete apply only to themes in the custom store, so both buttons are disabled for any
// other entry.
void SettingsScreen::_update_theme_buttons_state() {
    SettingsPage& p = page();
    if (!p.theme_combo) return;
    const bool custom = is_custom_theme(p.theme_combo->currentText().toStdString());
    for (QPushButton* b : {p.edit_theme_btn.data(), p.delete_theme_btn.data()})
        if (b) b->setEnabled(custom);
}

void SettingsScreen::_on_theme_selected(int index) {
    QComboBox* combo = page().theme_combo;
    if (!combo) return;
    if (combo->itemData(index).toString() == CREATE_NEW) {
        _show_create_theme_dialog();
        // Moves the selector off the create entry in either case: after a cancel the stored theme
        // is still the former one, after a save it is the new one.
        select_theme_entry(stored_theme());
        return;
    }
    const std::string chosen = text::strip(combo->currentText().toStdString());
    // Empty text, as when nothing is selected, and names outside the theme map change nothing.
    if (chosen.empty() || !themes_.all_themes.contains(chosen)) return;
    // Picking the theme already stored skips the write and the restyling and only updates the
    // buttons. Otherwise the name is stored first, because apply_theme works from the stored name.
    if (chosen != stored_theme()) {
        host_.services.settings_manager.set_setting("theme_name", chosen);
        themes_.apply_theme();
    }
    _update_theme_buttons_state();
}

// An empty name without colours opens the dialog for a new theme. The data is taken while the
// dialog still exists; a cancel gives nullopt, on which the callers leave everything unchanged.
std::optional<Map> SettingsScreen::run_theme_dialog(const std::string& name, const std::optional<Map>& colours) {
    CreateThemeDialog dialog(host_.shell.lang(), host_.shell.window(), name, colours);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.get_theme_data();
}

// The order matters: the profile's copy is made from the store, so the store is written first. The
// refill selects the theme stored until now, so the new name is selected and stored after it, and
// before apply_theme reads it.
void SettingsScreen::save_and_apply_custom_theme(const std::string& name, const Map& colours) {
    themes_.store.save_theme(name, colours);
    rebuild_all_themes();
    save_custom_themes_setting(host_.services.settings_manager, themes_.store);
    _populate_theme_combo();
    select_theme_entry(name);
    host_.services.settings_manager.set_setting("theme_name", name);
    themes_.apply_theme();
}

void SettingsScreen::_show_create_theme_dialog() {
    const std::optional<Map> data = run_theme_dialog("", std::nullopt);
    if (!data) return;
    const std::string name = data->get("name").to_text();
    save_and_apply_custom_theme(name, data->get("theme").as_map());
    host_.shell.show_information(key_text("success"), with_name(key_text("theme_saved"), name));
}

void SettingsScreen::_edit_selected_theme() {
    QComboBox* combo = page().theme_combo;
    if (!combo) return;
    const std::string old_name = combo->currentText().toStdString();
    if (!is_custom_theme(old_name)) return;
    // The dialog receives its own copy of the colours; an entry that is not a map opens it without
    // any.
    const Value& colours = themes_.store.get_themes().get(old_name);
    const std::optional<Map> data =
        run_theme_dialog(old_name, colours.is_map() ? std::optional<Map>(colours.as_map()) : std::nullopt);
    if (!data) return;
    const std::string name = data->get("name").to_text();
    // A rename removes the old entry, or both names would remain. If "A" was the applied theme and
    // becomes "B", the refill finds "A" gone and stores the default, then
    // save_and_apply_custom_theme stores "B".
    if (name != old_name) themes_.store.delete_theme(old_name);
    save_and_apply_custom_theme(name, data->get("theme").as_map());
}

// The permission is checked before the selection is looked at, and the confirmation is asked only
// for a custom theme. Nothing is changed until both have passed.
void SettingsScreen::_delete_selected_theme() {
    if (!host_.shell.has_permission("delete_all")) {
        // A hex escape takes in every hex digit that follows it, so a letter from a to f placed
        // directly behind one would become part of it.
        host_.shell.show_critical("Yetki Hatas\xC4\xB1", "Bu kayd\xC4\xB1 silmeye yetkiniz yok.\n(Y\xC3\xB6netici onay\xC4\xB1 gerekir)");
        return;
    }
    QComboBox* combo = page().theme_combo;
    if (!combo) return;
    const std::string name = combo->currentText().toStdString();
    if (!is_custom_theme(name)) return;
    if (!host_.shell._show_confirm_dialog(key_text("delete_theme"), with_name(key_text("confirm_delete_theme"), name)))
        return;
    themes_.store.delete_theme(name);
    rebuild_all_themes();
    save_custom_themes_setting(host_.services.settings_manager, themes_.store);
    _populate_theme_combo();
    // Stored whichever theme was set before, and ahead of apply_theme, which restyles from this
    // setting.
    host_.services.settings_manager.set_setting("theme_name", DEFAULT_THEME_NAME);
    themes_.apply_theme();
}

}  // namespace varnek::ui
