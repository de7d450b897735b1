#include "ui/stock/stock_page.h"

namespace varnek::ui {

StockPage::StockPage(QWidget* parent) : QTabWidget(parent) {
    // Every kind has its map before any stock page is built into it.
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) stock_widgets[kind];
}

const PageFields<StockPage>& StockPage::fields() {
    static const PageFields<StockPage> table = PageFields<StockPage>()
        .self("stocks_tab_widget")
        .member("depot_content_table", &StockPage::depot_content_table)
        .member("cat_name_entry", &StockPage::cat_name_entry)
        .member("category_list_widget", &StockPage::category_list_widget);
    return table;
}

}  // namespace varnek::ui
