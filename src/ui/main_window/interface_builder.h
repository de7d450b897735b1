#pragma once
// The widget builder of the main window, as far as the shell needs it: the
// dashboard page, one tab set per category registered on the window under
// its page names, the assistant and settings pages and the sidebar. The
// category pages are empty tab sets until their screens are built; a
// screen adds its sub-page to the tab set it belongs to.

#include <QScrollArea>
#include <QTabWidget>
#include <string>
#include <utility>
#include <vector>

namespace varnek::ui {

class VaridorAzazuZav;

class InterfaceBuilder {
public:
    explicit InterfaceBuilder(VaridorAzazuZav& main_app) : main_app(main_app) {}

    QWidget* create_dashboard_tab();
    QTabWidget* build_shopping_category();
    QTabWidget* build_finance_category();
    QTabWidget* build_stock_category();
    QTabWidget* build_customer_category();
    QTabWidget* build_services_category();
    QTabWidget* build_tools_category();
    QWidget* create_ai_tab();
    QWidget* build_settings_category();

    // The sidebar's (main tab index, label) pairs; the all-branches view
    // leaves out the shopping, customers and services entries.
    std::vector<std::pair<int, std::string>> get_main_tabs_config() const;
    // A new sidebar: checkable buttons carrying the `tab_index` property,
    // unconnected.
    QScrollArea* create_sidebar_widget(const std::vector<std::pair<int, std::string>>& buttons_config);

    VaridorAzazuZav& main_app;

private:
    // An empty category tab set registered under its page names.
    QTabWidget* category(const std::vector<std::string>& names);
};

}  // namespace varnek::ui
