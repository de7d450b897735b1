// The builder's category tab sets, the assistant and settings pages, and
// the theme and time-locale helpers the pages share.

#include "ui/main_window/interface_builder.h"

#include <QTabWidget>
#include <clocale>
#include <functional>
#include <iostream>

#include "core/config/constants.h"
#include "core/db/settings_manager.h"
#include "ui/main_window/main_window.h"
#include "ui/services/label_text.h"

namespace varnek::ui {

namespace {

// One row of a category's table: shown when `shown` and the user holds
// `perm`; `make` builds the page only then.
struct SubTab {
    const char* perm;
    const char* key;
    const char* fallback;
    std::function<QWidget*()> make;
    bool shown = true;
};

// Appends one sub-page under its looked-up title (an "&" in it shown as
// such, not read as a shortcut mark); a page without an object
// name of its own is named after its permission key, which the navigation
// finds it by.
void add_sub_tab(VaridorAzazuZav& w, QTabWidget* set, const SubTab& row, QWidget* page) {
    if (page->objectName().isEmpty()) page->setObjectName(QString::fromStdString(row.perm));
    set->addTab(page, label_text(w.lang().text(row.key, row.fallback)));
}

// The rows whose condition holds, in table order, so a user's sub-tabs keep
// the table's order whatever order the permission list has.
QTabWidget* fill(VaridorAzazuZav& w, QTabWidget* set, const std::vector<SubTab>& rows) {
    for (const SubTab& row : rows) {
        if (!row.shown || !w.has_permission(row.perm)) continue;
        add_sub_tab(w, set, row, row.make());
    }
    return set;
}

}  // namespace

namespace {

std::string stored_theme_name(const VaridorAzazuZav& window) {
    return window.settings_manager->get_setting("theme_name", "Green Harmony").to_text();
}

}  // namespace

std::string active_theme_colour(const VaridorAzazuZav& window, const std::string& role, const std::string& fallback) {
    const config::Theme* theme = window.all_themes.find(stored_theme_name(window));
    const std::string colour = theme ? theme->colour(role) : std::string();
    return colour.empty() ? fallback : colour;
}

config::ColourMap theme_colours_or_first(const VaridorAzazuZav& window) {
    try {
        const std::string name = stored_theme_name(window);
        if (!window.all_themes.empty()) {
            const config::Theme* theme = window.all_themes.find(name);
            return (theme ? *theme : *window.all_themes.begin()).colours;
        }
        const config::Theme* built_in = config::find_app_theme(name);
        if (built_in) return built_in->colours;
        return config::APP_THEMES().empty() ? config::ColourMap{} : config::APP_THEMES().front().colours;
    } catch (const std::exception&) {
        return {};
    }
}

std::string colour_or(const config::ColourMap& colours, const std::string& key, const std::string& fallback) {
    for (const auto& [k, v] : colours)
        if (k == key && !v.empty()) return v;
    return fallback;
}

void set_turkish_time_locale() {
    static const bool once = [] {
        // A missing locale answers null and leaves the time locale as it was.
        std::setlocale(LC_TIME, "tr_TR.UTF-8");
        return true;
    }();
    (void)once;
}

void InterfaceBuilder::build_pages(bool with_settings) { main_app.page_set.build(with_settings); }

QTabWidget* InterfaceBuilder::build_shopping_category() {
    std::vector<SubTab> rows;
    const char* const table[][5] = {
        {"perm_product_purchase", "gold_purchase_pos", "Gold Purchase (POS)", "Product", "Purchase"},
        {"perm_product_sale", "gold_sale_pos", "Gold Sale (POS)", "Product", "Sale"},
        {"perm_scrap_purchase", "scrap_purchase", "Scrap Purchase", "Scrap", "Purchase"},
        {"perm_scrap_sale", "scrap_sale", "Scrap Sale", "Scrap", "Sale"},
        {"perm_ziynet_purchase", "ziynet_purchase", "Ziynet Purchase", "Ziynet", "Purchase"},
        {"perm_ziynet_sale", "ziynet_sale", "Ziynet Sale", "Ziynet", "Sale"}};
    for (const auto& r : table) {
        const std::string kind = r[3], direction = r[4];
        rows.push_back({r[0], r[1], r[2], [this, kind, direction] { return create_pos_style_tab(kind, direction); }});
    }
    return fill(main_app, main_app.page_set.sale, rows);
}

QTabWidget* InterfaceBuilder::build_finance_category() {
    // Read once: the all-branches view keeps only the account pages.
    const bool outside_boss = !main_app.is_boss_mode();
    return fill(main_app, main_app.page_set.finance,
                {{"perm_add_income", "tab_add_income", "Add Income", [this] { return create_income_subtab(); },
                  outside_boss},
                 {"perm_add_expense", "tab_add_expense", "Add Expense", [this] { return create_expense_subtab(); },
                  outside_boss},
                 {"perm_transfer", "tab_account_transfer", "Inter-Account Transfer",
                  [this] { return create_account_transfer_subtab(); }, outside_boss},
                 {"perm_scheduled", "tab_scheduled_transactions", "Scheduled Transactions",
                  [this] { return create_scheduled_transactions_subtab(); }, outside_boss},
                 {"perm_cash_view", "tab_cash_accounts", "Cash Accounts", [this] { return _create_cash_content(); }},
                 {"perm_card_view", "tab_card_accounts", "Card Accounts", [this] { return _create_cards_content(); }},
                 {"perm_exchange", "tab_currency_exchange", "Currency Exchange",
                  [this] { return create_currency_exchange_tab(); }, outside_boss}});
}

QTabWidget* InterfaceBuilder::build_stock_category() {
    QTabWidget* set = fill(
        main_app, main_app.page_set.stock,
        {{"perm_stock_product", "product_status_tab", "Gold Stock",
          [this] { return create_stock_status_subtab("Product"); }},
         {"perm_def_product", "product_def_tab", "Gold Definitions",
          [this] { return create_product_definitions_subtab("Product"); }},
         {"perm_stock_scrap", "scrap_status_tab", "Scrap Stock", [this] { return create_stock_status_subtab("Scrap"); }},
         {"perm_def_scrap", "scrap_def_tab", "Scrap Definitions",
          [this] { return create_product_definitions_subtab("Scrap"); }},
         {"perm_stock_ziynet", "ziynet_status_tab", "Ziynet Stock",
          [this] { return create_stock_status_subtab("Ziynet"); }},
         {"perm_def_ziynet", "ziynet_def_tab", "Ziynet Definitions",
          [this] { return create_product_definitions_subtab("Ziynet"); }},
         {"perm_depots", "manage_depots", "Depots", [this] { return create_depots_tab(); }},
         // The categories share the gold definitions' key.
         {"perm_def_product", "categories_tab", "Categories", [this] { return create_category_manage_tab(); }}});
    set->setCurrentIndex(0);
    return set;
}

QTabWidget* InterfaceBuilder::build_customer_category() {
    return fill(main_app, main_app.page_set.customer,
                {{"perm_accounts", "tab_current_accounts", "Current Accounts", [this] { return create_accounts_tab(); }},
                 {"perm_contacts", "tab_customer_management", "Customer Management",
                  [this] { return create_contacts_manage_subtab(); }}});
}

QTabWidget* InterfaceBuilder::build_services_category() {
    QTabWidget* set = fill(main_app, main_app.page_set.services,
                           {{"perm_repair", "tab_repair_tracking", "Repair Tracking (Legacy)",
                             [this] { return create_repair_tab(); }}});
    if (main_app.has_permission("perm_services")) {
        // Loading the services module, making its page and adding the
        // sub-tab are one guarded step: a module that cannot be loaded
        // leaves only its own sub-tab out.
        const SubTab row{"perm_services", "tab_services_operations", "Services & Operations", nullptr};
        try {
            QWidget* page = main_app.services_page_factory ? main_app.services_page_factory(main_app.host()) : nullptr;
            if (!page) throw ServicesModuleError("no services page");
            add_sub_tab(main_app, set, row, page);
        } catch (const ServicesModuleError& e) {
            std::cout << "Hizmetler modülü yüklenemedi: " << e.what() << std::endl;
        }
    }
    return set;
}

QTabWidget* InterfaceBuilder::build_tools_category() {
    return fill(main_app, main_app.page_set.tools,
                {{"perm_reports", "tab_reporting", "Reporting", [this] { return create_report_tab(); }},
                 {"perm_agenda", "tab_agenda", "Agenda", [this] { return create_agenda_tab(); }},
                 {"perm_search", "tab_search", "Search", [this] { return create_search_tab(); }},
                 {"perm_calculator", "tab_calculator", "Calculator", [this] { return create_calculator_tab(); }},
                 {"perm_zakat", "tab_zakat_calculator", "Zakat Calculator", [this] { return create_zakat_tab(); }}});
}

QWidget* InterfaceBuilder::build_settings_category() { return create_settings_tab(); }

}  // namespace varnek::ui
