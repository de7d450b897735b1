/*
 * Keeps the built counter pages in two maps under stock kind and direction, one of the pages and
 * one of their widgets by name, and registering a page fills both together.
 */
#include "ui/sales/sale_page.h"

namespace varnek::ui {

SalePage::SalePage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<SalePage>& SalePage::fields() {
    static const PageFields<SalePage> table = PageFields<SalePage>()
        .self("shopping_tab_widget")
        .self("trading_tab_widget");
    return table;
}

void SalePage::register_counter_page(CounterPage* page) {
    if (!page) return;
    counter_pages[page->stock_type][page->transaction_type] = page;
    auto& names = stock_widgets[page->stock_type][page->transaction_type];
    // Emptied first, so a page built again leaves no widget names of the earlier page behind.
    names.clear();
    for (const std::string& key : page->map_keys()) names[key] = page->widget(key);
}

CounterPage* SalePage::counter_page(const std::string& stock_type, const std::string& transaction_type) const {
    const auto kind = counter_pages.find(stock_type);
    if (kind == counter_pages.end()) return nullptr;
    const auto page = kind->second.find(transaction_type);
    return page == kind->second.end() ? nullptr : page->second.data();
}

}  // namespace varnek::ui
