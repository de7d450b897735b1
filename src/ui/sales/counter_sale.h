#pragma once
// The counter sale of the main window: it builds the six counter-sale
// pages, keeps their carts (the window's pos_carts) in the display
// currency, fills the entry form from the product definitions, adds and
// removes lines, draws each cart with its total from the cart's tax
// snapshot, lets the cashier choose the taxes, and refills the depot and
// product pickers. The window owns one and registers its refresh steps.
//
// Completing a sale and printing its documents are installed as handlers
// (complete_handler, print_handler) by the screens that do them; they
// reach the carts through `carts`, the pages through `page()`, and the
// payable amount through `_build_pos_tax_snapshot` (refusing a cart whose
// chosen taxes could not be computed with `refuse_untaxed_cart`).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "core/value.h"
#include "modules/sales/counter_cart.h"
#include "ui/host/screen_host.h"
#include "ui/sales/counter_page.h"

class QWidget;

namespace varnek::tax {
class TaxDefinitionManager;
}
namespace varnek::stock {
class CategoryManager;
}

namespace varnek::ui {

class PageSet;
class SalePage;

class CounterSale {
public:
    CounterSale(ScreenHost& host, std::map<std::string, List>& carts, tax::TaxDefinitionManager* tax_definitions,
                stock::CategoryManager* categories);

    ScreenHost& host;
    // The carts by page key ("Product_Sale", ...).
    std::map<std::string, List>& carts;
    tax::TaxDefinitionManager* tax_definition_manager;
    stock::CategoryManager* category_manager;

    // --- what tests and later screens replace ------------------------------------
    // The rates of conversions (the money ledger's get_exchange_rate).
    sales::RateSource rates;
    // The tax engine's compute_snapshot.
    sales::SnapshotEngine snapshot_engine;
    // The tax choice: the definitions, the ids chosen so far and the parent;
    // none when cancelled, else the chosen {id, name, rate, type} maps.
    using TaxChoiceOpener =
        std::function<std::optional<List>(const std::vector<db::Record>&, const std::vector<std::string>&, QWidget*)>;
    TaxChoiceOpener tax_choice_opener;
    // Completing the page's cart and printing it; installed by their
    // screens (until then a press is logged and does nothing).
    std::function<void(const std::string&, const std::string&)> complete_handler;
    std::function<void(const std::string&, const std::string&)> print_handler;

    // Provides update_product_comboboxes, update_depot_displays and
    // _update_cart_display.
    void register_steps(PageSet& pages);

    // --- pages ----------------------------------------------------------------------
    // Builds one page, stores it in the shopping category's page map and
    // returns it (the caller adds it to a tab set).
    CounterPage* create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type);
    // The one-time prompt for a page whose product or depot list is empty.
    void _maybe_prompt_empty_pos_setup(QWidget* widget);
    CounterPage* page(const std::string& stock_type, const std::string& transaction_type) const;
    List& cart(const std::string& stock_type, const std::string& transaction_type);

    // --- the entry form -------------------------------------------------------------
    void _pos_product_selected(const std::string& stock_type, const std::string& transaction_type,
                               const std::string& text = "");
    void _pos_update_prices(const std::string& stock_type, const std::string& transaction_type,
                            const std::string& source);
    void _toggle_workmanship(const std::string& stock_type, const std::string& transaction_type, bool checked);

    // --- carts ------------------------------------------------------------------------
    std::string _get_cart_currency(const List& cart) const;
    double _convert_amount_between_currencies(const Value& amount, const Value& from_currency,
                                              const Value& to_currency) const;
    std::string _normalize_cart_to_display_currency(List& cart) const;
    void _add_to_cart(const std::string& stock_type, const std::string& transaction_type);
    void _remove_from_cart(const std::string& pos_key);
    void _update_cart_display(const std::string& stock_type, const std::string& transaction_type);
    double fiyat_hesapla(const std::string& stock_type, const std::string& transaction_type);
    sales::CartSnapshot _build_pos_tax_snapshot(const std::string& stock_type, const std::string& transaction_type,
                                                List& cart, const CounterPage* widgets);
    // True (after the "Vergi Hatası" box) when the snapshot's chosen taxes
    // could not be computed, so the cart must not be booked or printed.
    bool refuse_untaxed_cart(const sales::CartSnapshot& snapshot);
    void _on_tax_checkbox_clicked(const std::string& stock_type, const std::string& transaction_type);
    void _complete_transaction(const std::string& stock_type, const std::string& transaction_type);
    void _print_pos_invoice(const std::string& stock_type, const std::string& transaction_type);

    // --- pickers -----------------------------------------------------------------------
    void update_depot_displays();
    void update_product_comboboxes(bool force = false);

private:
    SalePage* sale_page() const;
    Shell& shell() const { return host.shell; }
    std::string text(const char* key) const;
    std::string text(const char* key, const char* fallback) const;
    void build_form(CounterPage& p);
    void build_cart(CounterPage& p);
    void wire(CounterPage& p);
    void add_bulk_line(CounterPage& p, List& cart, const db::Record& definition, double quantity,
                       double unit_price, const std::string& currency, const std::string& depot);
};

}  // namespace varnek::ui
