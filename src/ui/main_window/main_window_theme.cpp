// The profile's custom themes: its copy in the setting custom_themes_json
// and the file store brought together at start-up.

#include "ui/main_window/main_window.h"
#include "ui/theme/profile_custom_themes.h"

namespace varnek::ui {

Map VaridorAzazuZav::_decode_custom_themes_setting() const { return decode_custom_themes_setting(*settings_manager); }

void VaridorAzazuZav::_save_custom_themes_setting() {
    save_custom_themes_setting(*settings_manager, *custom_theme_manager);
}

void VaridorAzazuZav::_load_profile_custom_themes() {
    load_profile_custom_themes(*settings_manager, *custom_theme_manager);
}

}  // namespace varnek::ui
