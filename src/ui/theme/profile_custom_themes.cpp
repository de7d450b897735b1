/*
 * Moves custom themes between the profile setting and the file-backed store. Reading goes through
 * one decoder that turns whatever the setting holds into a clean map, or an empty one. At start-up
 * the presence of the setting, not its content, decides which way the themes are copied.
 */
#include "ui/theme/profile_custom_themes.h"

#include <QString>
#include <exception>

#include "core/config/app_config.h"
#include "core/db/settings_manager.h"
#include "core/json.h"
#include "core/text.h"
#include "ui/theme/custom_theme_manager.h"

namespace varnek::ui {

namespace {

// Python-like strip: Unicode white space at both ends.
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

}  // namespace

Map decode_custom_themes_setting(const Value& setting) {
    Value parsed = Map{};
    if (setting.is_map()) {
        parsed = setting;
    } else if (setting.is_string()) {
        const std::string text = text::strip(setting.as_string());
        if (!text.empty()) {
            try {
                parsed = json::parse(text);
            } catch (const std::exception&) {
                parsed = Map{};
            }
        }
    }
    // Covers JSON that parses but is not an object, such as a list or a number.
    if (!parsed.is_map()) return {};

    Map result;
    for (const auto& [name, theme] : parsed.as_map()) {
        if (!theme.is_map()) continue;
        const std::string clean_name = trimmed(name);
        if (clean_name.empty()) continue;
        // A theme that loses all its pairs here still stays in the result as an empty map;
        // build_all_themes() later leaves it out for its missing keys.
        Map colours;
        for (const auto& [key, value] : theme.as_map())
            if (value.is_string()) colours.set(key, value);
        // A later entry of the same trimmed name replaces the earlier one.
        result.set(clean_name, Value(std::move(colours)));
    }
    return result;
}

Map decode_custom_themes_setting(const db::SettingsManager& settings) {
    return decode_custom_themes_setting(settings.get_setting(CUSTOM_THEMES_SETTING, ""));
}

void save_custom_themes_setting(db::SettingsManager& settings, CustomThemeManager& store) {
    try {
        const Map copy = store.get_themes();
        settings.set_setting(CUSTOM_THEMES_SETTING, Value(copy));
    } catch (const std::exception& e) {
        config::logger().exception(std::string("Custom theme setting save failed: ") + e.what(), e);
    }
}

void load_profile_custom_themes(db::SettingsManager& settings, CustomThemeManager& store) {
    // Presence is tested apart from the decoded map, since both a missing setting and an
    // unreadable one decode to no themes. A setting that is there but yields none therefore
    // empties the store and its file, while a missing one leaves the store alone and is filled
    // from it.
    const bool present = settings.settings.contains(CUSTOM_THEMES_SETTING);
    Map themes = decode_custom_themes_setting(settings);
    if (present) {
        store.custom_themes = std::move(themes);
        store._save_all_themes();  // logs its own failure
        return;
    }
    if (!store.get_themes().empty()) save_custom_themes_setting(settings, store);
}

}  // namespace varnek::ui
