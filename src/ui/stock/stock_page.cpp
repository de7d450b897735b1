/*
 * Gives the stock category's tab widget its per-kind widget maps and the table that ties lookup
 * names to its members. The constructor builds no controls, so a name looked up before its screen
 * exists leads to a null pointer.
 */
#include "ui/stock/stock_page.h"

namespace varnek::ui {

StockPage::StockPage(QWidget* parent) : QTabWidget(parent) {
    // Every kind has its map before any stock page is built into it.
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) stock_widgets[kind];
}

const PageFields<StockPage>& StockPage::fields() {
    // Built on the first call and shared by all pages: it holds member pointers, not widgets, so
    // one table serves any instance. Renaming a member leaves its lookup string unchanged.
    static const PageFields<StockPage> table = PageFields<StockPage>()
        .self("stocks_tab_widget")
        .member("depot_content_table", &StockPage::depot_content_table)
        .member("depot_selector_combo", &StockPage::depot_selector_combo)
        .member("edit_depot_btn", &StockPage::edit_depot_btn)
        .member("delete_depot_btn", &StockPage::delete_depot_btn)
        .member("depot_total_value_label", &StockPage::depot_total_value_label)
        .member("depot_trans_dest_combo", &StockPage::depot_trans_dest_combo)
        .member("depot_trans_type_combo", &StockPage::depot_trans_type_combo)
        .member("depot_trans_product_combo", &StockPage::depot_trans_product_combo)
        .member("depot_trans_qty_entry", &StockPage::depot_trans_qty_entry)
        .member("cat_name_entry", &StockPage::cat_name_entry)
        .member("category_list_widget", &StockPage::category_list_widget);
    return table;
}

}  // namespace varnek::ui
