// The profile's custom themes: its copy in the setting custom_themes_json
// and the file store brought together at start-up; applying the stored
// theme; the entry points of the settings page's theme row and device
// management tab.

#include <QApplication>
#include <QStyleFactory>

#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"
#include "ui/settings/settings_screen.h"
#include "ui/theme/profile_custom_themes.h"

namespace varnek::ui {

Map VaridorAzazuZav::_decode_custom_themes_setting() const { return decode_custom_themes_setting(*settings_manager); }

void VaridorAzazuZav::_save_custom_themes_setting() {
    save_custom_themes_setting(*settings_manager, *custom_theme_manager);
}

void VaridorAzazuZav::_load_profile_custom_themes() {
    load_profile_custom_themes(*settings_manager, *custom_theme_manager);
}

// Three outcomes for the stored name: an entry of all_themes, else a Qt style key, else plain
// Fusion. all_themes is asked first, so it wins when both know the name.
void VaridorAzazuZav::apply_theme() {
    const QString name =
        QString::fromStdString(settings_manager->get_setting("theme_name", DEFAULT_THEME_NAME).to_text());
    // Set before the name is looked at: it is the style that stays when no branch sets another,
    // and it replaces a style chosen by an earlier call.
    QApplication::setStyle("Fusion");
    if (all_themes.contains(name.toStdString())) {
        theme_manager->apply_theme();
    } else if (QStyleFactory::keys().contains(name)) {
        // Only the application's sheet goes: the window keeps its own.
        qApp->setStyleSheet(QString());
        // Replaces the Fusion set above. The key match is case-sensitive: a stored "fusion" does
        // not match the key "Fusion" and takes the last branch, which still ends in Fusion.
        QApplication::setStyle(name);
    } else {
        qApp->setStyleSheet(QString());
    }
    // Skipped while either pointer is null, so a theme can be applied without a dashboard.
    if (dashboard_tab_widget && ui_builder) ui_builder->refresh_dashboard_theme(dashboard_tab_widget);
}

// These entry points only forward to the settings screen and check no pointer, so settings_screen
// must be set before one of them is called.
void VaridorAzazuZav::_populate_theme_combo() { settings_screen->_populate_theme_combo(); }
void VaridorAzazuZav::_on_theme_selected(int index) { settings_screen->_on_theme_selected(index); }
void VaridorAzazuZav::_edit_selected_theme() { settings_screen->_edit_selected_theme(); }
void VaridorAzazuZav::_delete_selected_theme() { settings_screen->_delete_selected_theme(); }
void VaridorAzazuZav::_update_theme_buttons_state() { settings_screen->_update_theme_buttons_state(); }

void VaridorAzazuZav::_refresh_device_management_view() { settings_screen->_refresh_device_management_view(); }
void VaridorAzazuZav::_on_device_list_selection_changed(int row) {
    settings_screen->_on_device_list_selection_changed(row);
}
void VaridorAzazuZav::_delete_selected_linked_device() { settings_screen->_delete_selected_linked_device(); }
void VaridorAzazuZav::_open_device_pairing_dialog() { settings_screen->_open_device_pairing_dialog(); }
void VaridorAzazuZav::_open_device_management_dialog() { settings_screen->_open_device_management_dialog(); }
void VaridorAzazuZav::_open_thermal_printer_discovery_dialog() {
    settings_screen->_open_thermal_printer_discovery_dialog();
}

}  // namespace varnek::ui
