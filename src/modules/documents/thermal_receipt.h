#pragma once
// The 80 mm thermal receipt of a counter-sale cart: one page as tall as
// its lines need (12 mm per line plus 110 mm), the shop, date, customer and
// kind of deal, one row per cart line and the total, in the standard
// Helvetica family as the system's font matching resolves it. It carries
// no number and books nothing.

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/value.h"

namespace varnek::documents {

struct ThermalReceiptLine {
    std::string product;  // the product name as the cart holds it
    Value quantity;
    Value unit_price;
    Value subtotal;
};

struct ThermalReceipt {
    std::string shop_name;
    std::string shop_phone;   // no "Tel: " line when empty
    std::string person_name;  // "Musteri" when empty
    bool is_sale = true;      // "Satis Fisi", else "Alis Fisi"
    std::vector<ThermalReceiptLine> lines;
    std::string total_text;   // the cart total as the cart display shows it
    DateTime printed_at;
};

// Page size in millimetres.
inline constexpr double THERMAL_RECEIPT_WIDTH = 80;
double thermal_receipt_height(std::size_t line_count);

// The letters the receipt's standard fonts cannot show, replaced in this
// order: İ→I, ı→i, Ş→S, ş→s, Ğ→G, and for product names also ğ→g.
std::string transliterate_receipt_text(const std::string& text, bool product_name = false);
// The first `max_chars` characters and ".." when the text is longer.
std::string receipt_cut(const std::string& text, std::size_t max_chars);

// Draws the receipt and writes it to `path`; throws PdfError when the file
// cannot be written.
void write_thermal_receipt(const std::string& path, const ThermalReceipt& receipt);

}  // namespace varnek::documents
