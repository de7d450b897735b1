/*
 * Gives the category page a table that maps text names to its widget members, so that a widget can
 * be looked up by name.
 */
#include "ui/services/services_page.h"

namespace varnek::ui {

ServicesPage::ServicesPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<ServicesPage>& ServicesPage::fields() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Its entries are pointers to members, not widgets, so one table serves each page
    // object, including one whose members are still empty.
    static const PageFields<ServicesPage> table = PageFields<ServicesPage>()
        .self("services_tab_widget")
        .self("repair_tab_widget")
        .member("repair_table", &ServicesPage::repair_table)
        .member("repair_filter_combo", &ServicesPage::repair_filter_combo)
        .member("repair_customer_combo", &ServicesPage::repair_customer_combo)
        .member("repair_change_status_btn", &ServicesPage::repair_change_status_btn)
        .member("repair_deliver_collect_btn", &ServicesPage::repair_deliver_collect_btn)
        .member("repair_delete_btn", &ServicesPage::repair_delete_btn)
        .member("repair_product_description_entry", &ServicesPage::repair_product_description_entry)
        .member("repair_complaint_entry", &ServicesPage::repair_complaint_entry)
        .member("repair_estimated_fee_entry", &ServicesPage::repair_estimated_fee_entry)
        .member("repair_fee_currency_combo", &ServicesPage::repair_fee_currency_combo)
        .member("repair_status_combo", &ServicesPage::repair_status_combo);
    return table;
}

}  // namespace varnek::ui
