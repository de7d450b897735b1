#pragma once
// The carts of the counter: one list of cart lines per stock kind and
// direction, all in the display currency, and what is drawn and paid from
// them. Plain values only, so every rule here is tested without a screen.
//
// A cart line is a Map with fixed keys in a fixed order (it is stored as a
// sale's product list): product_id, type, quantity, quantity_gr,
// [unique_barcode,] unit_price, currency, subtotal, depot_name,
// is_product_mode[, karat]; the bracketed keys only on gold product lines.
//
// Converting a cart is all or nothing: the lines are converted on a copy
// that replaces the cart only when every line converted, so a cart never
// holds two currencies and no total is summed over two.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::sales {

// Units of `to` that one unit of `from` is worth (the money ledger's
// get_exchange_rate); 0 or less means no usable rate.
using RateSource = std::function<double(const std::string& from, const std::string& to)>;

// No usable rate for a pair: "Kur bulunamadı: USD -> TRY".
class RateMissingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page key of a kind and direction: "Product_Sale".
std::string cart_key(const std::string& stock_type, const std::string& transaction_type);

// The first non-empty (trimmed) currency of the lines, else the display
// currency as it stands.
std::string cart_currency(const List& cart, const std::string& display_currency);

// The amount in `to`; empty codes stand for the display currency, then
// "TRY". Equal codes ask no rate. Throws RateMissingError.
double convert_amount(const Value& amount, const Value& from_currency, const Value& to_currency,
                      const std::string& display_currency, const RateSource& rates);

// Converts every line to the display currency ("TRY" when that is empty):
// unit price converted, subtotal recomputed, currency rewritten. Returns
// that currency. On a missing rate the cart is left exactly as it was and
// RateMissingError passes on.
std::string normalize_cart(List& cart, const std::string& display_currency, const RateSource& rates);

// quantity × unit price through the line arithmetic, rounded to 0.01.
double line_subtotal(const Value& quantity, const Value& unit_price);

// One barcoded gold piece: quantity 1.0.
Map product_line(const std::string& product_id, const std::string& name, const Value& grams,
                 const std::string& barcode, const std::string& karat, double unit_price,
                 const std::string& currency, const std::string& depot_name);
// A coin line (whole pieces, `quantity_gr` the same count as a decimal) or
// a scrap line (grams in both).
Map ziynet_line(const std::string& product_id, const std::string& name, long long pieces, double unit_price,
                const std::string& currency, const std::string& depot_name);
Map scrap_line(const std::string& product_id, const std::string& name, double grams, double unit_price,
               const std::string& currency, const std::string& depot_name);

// The cells of a line's row in the cart table of that kind, left to right.
std::vector<std::string> cart_row_cells(const Map& line, const std::string& stock_type);

// ---- the tax snapshot of a cart ---------------------------------------------

// The tax engine: compute_snapshot(items, currency, selected_taxes,
// customer_name, note); throws on failure.
using SnapshotEngine = std::function<Map(const List& items, const std::string& currency, const List& selected_taxes,
                                         const std::string& customer_name, const std::string& note)>;

struct CartSnapshotRequest {
    std::string stock_type;
    std::string transaction_type;
    std::string customer_name;
    // The taxes to apply: the page's choice when its box is ticked, else
    // empty.
    List taxes;
    std::string display_currency;
};

struct CartSnapshot {
    // The engine's snapshot, or the plain version 1 map when it failed.
    Map snapshot;
    // The engine's failure, when it failed.
    std::optional<std::string> tax_error;
    // The cart could not be brought into the display currency (it kept
    // its own currency).
    std::optional<std::string> conversion_error;
    bool taxes_chosen = false;

    // The reason the cart must not be booked or printed: the engine failed
    // while taxes were chosen, so the payable amount would leave out the
    // taxes the cashier asked for.
    std::optional<std::string> blocking_tax_error() const {
        return taxes_chosen ? tax_error : std::nullopt;
    }
};

// "Product Satış", "Ziynet Alış".
std::string snapshot_note(const std::string& stock_type, const std::string& transaction_type);

// Normalises the cart (a failure is logged and the cart kept as it was),
// sums its lines, and asks the engine (none counts as a failure); the
// engine's failure is logged and gives the version 1 fallback.
CartSnapshot build_cart_snapshot(List& cart, const CartSnapshotRequest& request, const RateSource& rates,
                                 const SnapshotEngine& engine);

// The amount to pay and its currency: grand_total (0 when absent) in the
// snapshot's currency, else the cart's, else the display currency.
double payable_total(const Map& snapshot);
std::string payable_currency(const Map& snapshot, const List& cart, const std::string& display_currency);

// The tax box's refusal, for completing and printing: title and text.
inline constexpr const char* TAX_ERROR_TITLE = "Vergi Hatası";
std::string tax_error_text(const std::string& error);

}  // namespace varnek::sales
