/*
 * Links the names used for string lookups to the dashboard's typed widget members.
 */
#include "ui/dashboard/dashboard_page.h"

namespace varnek::ui {

DashboardPage::DashboardPage(QWidget* parent) : QWidget(parent) {}

const PageFields<DashboardPage>& DashboardPage::fields() {
    // Built once, on the first call, and shared by all pages: it stores member pointers, not the
    // widgets of one instance.
    static const PageFields<DashboardPage> table = PageFields<DashboardPage>()
        .self("dashboard_tab_widget")
        .member("dashboard_date_label", &DashboardPage::dashboard_date_label)
        .member("dashboard_logo_label", &DashboardPage::dashboard_logo_label)
        .member("cards_area", &DashboardPage::cards_area)
        .member("dash_trans_table", &DashboardPage::dash_trans_table)
        .member("dash_rates_table", &DashboardPage::dash_rates_table);
    return table;
}

}  // namespace varnek::ui
