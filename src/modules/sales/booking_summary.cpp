#include "modules/sales/booking_summary.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/config/language.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/booking_readers.h"

namespace varnek::sales {

namespace {

// Payments of one booking within this of a total count as settled.
constexpr double kCreditTolerance = 0.0001;
constexpr double kMoneyTolerance = 0.01;
constexpr std::size_t kProductsTextLimit = 50;
constexpr std::size_t kProductsTextKeep = 47;

// Start offsets of the UTF-8 code points of `s` (names are cut by
// characters, not bytes).
std::vector<std::size_t> code_point_starts(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    return out;
}

std::string products_text_of(const List& cart) {
    std::vector<std::string> names;
    for (const Value& line : cart) names.push_back(as_map_or_empty(line).get("type").to_text());
    const std::string joined = text::join(names, ", ");
    const auto starts = code_point_starts(joined);
    if (starts.size() <= kProductsTextLimit) return joined;
    return joined.substr(0, starts[kProductsTextKeep]) + "...";
}

// The first key that the map holds, else the fallback.
Value first_present(const Map& m, std::initializer_list<const char*> keys, Value fallback) {
    for (const char* k : keys)
        if (m.contains(k)) return m.get(k);
    return fallback;
}

Map trade_row(const Map& part, double amount, double line_total, const std::string& display_currency) {
    const bool product = part.get("method_type").to_text() == "product";
    const Value kind = product ? first_present(part, {"account_id"}, Value("Urun"))
                               : first_present(part, {"currency"}, Value(display_currency));
    Map row{{"amount", amount},
            {"type", kind},
            {"method", part.get("method_type")},
            {"currency", kind},
            {"total_val", first_present(part, {"total_val"}, Value(amount))},
            {"amount_base", line_total}};
    const Value& gold = part.get("gold_details");
    if (product && gold.is_list() && !gold.as_list().empty()) {
        double grams = 0.0;
        std::set<std::string> karats;
        for (const Value& rec : gold.as_list()) {
            const Map& piece = as_map_or_empty(rec);
            grams += to_float(piece.get("gram"), 0.0);
            std::string karat = text::strip(piece.get("karat").to_text());
            if (!karat.empty()) karats.insert(std::move(karat));
        }
        row.set("gold_details", gold);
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

const Map& as_map_or_empty(const Value& v) {
    static const Map empty;
    return v.is_map() ? v.as_map() : empty;
}

BookingContext BookingContext::read(const Map& context) {
    for (const char* key :
         {"cart", "person_name", "stock_type", "is_sale", "payment_breakdown", "products_sold_data", "display_currency"}) {
        if (!context.contains(key)) throw InvalidValueError(std::string("Booking context is missing the key: ") + key);
    }
    auto list_of = [](const Value& v) { return v.is_list() ? v.as_list() : List{}; };
    BookingContext c;
    c.cart = list_of(context.get("cart"));
    c.person_name = context.get("person_name").to_text();
    c.stock_type = context.get("stock_type").to_text();
    c.is_sale = context.get("is_sale").truthy();
    c.payment_breakdown = list_of(context.get("payment_breakdown"));
    c.products_sold_data = list_of(context.get("products_sold_data"));
    c.display_currency = context.get("display_currency").to_text();
    const Value& snapshot = context.get("tax_snapshot");
    c.tax_snapshot = snapshot.truthy() ? snapshot : Value(Map{});
    c.details_json = list_of(context.get("details_json"));
    for (const Value& row : c.details_json) {
        if (!row.is_map()) continue;
        const std::string barcode = text::strip(row.as_map().get("barkod").to_text());
        if (!barcode.empty()) c.details_by_barcode[barcode] = row.as_map();
    }
    return c;
}

const Map& BookingContext::detail_for(const std::string& barcode) const {
    static const Map empty;
    auto it = details_by_barcode.find(barcode);
    return it == details_by_barcode.end() ? empty : it->second;
}

BookingSummary BookingSummary::compute(const BookingContext& ctx, const cash::CurrencyManager& currency) {
    BookingSummary s;
    s.products_text = products_text_of(ctx.cart);
    s.label = ctx.is_sale ? "Satis" : "Alis";
    s.description = s.products_text + " (" + s.label + ") - " + ctx.person_name;
    s.mode = ctx.stock_type + (ctx.is_sale ? "Sale" : "Purchase") + " (POS)";
    s.event_type = ctx.stock_type + " " + s.label + " (POS)";

    for (const Value& part_value : ctx.payment_breakdown) {
        const Map& part = as_map_or_empty(part_value);
        const std::string method = part.get("method_type").to_text();
        if (method == "On Credit") {
            s.on_credit_base_total += to_float(part.get("amount_base"), 0.0);
            continue;
        }
        const double amount = to_float(first_present(part, {"amount", "total_val"}, Value(0)), 0.0);
        if (amount <= 0) continue;
        if (method == "cash" || method == "card") s.has_cash_or_card_payment = true;
        const double line_total = to_float(first_present(part, {"amount_base", "total_val"}, Value(amount)), amount);
        s.paid_total_display += line_total;
        s.trade_rows.push_back(trade_row(part, amount, line_total, ctx.display_currency));
    }

    Value main_qty = 0;
    if (!ctx.cart.empty()) {
        double qty = 0.0;
        for (const Value& line : ctx.cart) qty += to_float(as_map_or_empty(line).get("quantity"), 0.0);
        main_qty = qty;
    }
    const Map& first_line = ctx.cart.empty() ? as_map_or_empty(Value()) : as_map_or_empty(ctx.cart.front());
    const Value main_depot = first_line.contains("depot_name") ? first_line.get("depot_name")
                                                               : Value(config::get_default_depot_name());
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
    s.description_json = json::dump(d);

    for (const Value& line_value : ctx.cart) {
        const Map& line = as_map_or_empty(line_value);
        const std::string line_currency =
            line.contains("currency") ? line.get("currency").to_text() : ctx.display_currency;
        s.total_amount_base +=
            currency._convert_to_base_currency(to_float(line.get("subtotal"), 0.0), line_currency);
    }
    s.subtotal_display = currency._convert_to_display_currency(s.total_amount_base, ctx.display_currency);
    s.grand_total_display =
        ctx.tax_snapshot.is_map() ? to_float(snapshot.get("grand_total"), s.subtotal_display) : s.subtotal_display;
    s.on_credit_display = s.on_credit_base_total > 0
                              ? currency._convert_to_display_currency(s.on_credit_base_total, ctx.display_currency)
                              : 0.0;
    s.remaining_display = std::max(s.grand_total_display - s.paid_total_display, 0.0);
    s.is_cash_card_closed = s.has_cash_or_card_payment && s.on_credit_display <= kCreditTolerance &&
                            s.remaining_display <= kMoneyTolerance;
    s.outstanding_display = s.is_cash_card_closed ? 0.0 : std::max(s.remaining_display, s.on_credit_display);
    if (s.outstanding_display < kMoneyTolerance) s.outstanding_display = 0.0;
    return s;
}

}  // namespace varnek::sales
