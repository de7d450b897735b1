#pragma once
// What a counter-sale booking works out before its transaction opens: the
// booking context as read from the screen's map, the description texts,
// one trade row per paid payment part, the amounts that decide what goes
// on the person's account, and the booking description (the JSON that the
// customer statement reads back).

#include <map>
#include <string>

#include "core/value.h"

namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::sales {

// The map a booking is given, read once. Missing or empty tax snapshot
// counts as an empty map, and details_json that is not a list as empty.
struct BookingContext {
    List cart;
    std::string person_name;
    std::string stock_type;
    bool is_sale = true;
    List payment_breakdown;
    List products_sold_data;
    std::string display_currency;
    Value tax_snapshot;
    List details_json;
    // Detail rows by their trimmed barcode, a later row replacing an earlier.
    std::map<std::string, Map> details_by_barcode;

    // Throws InvalidValueError naming the first missing required key.
    static BookingContext read(const Map& context);
    // The detail row of a barcode, an empty map when there is none.
    const Map& detail_for(const std::string& barcode) const;
};

// A member of a map that may not be one (an empty map then).
const Map& as_map_or_empty(const Value& v);

struct BookingSummary {
    std::string products_text;  // cart types joined, cut to 50 characters
    std::string label;          // "Satis" or "Alis"
    std::string description;    // products (label) - person
    std::string mode;           // e.g. "ProductSale (POS)"
    std::string event_type;     // e.g. "Product Satis (POS)"
    List trade_rows;
    Map booking_description;
    std::string description_json;

    double paid_total_display = 0.0;
    double on_credit_base_total = 0.0;
    bool has_cash_or_card_payment = false;
    double total_amount_base = 0.0;
    double subtotal_display = 0.0;
    double grand_total_display = 0.0;
    double on_credit_display = 0.0;
    double remaining_display = 0.0;
    bool is_cash_card_closed = false;
    double outstanding_display = 0.0;

    static BookingSummary compute(const BookingContext& context, const cash::CurrencyManager& currency);
};

}  // namespace varnek::sales
