/*
 * Ties look-up names to the settings page and its widget members in one table shared by every page
 * object. The table is made on the first call of fields() and holds pointers to members rather
 * than widgets, so it can exist before a single control is built. SettingsScreen fills the members
 * later, while it builds the sub-tabs.
 */
#include "ui/settings/settings_page.h"

namespace varnek::ui {

// Creates no controls and no layout: the members start null until
// SettingsScreen::create_settings_tab lays out the page.
SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {}

// Declaring a widget in the class does not give it a name here; it needs its own entry.
// save_settings_btn, for one, has none and is used as a typed member.
const PageFields<SettingsPage>& SettingsPage::fields() {
    using P = SettingsPage;
    // A function-local static is initialised once and lives until the program ends, so the
    // returned reference stays valid. Two names may share one target: emp_list and staff_list both
    // lead to P::emp_list.
    static const PageFields<SettingsPage> table = PageFields<SettingsPage>()
        .self("settings_category_widget")
        // The name the global search opens the category by.
        .self("settings_tab_widget")
        .member("settings_tabs_widget", &P::settings_tabs_widget)
        .member("security_settings_tab", &P::security_settings_tab)
        .member("user_settings_tab", &P::user_settings_tab)
        .member("staff_settings_tab", &P::staff_settings_tab)
        .member("logo_preview_label", &P::logo_preview_label)
        .member("document_prefix_edit", &P::document_prefix_edit)
        .member("theme_combo", &P::theme_combo)
        .member("edit_theme_btn", &P::edit_theme_btn)
        .member("delete_theme_btn", &P::delete_theme_btn)
        .member("language_combo", &P::language_combo)
        .member("display_currency_combo", &P::display_currency_combo)
        .member("tab_position_combo", &P::tab_position_combo)
        .member("shop_name_edit", &P::shop_name_edit)
        .member("shop_phone_edit", &P::shop_phone_edit)
        .member("company_name_edit", &P::company_name_edit)
        .member("company_address_edit", &P::company_address_edit)
        .member("tax_office_edit", &P::tax_office_edit)
        .member("tax_number_edit", &P::tax_number_edit)
        .member("company_phone_edit", &P::company_phone_edit)
        .member("company_email_edit", &P::company_email_edit)
        .member("profile_name_display", &P::profile_name_display)
        .member("password_edit", &P::password_edit)
        .member("staff_group", &P::staff_group)
        .member("emp_list", &P::emp_list)
        .member("staff_list", &P::emp_list)
        .member("add_staff_btn", &P::add_staff_btn)
        .member("edit_staff_btn", &P::edit_staff_btn)
        .member("del_staff_btn", &P::del_staff_btn)
        .member("current_username_display", &P::current_username_display)
        .member("current_email_display", &P::current_email_display)
        .member("current_phone_display", &P::current_phone_display)
        .member("logout_user_btn", &P::logout_user_btn)
        .member("use_barcode_checkbox", &P::use_barcode_checkbox)
        .member("printer_type_combo", &P::printer_type_combo)
        .member("printer_name_entry", &P::printer_name_entry)
        .member("printer_scan_btn", &P::printer_scan_btn)
        .member("pair_new_device_btn", &P::pair_new_device_btn)
        .member("device_list_widget", &P::device_list_widget)
        .member("device_refresh_btn", &P::device_refresh_btn)
        .member("device_delete_btn", &P::device_delete_btn)
        .member("transfer_target_profile_combo", &P::transfer_target_profile_combo)
        .member("transfer_customer_select_combo", &P::transfer_customer_select_combo)
        .member("tax_definitions_table", &P::tax_definitions_table)
        .member("tax_ledger_table", &P::tax_ledger_table)
        .member("tax_profiles_table", &P::tax_profiles_table);
    return table;
}

}  // namespace varnek::ui
