// Page builders of the screens that are built elsewhere: the counter-sale
// and stock pages, the accounts page, the settings page and the assistant.
// Until a screen is built its builder gives an empty page carrying what the
// navigation and the counter-sale code look it up by; a screen moves its
// builder out of this file into its own area when it lands.

#include <QWidget>

#include "ui/crm/accounts_tab.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"
#include "ui/sales/counter_sale.h"
#include "ui/stock/definitions_screen.h"
#include "ui/stock/stock_screens.h"
#include "ui/stock/depots_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/stock/stock_page.h"
#include "ui/stock/stock_tab_set.h"

namespace varnek::ui {

namespace {

QWidget* empty_page(const QString& object_name = QString()) {
    auto* page = new QWidget();
    if (!object_name.isEmpty()) page->setObjectName(object_name);
    return page;
}

}  // namespace

// The counter-sale pages are the window's counter sale's.
QWidget* InterfaceBuilder::create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type) {
    return main_app.counter_sale->create_pos_style_tab(stock_type, transaction_type);
}

void InterfaceBuilder::_maybe_prompt_empty_pos_setup(QWidget* widget) {
    main_app.counter_sale->_maybe_prompt_empty_pos_setup(widget);
}

// The stock status pages are the window's stock screens'.
QWidget* InterfaceBuilder::create_stock_status_subtab(const std::string& stock_type) {
    return main_app.stock_screens->create_stock_status_subtab(stock_type);
}

// The definitions and categories pages are the window's definitions
// screen's.
QWidget* InterfaceBuilder::create_product_definitions_subtab(const std::string& stock_type) {
    return main_app.definitions_screen->create_product_definitions_subtab(stock_type);
}

QWidget* InterfaceBuilder::create_depots_tab() { return main_app.depots_screen->create_depots_tab(); }

QTabWidget* InterfaceBuilder::create_generic_stock_tab(const std::string& stock_type) {
    auto* set = new QTabWidget();
    if (StockPage* stock = main_app.page_set.stock) stock->stock_widgets[stock_type]["tab_widget"] = set;
    const auto& lang = main_app.lang();
    const char* definitions = stock_type == "Product" ? "add_product_definition"
                              : stock_type == "Scrap" ? "scrap_definition"
                                                      : "ziynet_definition";
    const std::pair<QWidget*, const char*> tabs[] = {
        {create_stock_status_subtab(stock_type), "stock_status"},
        {create_product_definitions_subtab(stock_type), definitions},
        {create_pos_style_tab(stock_type, "Sale"), "sales_pos_tab"},
        {create_pos_style_tab(stock_type, "Purchase"), "purchase_pos_tab"},
        {create_stock_transfer_subtab(stock_type), "depot_transfer_tab"},
        {create_stock_report_subtab(stock_type), "stock_value_report"},
    };
    for (const auto& [page, label] : tabs) set->addTab(page, QString::fromStdString(lang[label].to_text()));
    return set;
}

QWidget* InterfaceBuilder::create_stock_transfer_subtab(const std::string& stock_type) {
    return main_app.stock_tab_set->create_stock_transfer_subtab(stock_type);
}
QWidget* InterfaceBuilder::create_stock_report_subtab(const std::string& stock_type) {
    return main_app.stock_tab_set->create_stock_report_subtab(stock_type);
}
QWidget* InterfaceBuilder::create_category_manage_tab() { return main_app.definitions_screen->create_category_manage_tab(); }
QWidget* InterfaceBuilder::create_ai_tab() { return empty_page(); }

// The customer account page, wired to the window's customer controller.
QWidget* InterfaceBuilder::create_accounts_tab() {
    return ui::create_accounts_tab(main_app, *main_app.settings_manager, accounts_tab_actions(*main_app.crm_manager_));
}

// The settings category is the window's settings page (admins only).
QWidget* InterfaceBuilder::create_settings_tab() { return main_app.settings_screen->create_settings_tab(); }
QWidget* InterfaceBuilder::create_taxes_tab() { return main_app.settings_screen->create_taxes_tab(); }
QWidget* InterfaceBuilder::create_data_transfer_tab() { return main_app.settings_screen->create_data_transfer_tab(); }

}  // namespace varnek::ui
