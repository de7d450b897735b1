#include "ui/dashboard/dashboard_page.h"

namespace varnek::ui {

DashboardPage::DashboardPage(QWidget* parent) : QWidget(parent) {}

const PageFields<DashboardPage>& DashboardPage::fields() {
    static const PageFields<DashboardPage> table = PageFields<DashboardPage>()
        .self("dashboard_tab_widget");
    return table;
}

}  // namespace varnek::ui
