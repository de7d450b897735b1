#include "ui/settings/settings_page.h"

namespace varnek::ui {

SettingsPage::SettingsPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<SettingsPage>& SettingsPage::fields() {
    static const PageFields<SettingsPage> table = PageFields<SettingsPage>()
        .self("settings_tab_widget")
        .self("settings_category_widget")
        .member("emp_list", &SettingsPage::emp_list)
        .member("transfer_target_profile_combo", &SettingsPage::transfer_target_profile_combo)
        .member("transfer_customer_select_combo", &SettingsPage::transfer_customer_select_combo);
    return table;
}

}  // namespace varnek::ui
