/*
 * Fixes a page's stock kind at construction, as a constant member and a Qt property.
 */
#include "ui/stock/stock_status_page.h"

namespace varnek::ui {

StockStatusPage::StockStatusPage(std::string stock_type_arg, QWidget* parent)
    : QWidget(parent), stock_type(std::move(stock_type_arg)) {
    // Reads the member because the argument has already been moved from.
    setProperty("stock_type", QString::fromStdString(stock_type));
}

}  // namespace varnek::ui
