#pragma once
// The profile's copy of the custom themes (the setting custom_themes_json)
// and the start-up step that makes the per-machine file store mirror it.
// The profile setting is the master copy: it travels to the shop's other
// machines with the settings.

#include "core/value.h"

namespace varnek::db {
class SettingsManager;
}

namespace varnek::ui {

class CustomThemeManager;

inline constexpr const char* CUSTOM_THEMES_SETTING = "custom_themes_json";

// The setting's value in its clean form: trimmed theme name to a map of
// text colour pairs. A map or text holding a JSON object is read; blank
// text, text that is not JSON, any other JSON value and any other kind of
// value read as no themes. Entries whose theme is not a map, and names of
// blanks alone, are dropped; pairs whose value is not text are dropped.
// Never raises.
Map decode_custom_themes_setting(const Value& setting);
Map decode_custom_themes_setting(const db::SettingsManager& settings);

// Writes a copy of the store's themes into the setting; a failure is
// logged and not passed on.
void save_custom_themes_setting(db::SettingsManager& settings, CustomThemeManager& store);

// The start-up step: a profile that has the setting replaces the store's
// themes with it and rewrites the file; a profile without it takes over
// the store's themes into the setting when there are any.
void load_profile_custom_themes(db::SettingsManager& settings, CustomThemeManager& store);

}  // namespace varnek::ui
