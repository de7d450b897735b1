/*
 * Works out the texts, trade rows and settlement figures of one booking from its context and
 * writes nothing to the database. The payment parts are walked first, then the booking description
 * is filled and serialised, then the cart is summed in base currency and turned into display
 * currency. The closing figures come last because they set the paid and credit totals against the
 * cart's total. The helpers above compute shape single pieces of the description and keep no
 * state.
 */
#include "modules/sales/booking_summary.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/config/language.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "core/tolerances.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/booking_readers.h"

namespace varnek::sales {

namespace {

// Payments of one booking within this of a total count as settled.
constexpr double kCreditTolerance = 0.0001;
// Both count characters. A text of 50 stays whole; one of 51 is cut to 47 plus three dots, so the
// result is 50 again.
constexpr std::size_t kProductsTextLimit = 50;
constexpr std::size_t kProductsTextKeep = 47;

// Start offsets of the UTF-8 code points of `s` (names are cut by
// characters, not bytes).
std::vector<std::size_t> code_point_starts(const std::string& s) {
    std::vector<std::size_t> out;
    // A UTF-8 continuation byte has the top bits 10 and is skipped, so the two bytes of "ş" give
    // one entry.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    return out;
}

std::string products_text_of(const std::vector<CartLine>& cart) {
    std::vector<std::string> names;
    for (const CartLine& line : cart) names.push_back(line.name);
    const std::string joined = text::join(names, ", ");
    const auto starts = code_point_starts(joined);
    if (starts.size() <= kProductsTextLimit) return joined;
    // starts[47] is the offset of the 48th character, so the cut keeps 47 whole ones and never
    // splits a letter. The index exists because more than 50 entries got past the check above.
    return joined.substr(0, starts[kProductsTextKeep]) + "...";
}

// The first key that the map holds, else the fallback.
Value first_present(const Map& m, std::initializer_list<const char*> keys, Value fallback) {
    // The order of the keys is their priority. Presence decides, not content: a key held with an
    // empty value still wins over the fallback.
    for (const char* k : keys)
        if (m.contains(k)) return m.get(k);
    return fallback;
}

// The part's row in the booking description: the values the part was given
// where it stores them, its gold pieces as given.
Map trade_row(const PaymentPart& part, double amount, double line_total, const std::string& display_currency) {
    const Map& given = part.given;
    const bool product = part.method == "product";
    const Value kind = product ? first_present(given, {"account_id"}, Value("Urun"))
                               : first_present(given, {"currency"}, Value(display_currency));
    Map row{{"amount", amount},
            {"type", kind},
            {"method", given.get("method_type")},
            {"currency", kind},
            {"total_val", first_present(given, {"total_val"}, Value(amount))},
            {"amount_base", line_total}};
    if (product && !part.gold.empty()) {
        double grams = 0.0;
        std::set<std::string> karats;
        for (const GoldPiece& piece : part.gold) {
            // A piece without a weight adds 0 to the sum. The set keeps each karat once in text
            // order, so "22", "14", "22" are stored as "14", "22".
            grams += piece.grams.or_else(0.0);
            if (!piece.karat.empty()) karats.insert(piece.karat);
        }
        row.set("gold_details", given.get("gold_details"));
        row.set("gram", grams);
        List karat_list(karats.begin(), karats.end());
        row.set("karats", karat_list);
    }
    return row;
}

Map tax_summary_of(const Map& snapshot) {
    return Map{{"currency", snapshot.get("currency")},
               {"subtotal", to_float(snapshot.get("subtotal"), 0.0)},
               {"tax_total", to_float(snapshot.get("tax_total"), 0.0)},
               {"grand_total", to_float(snapshot.get("grand_total"), 0.0)},
               {"tax_profile_id", first_present(snapshot, {"tax_profile_id"}, Value(""))},
               {"apply_taxes", snapshot.get("apply_taxes").truthy()}};
}

}  // namespace

BookingSummary BookingSummary::compute(const BookingContext& ctx, const cash::CurrencyManager& currency) {
    BookingSummary s;
    s.products_text = products_text_of(ctx.cart);
    s.label = ctx.is_sale ? "Satis" : "Alis";
    s.description = s.products_text + " (" + s.label + ") - " + ctx.person_name;
    s.mode = ctx.kind.text() + (ctx.is_sale ? "Sale" : "Purchase") + " (POS)";
    s.event_type = ctx.kind.text() + " " + s.label + " (POS)";

    for (const PaymentPart& part : ctx.payment_breakdown) {
        // Credit goes to its own total and makes neither a trade row nor a paid amount, so it
        // stays part of what remains unpaid below.
        if (part.method == "On Credit") {
            s.on_credit_base_total += part.amount_base.or_else(0.0);
            continue;
        }
        const double amount = part.value();
        if (amount <= 0) continue;
        if (part.is_money()) s.has_cash_or_card_payment = true;
        const double line_total = (part.amount_base.present ? part.amount_base : part.total_val).or_else(amount);
        s.paid_total_display += line_total;
        s.trade_rows.push_back(trade_row(part, amount, line_total, ctx.display_currency));
    }

    Value main_qty = 0;
    if (!ctx.cart.empty()) {
        double qty = 0.0;
        for (const CartLine& line : ctx.cart) qty += line.quantity.or_else(0.0);
        main_qty = qty;
    }
    const Value main_depot = ctx.cart.empty() ? config::get_default_depot_name() : ctx.cart.front().depot;
    Map& d = s.booking_description;
    d.set("main_desc", s.description);
    d.set("mode", s.mode);
    d.set("main_product", s.products_text);
    d.set("main_qty", main_qty);
    d.set("main_depot", main_depot);
    d.set("details_json", ctx.details_json);
    if (!s.trade_rows.empty()) d.set("exchange_items", s.trade_rows);
    const Map& snapshot = as_map_or_empty(ctx.tax_snapshot);
    if (!snapshot.empty()) d.set("tax_snapshot", tax_summary_of(snapshot));
    // The text is made from `d` as it stands here; a key set after this line would be missing from
    // the stored JSON.
    s.description_json = json::dump(d);

    // Lines may carry different currencies, so they are added up in the base currency and the sum
    // is converted once.
    for (const CartLine& line : ctx.cart)
        s.total_amount_base += currency._convert_to_base_currency(line.subtotal.or_else(0.0), line.currency);
    s.subtotal_display = currency._convert_to_display_currency(s.total_amount_base, ctx.display_currency);
    // The snapshot's grand total wins because it can include tax; without a snapshot map, or
    // without that figure, the subtotal is the total.
    s.grand_total_display =
        ctx.tax_snapshot.is_map() ? to_float(snapshot.get("grand_total"), s.subtotal_display) : s.subtotal_display;
    s.on_credit_display = s.on_credit_base_total > 0
                              ? currency._convert_to_display_currency(s.on_credit_base_total, ctx.display_currency)
                              : 0.0;
    s.remaining_display = std::max(s.grand_total_display - s.paid_total_display, 0.0);
    // Needs a real cash or card payment: a booking covered by trade-in alone isn't closed by this
    // flag, yet its outstanding amount still comes out as 0 through the remainder.
    s.is_cash_card_closed = s.has_cash_or_card_payment && s.on_credit_display <= kCreditTolerance &&
                            s.remaining_display <= tolerance::kMoney;
    // The larger of the two, not their sum, since credit was never counted as paid. With a total
    // of 1000, 600 in cash and 400 on credit, both figures are 400 and 400 is owed; adding them
    // would charge 800.
    s.outstanding_display = s.is_cash_card_closed ? 0.0 : std::max(s.remaining_display, s.on_credit_display);
    if (s.outstanding_display < tolerance::kMoney) s.outstanding_display = 0.0;
    return s;
}

}  // namespace varnek::sales
