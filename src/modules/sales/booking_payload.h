#pragma once
// The booking context as the booking reads it: the screen's map read once
// into small structs (cart lines, payment parts with their gold pieces,
// detail rows), every number by the shop's decimal-mark rule. What the
// booking stores as the screen gave it (the sold lines of the sales row,
// the detail rows, the tax snapshot, a trade's gold pieces in the booking
// description) stays in its map form, key order included.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "modules/sales/booking_readers.h"
#include "modules/stock/stock_kind.h"

namespace varnek::sales {

// One gold piece of a product payment part (its `gold_details`).
struct GoldPiece {
    std::string barcode;  // trimmed
    ReadNumber grams;     // "gram"
    std::string karat;    // trimmed
};

// One part of the payment dialog's list.
struct PaymentPart {
    std::string method;      // method_type: "cash", "card", "product", "On Credit", ...
    std::string account_id;  // the account, or the product name of a product part
    std::string label;       // the account name, else the method ("" when neither)
    std::string depot;       // a product part's depot_name, the default depot when empty
    std::optional<std::string> currency;
    ReadNumber amount, total_val, amount_base, base_amount, unit_price;
    std::vector<GoldPiece> gold;
    // The part as given, for its row in the booking description.
    Map given;

    bool is_money() const { return method == "cash" || method == "card"; }
    // A product part's quantity: its amount alone.
    double quantity() const { return amount.or_else(0.0); }
    // What the part pays: its amount, else its total_val.
    double value() const { return (amount.present ? amount : total_val).or_else(0.0); }
    // What a money row records: its total_val, else its amount.
    double paid() const { return (total_val.present ? total_val : amount).or_else(0.0); }
    // A product part that moves stock: a product name and a quantity above 0.
    bool is_stock_trade() const { return method == "product" && !account_id.empty() && quantity() > 0.0; }
};

// One line of the cart or of the lines to book.
struct CartLine {
    std::string name;  // type
    ReadNumber quantity, quantity_gr, unit_price, subtotal;
    std::vector<std::string> barcodes;  // unique_barcode as a clean list
    std::string currency;  // the line's, the booking's display currency when it has none
    std::string depot;     // depot_name, the default depot when the key is absent
    std::string karat;
};

// One detail row of details_json, the line arithmetic's view of a piece.
struct PieceDetail {
    ReadNumber grams;       // gram
    std::string purity;     // saflik
    ReadNumber unit_price;  // birim_fiyat
    std::string currency;   // para_birimi
};

// The map a booking is given, read once. Missing or empty tax snapshot
// counts as an empty map, and a cart, list of parts or details_json that is
// not a list as empty.
struct BookingContext {
    std::vector<CartLine> cart;
    std::string person_name;
    // The cart's kind; its text is what the descriptions and movements store.
    stock::StockKind kind;
    bool is_sale = true;
    std::vector<PaymentPart> payment_breakdown;
    // The lines to book, and the same list as given for the sales row.
    std::vector<CartLine> lines;
    List products_sold_data;
    std::string display_currency;
    Value tax_snapshot;
    List details_json;
    // Detail rows by their trimmed barcode, a later row replacing an earlier.
    std::map<std::string, PieceDetail> details_by_barcode;

    // Throws InvalidValueError naming the first missing required key.
    static BookingContext read(const Map& context);
    // The detail row of a barcode, one with nothing given when there is none.
    const PieceDetail& detail_for(const std::string& barcode) const;
};

// One part of a payment dialog's list, read by the same rules.
PaymentPart read_payment_part(const Map& part);

// A member of a map that may not be one (an empty map then).
const Map& as_map_or_empty(const Value& v);

}  // namespace varnek::sales
