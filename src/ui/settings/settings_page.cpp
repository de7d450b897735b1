#include "ui/settings/settings_page.h"

namespace varnek::ui {

SettingsPage::SettingsPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<SettingsPage>& SettingsPage::fields() {
    static const PageFields<SettingsPage> table = PageFields<SettingsPage>()
        .self("settings_tab_widget")
        .self("settings_category_widget")
        .member("emp_list", &SettingsPage::emp_list)
        .member("transfer_target_profile_combo", &SettingsPage::transfer_target_profile_combo)
        .member("transfer_customer_select_combo", &SettingsPage::transfer_customer_select_combo)
        .member("tax_definitions_table", &SettingsPage::tax_definitions_table)
        .member("tax_ledger_table", &SettingsPage::tax_ledger_table)
        .member("tax_profiles_table", &SettingsPage::tax_profiles_table);
    return table;
}

}  // namespace varnek::ui
