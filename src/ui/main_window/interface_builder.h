#pragma once
// The widget builder of the main window: it assembles the typed pages (the
// dashboard, one page class per category, the settings for admins), the
// assistant page and the sidebar. Each page builds its own widgets; the
// category pages are empty tab sets until their screens are built, and a
// screen adds its sub-page to the page it belongs to.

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

    // Builds the window's pages (the settings page only `with_settings`).
    void build_pages(bool with_settings);
    QWidget* create_ai_tab();
    // One counter-sale page of a stock kind and direction ("Sale" or
    // "Purchase"), built and wired by the window's counter sale.
    QWidget* create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type);
    // The one-time prompt for a counter-sale page whose lists are empty.
    void _maybe_prompt_empty_pos_setup(QWidget* widget);

    // The sidebar's (main tab index, label) pairs; the all-branches view
    // leaves out the shopping, customers and services entries.
    std::vector<std::pair<int, std::string>> get_main_tabs_config() const;
    // A new sidebar: checkable buttons carrying the `tab_index` property,
    // unconnected.
    QScrollArea* create_sidebar_widget(const std::vector<std::pair<int, std::string>>& buttons_config);

    VaridorAzazuZav& main_app;
};

}  // namespace varnek::ui
