#pragma once
// The print button of a counter-sale page: the page's cart as an A4
// invoice, an A4 retail receipt (both numbered by the document service
// from the cart's tax snapshot) or an 80 mm thermal receipt. Printing books
// nothing and changes neither the cart nor the form.
//
// What it reads of the counter-sale page (its cart, the cart's currency,
// the cart's tax snapshot) it asks through the hooks below, which the page
// provides; its widgets (person_combo, total_amount_label) it finds in the
// shell's counter-sale widgets.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "core/value.h"
#include "ui/host/screen_host.h"

namespace varnek::documents {
class DocumentService;
}

namespace varnek::ui {

// The key under which a cart's tax snapshot records that the taxes the
// cashier chose could not be computed (the engine's error text).
inline constexpr const char* SNAPSHOT_TAX_ERROR = "tax_error";

class SaleDocuments {
public:
    using PageWidgets = std::map<std::string, QPointer<QWidget>>;

    // `document_service` may be null: the A4 documents are then refused.
    SaleDocuments(ScreenHost& host, documents::DocumentService* document_service);

    // The cart of a page key ("Product_Sale"); none gives an empty cart.
    std::function<List(const std::string& cart_key)> cart_of;
    // The cart's currency; "" when it has none.
    std::function<std::string(const List& cart)> cart_currency;
    // The cart's tax snapshot as the page computes it.
    std::function<Map(const std::string& stock_type, const std::string& transaction_type, const List& cart,
                      const PageWidgets& widgets)>
        tax_snapshot;

    void _print_pos_invoice(const std::string& stock_type, const std::string& transaction_type);
    void _print_pos_invoice_legacy(const std::string& stock_type, const std::string& transaction_type);

    // The record handed to the document service for a page's cart.
    static Map document_request(const std::string& stock_type, const std::string& transaction_type,
                                const std::string& person, const Map& snapshot, const std::string& cart_currency,
                                const std::string& display_currency);

private:
    List cart(const std::string& stock_type, const std::string& transaction_type) const;
    PageWidgets page_widgets(const std::string& stock_type, const std::string& transaction_type) const;
    // The trimmed text of the page's person choice ("" without one).
    static std::string person_text(const PageWidgets& widgets);
    std::string text_of(const std::string& key, const std::string& fallback) const;
    void empty_cart_box(const char* key, const char* fallback);

    ScreenHost& host_;
    documents::DocumentService* document_service_;
};

}  // namespace varnek::ui
