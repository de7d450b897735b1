#pragma once
// The stock screens of the main window: they build the stock status page
// of each stock kind, fill its stock list (fifty rows a page), its
// movement log and the day's sold barcodes, and carry out its row actions
// (a group's new unit cost, deleting a row) and the manual entries and
// exits (scrap and Ziynet through the manual stock form, gold through the
// quick batch of barcoded pieces). The window owns one and registers its
// refresh steps; the screens reach the window only through the host.

#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/host/screen_host.h"
#include "ui/stock/stock_status_page.h"

namespace varnek::stock {
class StockMovementManager;
}

namespace varnek::ui {

class PageSet;

class StockScreens {
public:
    explicit StockScreens(ScreenHost& host);

    ScreenHost& host;
    static constexpr int PAGE_SIZE = 50;
    // The page the stock list showed last and the page count.
    int current_stock_page = 1;
    int total_stock_pages = 1;

    // Provides _update_generic_stock_list, _update_stock_movement_table
    // and _update_sold_barcodes_table.
    void register_steps(PageSet& pages);

    // Builds one page, stores its widgets under its kind in the stock
    // category's widget map and returns it (the caller adds it to a tab
    // set).
    StockStatusPage* create_stock_status_subtab(const std::string& stock_type);
    // The page of that kind, or nullptr when it was not built (or is gone).
    StockStatusPage* page(const std::string& stock_type) const;

    // --- lists ----------------------------------------------------------------------
    void _update_generic_stock_list(const std::string& stock_type, int page = 1);
    void _update_stock_movement_table(const std::string& stock_type);
    void _update_sold_barcodes_table();
    void _update_stock_button_states(const std::string& stock_type);

    // --- actions ----------------------------------------------------------------------
    void _update_stock_item_price(const std::string& stock_type);
    void _delete_stock_item(const std::string& stock_type);
    void _manual_stock_action(const std::string& stock_type, const std::string& mode);
    void _open_gold_batch_dialog(const std::string& mode);

private:
    Shell& shell() const { return host.shell; }
    stock::StockMovementManager* movements() const;
    bool is_admin() const;
    // The depot scope of a user who is not an admin; none for an admin.
    std::optional<std::vector<std::string>> depot_scope();
    std::string text(const char* key) const;
    std::string text(const char* key, const char* fallback) const;
    void build_stock_group(StockStatusPage& p);
    void build_sold_group(StockStatusPage& p);
    void build_movement_group(StockStatusPage& p);
    void store_widgets(StockStatusPage& p);
    void wire(StockStatusPage& p);
    void fill_product_rows(StockStatusPage& p, const std::vector<db::Record>& rows, double& total);
    // The row of the first selected cell, with the id and the text of its
    // column-0 item.
    struct Selection {
        int row = -1;
        std::string id;
        std::string label;
    };
    std::optional<Selection> selection(const StockStatusPage& p) const;

    std::map<std::string, QPointer<StockStatusPage>> pages_;
};

}  // namespace varnek::ui
