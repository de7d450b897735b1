#include "ui/services/services_page.h"

namespace varnek::ui {

ServicesPage::ServicesPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<ServicesPage>& ServicesPage::fields() {
    static const PageFields<ServicesPage> table = PageFields<ServicesPage>()
        .self("services_tab_widget")
        .self("repair_tab_widget")
        .member("repair_table", &ServicesPage::repair_table)
        .member("repair_filter_combo", &ServicesPage::repair_filter_combo)
        .member("repair_customer_combo", &ServicesPage::repair_customer_combo)
        .member("repair_change_status_btn", &ServicesPage::repair_change_status_btn)
        .member("repair_deliver_collect_btn", &ServicesPage::repair_deliver_collect_btn)
        .member("repair_delete_btn", &ServicesPage::repair_delete_btn);
    return table;
}

}  // namespace varnek::ui
