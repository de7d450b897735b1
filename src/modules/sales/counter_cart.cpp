/*
 * Builds the lines of the counter carts, brings a cart into one currency, formats its table rows
 * and prepares the tax snapshot it is paid from. The three line builders share one helper, and a
 * line's subtotal comes from the same line arithmetic whether it is built or converted. Building a
 * snapshot first converts the caller's cart in place, then sums it and hands its items to the tax
 * engine, with a plain untaxed map as the fallback. Rates and the engine come in as callables and
 * nothing is kept between calls, so the results depend on the arguments alone.
 */
#include "modules/sales/counter_cart.h"

#include <cmath>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "core/decimal.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"

namespace varnek::sales {

namespace {

// Null and blank text both come out empty, so the currency fallbacks need a single test.
std::string trimmed_text(const Value& v) { return v.is_null() ? std::string() : text::strip(v.to_text()); }

double number_or_zero(const Value& v) {
    if (v.is_null()) return 0.0;
    if (v.is_number()) return v.as_double();
    // Text is parsed without a fallback value, so an unreadable amount throws instead of passing
    // as a price of 0. The exception is std::invalid_argument, which a handler for
    // RateMissingError alone doesn't catch.
    const auto d = calculations::to_decimal(v, std::nullopt);
    if (!d) throw std::invalid_argument("not a number: " + v.to_text());
    return d->to_double();
}

// Codes are trimmed before they are compared, so " USD " and "USD" count as the same currency and
// need no rate.
std::string code_or_default(const Value& code, const std::string& display_currency) {
    std::string c = trimmed_text(code);
    if (c.empty()) c = text::strip(display_currency);
    return c.empty() ? "TRY" : c;
}

std::string name_cell(const Map& line) {
    const std::string name = line.get("type").to_text();
    // Just the first barcode is shown, in brackets before the name; without a filled list the name
    // stands alone.
    const Value& barcodes = line.get("unique_barcode");
    if (barcodes.is_list() && !barcodes.as_list().empty())
        return "[" + barcodes.as_list().front().to_text() + "] " + name;
    return name;
}

// The integer part of a count; its plain text when it is no number.
std::string pieces_cell(const Value& quantity) {
    if (quantity.is_null()) return "0";
    const std::optional<double> q = quantity.to_number();
    // Infinity and NaN are shown as text because casting them to an integer is undefined. Finite
    // counts are cut toward zero: 2.9 gives "2".
    if (!q || !std::isfinite(*q)) return quantity.to_text();
    return std::to_string(static_cast<long long>(std::trunc(*q)));
}

std::string amount_cell(const Value& v, int precision = 2) {
    return config::format_number(v.is_null() ? Value(0.0) : v, precision);
}

Map line_of(const std::string& product_id, const std::string& name, Value quantity, Value quantity_gr,
            std::optional<std::string> barcode, double unit_price, const std::string& currency,
            const std::string& depot_name, std::optional<std::string> karat) {
    // The presence of a barcode argument, not its content, makes a gold line: it adds the barcode
    // list and the karat and turns product mode on.
    const bool gold = barcode.has_value();
    Map line;
    line.set("product_id", product_id);
    line.set("type", name);
    // Must come before the next statement, which moves `quantity` away; computed later, the
    // subtotal would read a moved-from value.
    const double subtotal = line_subtotal(quantity, unit_price);
    line.set("quantity", std::move(quantity));
    line.set("quantity_gr", std::move(quantity_gr));
    if (gold) line.set("unique_barcode", List{Value(*barcode)});
    line.set("unit_price", unit_price);
    line.set("currency", currency);
    line.set("subtotal", subtotal);
    line.set("depot_name", depot_name);
    line.set("is_product_mode", gold);
    if (gold) line.set("karat", karat.value_or(""));
    return line;
}

}  // namespace

std::string cart_key(const std::string& stock_type, const std::string& transaction_type) {
    return stock_type + "_" + transaction_type;
}

std::string cart_currency(const List& cart, const std::string& display_currency) {
    for (const Value& line : cart) {
        if (!line.is_map()) continue;
        const std::string c = trimmed_text(line.as_map().get("currency"));
        if (!c.empty()) return c;
    }
    return display_currency;
}

double convert_amount(const Value& amount, const Value& from_currency, const Value& to_currency,
                      const std::string& display_currency, const RateSource& rates) {
    const std::string from = code_or_default(from_currency, display_currency);
    const std::string to = code_or_default(to_currency, display_currency);
    // Read before the codes are compared, so an unreadable amount throws even when no conversion
    // is needed.
    const double value = number_or_zero(amount);
    if (from == to) return value;
    const double rate = rates ? rates(from, to) : 0.0;
    // Written as a negated test so that NaN is refused too; `rate <= 0.0` would let it through. An
    // empty rate source counts as rate 0 and ends here, but only when the codes differ.
    if (!(rate > 0.0) || !std::isfinite(rate)) throw RateMissingError("Kur bulunamadı: " + from + " -> " + to);
    return value * rate;
}

std::string normalize_cart(List& cart, const std::string& display_currency, const RateSource& rates) {
    std::string target = text::strip(display_currency);
    if (target.empty()) target = "TRY";
    // Any exception in the loop, an unreadable price as well as a missing rate, leaves the
    // caller's cart untouched.
    List converted = cart;
    for (Value& v : converted) {
        if (!v.is_map()) continue;
        Map& line = v.as_map();
        // A line without a currency is taken to be in the target already: its price stays and the
        // code is filled in.
        const std::string source = code_or_default(line.get("currency"), target);
        const Value quantity = line.get("quantity").is_null() ? Value(0.0) : line.get("quantity");
        // The subtotal is worked out anew from the converted price, not converted itself. Two
        // pieces at 10 USD with a rate of 40 become 400 each and 800 together. A second run finds
        // equal codes and changes no price.
        const double unit_price = convert_amount(line.get("unit_price"), source, target, target, rates);
        line.set("unit_price", unit_price);
        line.set("subtotal", line_subtotal(quantity, unit_price));
        line.set("currency", target);
    }
    cart = std::move(converted);
    return target;
}

double line_subtotal(const Value& quantity, const Value& unit_price) {
    const Map r = calculations::hesapla(quantity.is_null() ? Value(0.0) : quantity,
                                        unit_price.is_null() ? Value(0.0) : unit_price, 0, 0);
    // A result without a readable "toplam" counts as 0.
    return r.get("toplam").to_number().value_or(0.0);
}

Map product_line(const std::string& product_id, const std::string& name, const Value& grams,
                 const std::string& barcode, const std::string& karat, double unit_price,
                 const std::string& currency, const std::string& depot_name) {
    // The quantity is one piece, so the unit price is that of the whole piece and equals the
    // subtotal before rounding; the grams are carried along but never multiplied. A 3.5 g piece at
    // 9000 costs 9000.
    return line_of(product_id, name, 1.0, grams, barcode, unit_price, currency, depot_name, karat);
}

Map ziynet_line(const std::string& product_id, const std::string& name, long long pieces, double unit_price,
                const std::string& currency, const std::string& depot_name) {
    // The pieces are multiplied by the price of one: 5 at 2500 give 12500. No barcode is passed,
    // so the line has no karat key either.
    return line_of(product_id, name, pieces, static_cast<double>(pieces), std::nullopt, unit_price, currency,
                   depot_name, std::nullopt);
}

Map scrap_line(const std::string& product_id, const std::string& name, double grams, double unit_price,
               const std::string& currency, const std::string& depot_name) {
    // Here the quantity is the weight, so the unit price is per gram: 12.5 g at 3000 give 37500.
    return line_of(product_id, name, grams, grams, std::nullopt, unit_price, currency, depot_name, std::nullopt);
}

std::vector<std::string> cart_row_cells(const Map& line, const std::string& stock_type) {
    const std::string currency = line.contains("currency") ? line.get("currency").to_text() : std::string();
    std::vector<std::string> cells{name_cell(line)};
    // Product rows get six cells, count and grams apart; the other kinds get five, with pieces for
    // Ziynet and grams otherwise. The table's columns have to match this order.
    if (stock_type == "Product") {
        cells.push_back(pieces_cell(line.get("quantity")));
        cells.push_back(amount_cell(line.get("quantity_gr"), 3));
    } else if (stock_type == "Ziynet") {
        cells.push_back(pieces_cell(line.get("quantity")));
    } else {
        cells.push_back(amount_cell(line.get("quantity"), 3));
    }
    cells.push_back(amount_cell(line.get("unit_price")));
    cells.push_back(currency);
    cells.push_back(amount_cell(line.get("subtotal")) + " " + currency);
    return cells;
}

// ---- the tax snapshot ---------------------------------------------------------------

std::string snapshot_note(const std::string& stock_type, const std::string& transaction_type) {
    // Any direction other than "Sale" is worded as a purchase.
    return stock_type + " " + (transaction_type == "Sale" ? "Satış" : "Alış");
}

CartSnapshot build_cart_snapshot(List& cart, const CartSnapshotRequest& request, const RateSource& rates,
                                 const SnapshotEngine& engine) {
    const Logger& log = config::logger();
    CartSnapshot out;
    // Set before anything can fail, since blocking_tax_error needs it to tell whether an engine
    // failure must stop the booking.
    out.taxes_chosen = !request.taxes.empty();
    const std::string note = snapshot_note(request.stock_type, request.transaction_type);
    try {
        // Runs before the items are built, so that they carry converted prices. A failure is
        // recorded and the snapshot is still made from the unchanged cart.
        normalize_cart(cart, request.display_currency, rates);
    } catch (const std::exception& e) {
        log.error(std::string("Sepet para birimi normalize edilemedi: ") + e.what());
        out.conversion_error = e.what();
    }
    List items;
    Decimal sum(0);
    for (const Value& v : cart) {
        if (!v.is_map()) continue;
        const Map& line = v.as_map();
        const Value quantity = line.get("quantity").is_null() ? Value(0) : line.get("quantity");
        const Value unit_price = line.get("unit_price").is_null() ? Value(0) : line.get("unit_price");
        // Recalculated from quantity and price instead of trusting the stored subtotal. The sum is
        // kept in Decimal so that adding many lines gathers no binary rounding drift.
        const Map r = calculations::hesapla(quantity, unit_price, 0, 0);
        sum += Decimal::from_double(r.get("toplam").to_number().value_or(0.0)).value_or(Decimal(0));
        items.push_back(Map{{"name", line.contains("type") ? line.get("type").to_text() : std::string()},
                            {"qty", calculations::to_decimal(quantity)->to_value()},
                            {"unit_price", calculations::to_decimal(unit_price)->to_value()}});
    }
    // Read after the conversion: normally the display currency, but after a failed one the first
    // currency found on the cart's own lines.
    const std::string currency = cart_currency(cart, request.display_currency);
    try {
        if (!engine) throw std::runtime_error("tax engine is not available");
        out.snapshot = engine(items, currency, request.taxes, request.customer_name, note);
        return out;
    } catch (const std::exception& e) {
        log.error(std::string("Vergi hesaplama hatası (_build_pos_tax_snapshot): ") + e.what());
        // Recorded even when no taxes were chosen; in that case it doesn't block, because the
        // untaxed total below is the right amount to pay.
        out.tax_error = e.what();
    }
    const double plain = sum.to_double();
    // Has the grand total and currency that the payable functions read. Lines of 800 and 200 give
    // 1000 as both subtotal and grand total, with no tax.
    out.snapshot = Map{{"version", 1},
                       {"apply_taxes", false},
                       {"currency", currency},
                       {"customer_name", request.customer_name},
                       {"note", note},
                       {"subtotal", plain},
                       {"tax_total", 0.0},
                       {"grand_total", plain},
                       {"applied_taxes_summary", ""},
                       {"taxes", List{}},
                       {"fixed_items", List{}},
                       {"lines", List{}}};
    return out;
}

double payable_total(const Map& snapshot) { return snapshot.get("grand_total").to_number().value_or(0.0); }

std::string payable_currency(const Map& snapshot, const List& cart, const std::string& display_currency) {
    // The snapshot's own currency goes first because the total was worked out in it; an absent or
    // empty one falls back to the cart.
    std::string c = snapshot.contains("currency") ? snapshot.get("currency").to_text() : std::string();
    if (c.empty()) c = cart_currency(cart, display_currency);
    return c.empty() ? display_currency : c;
}

std::string tax_error_text(const std::string& error) { return "Vergi hesaplanamadı:\n" + error; }

}  // namespace varnek::sales
