#pragma once
// The widget builder of the main window. The window makes one while it
// sets up its interface and asks it, in a fixed order, for the dashboard
// and for one tab set per area of work (counter sale, money, stock,
// customers, services, tools), then for the assistant and the settings
// pages when they apply. Each tab set is the category's typed page
// (ui/host/page_set.h); a sub-page is added only when the user holds its
// permission key. The builder keeps no state of its own: every widget that
// outlives a call lives on a page.
//
// Page builders of other screens (the stock pages, the money, account,
// contact and repair pages, the settings page) are called
// under their own names; until a screen is built its page builder gives an
// empty page (interface_builder_pages.cpp), so the tab sets already have
// their final titles, order and object names. A screen replaces its page
// builder there and builds its widgets into its page's typed members.
//
// Sub-pages carry an object name the navigation finds them by: the stock
// definition pages "product_definitions_<kind>", the depots page
// "depots_tab", every other page its permission key ("perm_card_view").

#include <QDate>
#include <QScrollArea>
#include <QTabWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/constants.h"
#include "core/value.h"
#include "ui/services/services_factory.h"

class QFrame;

namespace varnek::ui {

class VaridorAzazuZav;

// The theme colour of a role in the active theme (setting `theme_name`,
// default "Green Harmony") among the window's themes, or the fallback when
// that theme or colour is missing.
std::string active_theme_colour(const VaridorAzazuZav& window, const std::string& role, const std::string& fallback);
// The colours of the stored theme among the window's themes (the built-in
// ones when the window has none), else of the first theme; a failed
// look-up gives no colours.
config::ColourMap theme_colours_or_first(const VaridorAzazuZav& window);
// The colour of a key in a colour map, or the fallback.
std::string colour_or(const config::ColourMap& colours, const std::string& key, const std::string& fallback);

// Sets the process's time locale to "tr_TR.UTF-8" once; a system without
// that locale keeps its time locale. Called before the program's threads
// start.
void set_turkish_time_locale();

class InterfaceBuilder {
public:
    explicit InterfaceBuilder(VaridorAzazuZav& main_app) : main_app(main_app) {}

    // Builds the window's empty typed pages (the settings page only
    // `with_settings`); the category builders fill them.
    void build_pages(bool with_settings);

    // --- category tab sets (each returns its page) ---------------------------
    QTabWidget* build_shopping_category();
    QTabWidget* build_finance_category();
    QTabWidget* build_stock_category();
    QTabWidget* build_customer_category();
    QTabWidget* build_services_category();
    QTabWidget* build_tools_category();
    QWidget* build_settings_category();
    QWidget* create_ai_tab();
    // One counter-sale page of a stock kind and direction ("Sale" or
    // "Purchase"), built and wired by the window's counter sale.
    QWidget* create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type);
    // The one-time prompt for a counter-sale page whose lists are empty.
    void _maybe_prompt_empty_pos_setup(QWidget* widget);

    // --- sidebar ----------------------------------------------------------------
    // The sidebar's (main tab index, label) pairs; the all-branches view
    // leaves out the shopping, customers and services entries, the
    // assistant entry needs a cloud token.
    std::vector<std::pair<int, std::string>> get_main_tabs_config() const;
    // A new themed sidebar: checkable buttons carrying the `tab_index`
    // property, unconnected (the window wires them).
    QScrollArea* create_sidebar_widget(const std::vector<std::pair<int, std::string>>& buttons_config);

    // --- dashboard ----------------------------------------------------------------
    QWidget* create_dashboard_tab();
    // Restyles the push buttons of the widget's "left_panel" child; a
    // widget without one is left alone.
    void refresh_dashboard_theme(QWidget* dashboard_widget);
    // Draws a snapshot (cards, recent_transactions, rates,
    // display_currency) into the dashboard page; no database work.
    void render_dashboard_snapshot(const Value& snapshot);
    void _update_or_create_card(const std::string& card_id, const std::string& title, const std::string& subtitle,
                                const std::string& value, int row, int col);
    // Gathers a snapshot from the window's managers on this thread and
    // renders it.
    void update_dashboard_data();
    // The snapshot update_dashboard_data renders.
    Map gather_dashboard_snapshot();

    // --- tool pages -----------------------------------------------------------------
    QWidget* create_report_tab();
    QWidget* create_agenda_tab();
    QWidget* create_search_tab();
    QWidget* create_calculator_tab();
    QTabWidget* create_zakat_tab();
    QWidget* _create_store_zakat_ui();
    QWidget* _create_guest_zakat_ui();
    void _set_zakat_date_last_year();
    QFrame* create_summary_card();

    // --- page builders of other screens (empty pages until they are built) ----------
    QWidget* create_stock_status_subtab(const std::string& stock_type);
    QWidget* create_product_definitions_subtab(const std::string& stock_type);
    QWidget* create_depots_tab();
    // A self-contained tab set of one stock kind: its stock status page,
    // definitions, sale and purchase counter pages, transfer page and stock
    // value report page (stored as the kind's "tab_widget").
    QTabWidget* create_generic_stock_tab(const std::string& stock_type);
    QWidget* create_stock_transfer_subtab(const std::string& stock_type);
    QWidget* create_stock_report_subtab(const std::string& stock_type);
    QWidget* create_category_manage_tab();
    QWidget* create_income_subtab();
    QWidget* create_expense_subtab();
    QWidget* create_account_transfer_subtab();
    QWidget* create_scheduled_transactions_subtab();
    QWidget* _create_cash_content();
    QWidget* _create_cards_content();
    QWidget* create_currency_exchange_tab();
    QWidget* create_accounts_tab();
    QWidget* create_contacts_manage_subtab();
    QWidget* create_repair_tab();
    QWidget* create_settings_tab();
    QWidget* create_taxes_tab();
    QWidget* create_data_transfer_tab();

    VaridorAzazuZav& main_app;
    // Today's date for the zakat year button (tests set a fixed day).
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

}  // namespace varnek::ui
