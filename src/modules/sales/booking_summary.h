#pragma once
// What a counter-sale booking works out before its transaction opens from
// the booking context: the description texts,
// one trade row per paid payment part, the amounts that decide what goes
// on the person's account, and the booking description (the JSON that the
// customer statement reads back).

#include <string>

#include "core/value.h"
#include "modules/sales/booking_payload.h"

namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::sales {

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
