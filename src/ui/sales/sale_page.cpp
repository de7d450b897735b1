#include "ui/sales/sale_page.h"

namespace varnek::ui {

SalePage::SalePage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<SalePage>& SalePage::fields() {
    static const PageFields<SalePage> table = PageFields<SalePage>()
        .self("shopping_tab_widget")
        .self("trading_tab_widget");
    return table;
}

}  // namespace varnek::ui
