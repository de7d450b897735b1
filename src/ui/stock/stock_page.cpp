#include "ui/stock/stock_page.h"

namespace varnek::ui {

StockPage::StockPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<StockPage>& StockPage::fields() {
    static const PageFields<StockPage> table = PageFields<StockPage>()
        .self("stocks_tab_widget")
        .member("depot_content_table", &StockPage::depot_content_table);
    return table;
}

}  // namespace varnek::ui
