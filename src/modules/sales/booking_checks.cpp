/*
 * Throws on the first value of a booking that is unreadable, out of range or missing where one is
 * needed, and returns nothing when all pass. check_booking_values goes through the context in a
 * fixed order: the lines to book, the cart, the payment parts, the detail rows and last the tax
 * totals, so the earliest bad value decides the message. check_booking_totals then tests the sums
 * that a summary derived from them. No state is kept between the calls.
 */
#include "modules/sales/booking_checks.h"

#include <cmath>

#include "core/errors.h"

namespace varnek::sales {

namespace {

// Being noreturn, a refusal ends the check, which is why check_line can go on to dereference a
// quantity it has just tested.
[[noreturn]] void refuse(const std::string& message) { throw InvalidValueError(message); }

// Places are counted from 1 for the reader: index 0 becomes "Satır 1".
std::string line_name(std::size_t index, const CartLine& line) {
    return "Satır " + std::to_string(index + 1) + " (" + line.name + ")";
}

// A part by its place and what it pays with: a product part by its product.
std::string part_name(std::size_t index, const PaymentPart& part) {
    const bool product = part.method == "product" && !part.account_id.empty();
    return "Ödeme " + std::to_string(index + 1) + " (" + (product ? part.account_id : part.label) + ")";
}

std::string count_text(double d) {
    // The size test comes before the cast, which would be undefined for a double beyond the range
    // of long long. So 3.0 reads "3", while 2.5 goes to repr_float.
    if (d == std::floor(d) && std::fabs(d) < kLargestStoredNumber) return std::to_string(static_cast<long long>(d));
    return repr_float(d);
}

// A number that is given must read as a finite number the ledgers can hold.
void require_number(const ReadNumber& n, const std::string& where, const char* field) {
    // An absent or blank number is neither unreadable nor has a value, so it passes both tests. A
    // caller that cannot do without the number must test for it as well.
    if (n.unreadable) refuse(where + ": " + field + " geçerli bir sayı değil: \"" + n.given + "\"");
    if (n.value && std::fabs(*n.value) >= kLargestStoredNumber) refuse(where + ": " + field + " çok büyük.");
}

void require_not_negative(const ReadNumber& n, const std::string& where, const char* field) {
    require_number(n, where, field);
    if (n.value && *n.value < 0.0) refuse(where + ": " + field + " eksi olamaz.");
}

void check_line(std::size_t index, const CartLine& line, const BookingContext& ctx) {
    const std::string where = line_name(index, line);
    require_number(line.quantity, where, "miktar");
    // The quantity is mandatory here, and require_number has let a blank one through.
    if (!line.quantity.value || *line.quantity.value <= 0.0) refuse(where + ": miktar sıfırdan büyük olmalı.");
    require_not_negative(line.quantity_gr, where, "gram");
    // Price and subtotal may be negative or blank; just their form and size are tested.
    require_number(line.unit_price, where, "birim fiyat");
    require_number(line.subtotal, where, "ara toplam");
    // A barcoded line of gold products moves one piece per barcode.
    if (ctx.kind.is(stock::StockType::PRODUCT) && !line.barcodes.empty() &&
        static_cast<double>(line.barcodes.size()) != *line.quantity.value)
        refuse(where + ": " + std::to_string(line.barcodes.size()) + " barkod için miktar " +
               count_text(*line.quantity.value) + "; miktar barkod sayısına eşit olmalı.");
}

void check_part(std::size_t index, const PaymentPart& part, bool is_sale) {
    const std::string where = part_name(index, part);
    // All four amounts are tested whatever the method, since value(), paid() and the money row
    // choose between them by presence.
    for (const ReadNumber* amount : {&part.amount, &part.total_val, &part.amount_base, &part.base_amount})
        require_not_negative(*amount, where, "tutar");
    if (part.method != "product") return;
    require_number(part.unit_price, where, "birim fiyat");
    // The gram test covers pieces of sales and purchases alike, and blank grams pass it. The
    // stricter rule below is for pieces that come into stock, which product parts do in a sale.
    for (std::size_t i = 0; i < part.gold.size(); ++i) {
        const GoldPiece& piece = part.gold[i];
        require_not_negative(piece.grams, where + ", parça " + std::to_string(i + 1), "gram");
        // A traded-in piece is counted in the part's value, so it must be
        // one that can be stored.
        if (is_sale && part.is_stock_trade() && (piece.barcode.empty() || piece.grams.or_else(0.0) <= 0.0))
            refuse("Takas parçası barkod ve gram olmadan alınamaz: " + part.account_id);
    }
}

void check_total(double total, const char* label) {
    // This test must come first: a NaN compares false with the limit and would pass the next line.
    if (!std::isfinite(total)) refuse(std::string(label) + " toplamı geçerli bir sayı değil.");
    if (std::fabs(total) >= kLargestStoredNumber) refuse(std::string(label) + " toplamı çok büyük.");
}

}  // namespace

void check_booking_values(const BookingContext& ctx) {
    // The cart and the lines to book come from separate keys, so one can be empty without the
    // other.
    if (ctx.cart.empty() || ctx.lines.empty()) refuse("Sepette ürün satırı yok.");
    for (std::size_t i = 0; i < ctx.lines.size(); ++i) check_line(i, ctx.lines[i], ctx);
    // The cart is held to less than the lines to book: a blank or zero quantity passes here.
    for (std::size_t i = 0; i < ctx.cart.size(); ++i) {
        const std::string where = line_name(i, ctx.cart[i]);
        require_number(ctx.cart[i].quantity, where, "miktar");
        require_number(ctx.cart[i].subtotal, where, "ara toplam");
    }
    for (std::size_t i = 0; i < ctx.payment_breakdown.size(); ++i)
        check_part(i, ctx.payment_breakdown[i], ctx.is_sale);
    for (const auto& [barcode, detail] : ctx.details_by_barcode) {
        const std::string where = "Barkod " + barcode;
        require_not_negative(detail.grams, where, "gram");
        require_number(detail.unit_price, where, "birim fiyat");
    }
    // A snapshot that is no map is read as an empty one, so its three totals count as absent and
    // pass.
    const Map& snapshot = as_map_or_empty(ctx.tax_snapshot);
    for (const auto& [key, field] : {std::pair{"subtotal", "ara toplam"}, std::pair{"tax_total", "vergi toplamı"},
                                     std::pair{"grand_total", "genel toplam"}})
        require_number(read_number(snapshot, key), "Vergi özeti", field);
}

void check_booking_totals(const BookingContext& ctx, const BookingSummary& summary) {
    const char* label = ctx.is_sale ? "Satış" : "Alış";
    for (double total : {summary.total_amount_base, summary.subtotal_display, summary.grand_total_display,
                         summary.paid_total_display, summary.on_credit_display, summary.outstanding_display})
        check_total(total, label);
}

}  // namespace varnek::sales
