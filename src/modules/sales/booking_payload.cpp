/*
 * Turns the screen's loosely typed map into a BookingContext. BookingContext::read first makes
 * sure that the required keys exist, then reads the display currency ahead of the lines, because a
 * line without a currency takes it over. The cart and the lines to book go through the same
 * cart_line, and payment parts through read_payment_part. A bad number does not throw here: its
 * ReadNumber keeps the flag and the text for a later check to refuse.
 */
#include "modules/sales/booking_payload.h"

#include "core/config/language.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::sales {

namespace {

std::string trimmed_text(const Map& m, const char* key) { return text::strip(m.get(key).to_text()); }

// The text of a key; "" for an absent or null value.
std::string text_or_empty(const Map& m, const char* key) {
    const Value& v = m.get(key);
    return v.is_null() ? std::string() : v.to_text();
}

// The result refers into v or to one shared empty list, so v must outlive its use.
const List& list_or_empty(const Value& v) {
    static const List none;
    return v.is_list() ? v.as_list() : none;
}

GoldPiece gold_piece(const Map& m) {
    return GoldPiece{trimmed_text(m, "barcode"), read_number(m, "gram"), trimmed_text(m, "karat")};
}

}  // namespace

PaymentPart read_payment_part(const Map& m) {
    PaymentPart p;
    p.method = m.get("method_type").to_text();
    p.account_id = m.get("account_id").to_text();
    p.label = first_truthy({m.get("account_name"), m.get("method_type"), Value("")}).to_text();
    const std::string depot = m.get("depot_name").to_text();
    // An empty depot name also gives way to the default here, whereas cart_line goes by the key
    // and keeps an empty name.
    p.depot = depot.empty() ? config::get_default_depot_name() : depot;
    // Left unset when the key is absent, which lets money_row tell a part without a currency and
    // use the display currency.
    if (m.contains("currency")) p.currency = m.get("currency").to_text();
    p.amount = read_number(m, "amount");
    p.total_val = read_number(m, "total_val");
    p.amount_base = read_number(m, "amount_base");
    p.base_amount = read_number(m, "base_amount");
    p.unit_price = read_number(m, "unit_price");
    for (const Value& piece : list_or_empty(m.get("gold_details"))) p.gold.push_back(gold_piece(as_map_or_empty(piece)));
    p.given = m;
    return p;
}

namespace {

CartLine cart_line(const Map& m, const std::string& display_currency) {
    CartLine l;
    l.name = m.get("type").to_text();
    l.quantity = read_number(m, "quantity");
    l.quantity_gr = read_number(m, "quantity_gr");
    l.unit_price = read_number(m, "unit_price");
    l.subtotal = read_number(m, "subtotal");
    l.barcodes = to_barcode_list(m.get("unique_barcode"));
    // Presence of the key decides, not its content: a currency given as "" stays "" and does not
    // become the display currency.
    l.currency = m.contains("currency") ? m.get("currency").to_text() : display_currency;
    l.depot = m.contains("depot_name") ? m.get("depot_name").to_text() : config::get_default_depot_name();
    l.karat = text_or_empty(m, "karat");
    return l;
}

// Missing texts stay "" so that buy_line can fall back on the line's karat and currency.
PieceDetail piece_detail(const Map& m) {
    return PieceDetail{read_number(m, "gram"), text_or_empty(m, "saflik"), read_number(m, "birim_fiyat"),
                       text_or_empty(m, "para_birimi")};
}

}  // namespace

const Map& as_map_or_empty(const Value& v) {
    static const Map empty;
    return v.is_map() ? v.as_map() : empty;
}

BookingContext BookingContext::read(const Map& context) {
    // Presence is all that is tested, so a null value passes. The tax snapshot and details_json
    // are not required.
    for (const char* key :
         {"cart", "person_name", "stock_type", "is_sale", "payment_breakdown", "products_sold_data", "display_currency"}) {
        if (!context.contains(key)) throw InvalidValueError(std::string("Booking context is missing the key: ") + key);
    }
    BookingContext c;
    c.display_currency = context.get("display_currency").to_text();
    for (const Value& line : list_or_empty(context.get("cart")))
        c.cart.push_back(cart_line(as_map_or_empty(line), c.display_currency));
    c.person_name = context.get("person_name").to_text();
    c.kind = stock::StockKind(context.get("stock_type").to_text());
    c.is_sale = context.get("is_sale").truthy();
    for (const Value& part : list_or_empty(context.get("payment_breakdown")))
        c.payment_breakdown.push_back(read_payment_part(as_map_or_empty(part)));
    // Kept as given and also read into lines, in the same order.
    c.products_sold_data = list_or_empty(context.get("products_sold_data"));
    for (const Value& line : c.products_sold_data) c.lines.push_back(cart_line(as_map_or_empty(line), c.display_currency));
    const Value& snapshot = context.get("tax_snapshot");
    // A null or empty snapshot becomes an empty map, which later makes stored_snapshot build its
    // fallback.
    c.tax_snapshot = snapshot.truthy() ? snapshot : Value(Map{});
    c.details_json = list_or_empty(context.get("details_json"));
    for (const Value& row : c.details_json) {
        // Rows that are no map or have a blank barcode stay in details_json but cannot be found
        // through detail_for.
        if (!row.is_map()) continue;
        const std::string barcode = trimmed_text(row.as_map(), "barkod");
        if (!barcode.empty()) c.details_by_barcode[barcode] = piece_detail(row.as_map());
    }
    return c;
}

// The reference points into this context or to a shared empty row, so it must not outlive the
// context.
const PieceDetail& BookingContext::detail_for(const std::string& barcode) const {
    static const PieceDetail none;
    auto it = details_by_barcode.find(barcode);
    return it == details_by_barcode.end() ? none : it->second;
}

}  // namespace varnek::sales
