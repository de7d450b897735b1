/*
 * Lays out a till receipt on a single page from top to bottom and saves it as a PDF. The heading
 * sits at fixed heights in millimetres, the rows follow at a fixed step, and the total and the
 * thanks move down with the number of rows. Shop, customer and product names pass through the
 * letter replacement, the last two also through the cut. Centring and right alignment measure a
 * text in the font set last, so font and text calls must keep their order.
 */
#include "modules/documents/thermal_receipt.h"

#include <QString>

#include "core/config/formats.h"
#include "core/text.h"
#include "modules/documents/pdf_document.h"

namespace varnek::documents {
namespace {

constexpr double MARGIN = 2;
constexpr double RIGHT_EDGE = THERMAL_RECEIPT_WIDTH - MARGIN;
constexpr double CENTRE = THERMAL_RECEIPT_WIDTH / 2;
constexpr double PRICE_COLUMN_RIGHT = 58;
constexpr double LINE_STEP = 4;
// In millimetres like the other measures: 0.5 * 25.4 / 72 is about 0.176.
constexpr double RULE_WIDTH = 0.5 * 25.4 / 72;  // 0.5 pt
constexpr std::size_t PERSON_NAME_CHARS = 20;
constexpr std::size_t PRODUCT_NAME_CHARS = 18;
const char* const FAMILY = "Helvetica";

void centred(PdfDocument& pdf, double y, const std::string& text) {
    pdf.text(CENTRE - pdf.string_width(text) / 2, y, text);
}
void right_aligned(PdfDocument& pdf, double right, double y, const std::string& text) {
    pdf.text(right - pdf.string_width(text), y, text);
}
void rule(PdfDocument& pdf, double y) { pdf.line(MARGIN, y, RIGHT_EDGE, y); }

}  // namespace

// A row takes 4 mm of the 12 counted here, so the page outgrows its content: three lines give 146
// mm, while the last text stands at 74 + 12 = 86.
double thermal_receipt_height(std::size_t line_count) { return 12.0 * double(line_count) + 110; }

std::string transliterate_receipt_text(const std::string& text, bool product_name) {
    std::string out = text;
    // The keys are the letters' UTF-8 bytes. One letter becomes one ASCII letter, so the character
    // count is unchanged for a later cut.
    for (const auto& [from, to] : {std::pair{"\xC4\xB0", "I"}, {"\xC4\xB1", "i"}, {"\xC5\x9E", "S"},
                                   {"\xC5\x9F", "s"}, {"\xC4\x9E", "G"}})
        out = text::replace_all(out, from, to);
    if (product_name) out = text::replace_all(out, "\xC4\x9F", "g");
    return out;
}

std::string receipt_cut(const std::string& text, std::size_t max_chars) {
    // Counts code points, since a cut between bytes could split a UTF-8 letter. The dots come on
    // top: a limit of 18 gives up to 20 characters.
    const auto chars = QString::fromStdString(text).toStdU32String();
    if (chars.size() <= max_chars) return text;
    return QString::fromStdU32String(chars.substr(0, max_chars)).toStdString() + "..";
}

void write_thermal_receipt(const std::string& path, const ThermalReceipt& receipt) {
    const std::size_t n = receipt.lines.size();
    PdfDocument pdf(THERMAL_RECEIPT_WIDTH, thermal_receipt_height(n));
    pdf.set_margins(MARGIN, MARGIN, MARGIN);
    pdf.set_line_width(RULE_WIDTH);
    pdf.add_page();

    pdf.set_font(FAMILY, "B", 12);
    centred(pdf, 15, transliterate_receipt_text(receipt.shop_name));
    pdf.set_font(FAMILY, "", 8);
    if (!receipt.shop_phone.empty()) centred(pdf, 20, "Tel: " + receipt.shop_phone);
    rule(pdf, 28);

    std::string person = transliterate_receipt_text(receipt.person_name);
    if (person.empty()) person = "Musteri";
    pdf.text(MARGIN, 33, "Tarih: " + receipt.printed_at.format("%d.%m.%Y %H:%M"));
    pdf.text(MARGIN, 37, "Sayin: " + receipt_cut(person, PERSON_NAME_CHARS));
    pdf.text(MARGIN, 41, std::string("Islem: ") + (receipt.is_sale ? "Satis Fisi" : "Alis Fisi"));

    pdf.set_font(FAMILY, "B", 7);
    pdf.text(MARGIN, 47, "URUN");
    right_aligned(pdf, PRICE_COLUMN_RIGHT, 47, "MIK x FIYAT");
    right_aligned(pdf, RIGHT_EDGE, 47, "TUTAR");
    rule(pdf, 49);

    pdf.set_font(FAMILY, "", 7);
    for (std::size_t i = 0; i < n; ++i) {
        const ThermalReceiptLine& line = receipt.lines[i];
        const double y = 53 + LINE_STEP * double(i);
        pdf.text(MARGIN, y, receipt_cut(transliterate_receipt_text(line.product, true), PRODUCT_NAME_CHARS));
        right_aligned(pdf, PRICE_COLUMN_RIGHT, y,
                      config::format_number(line.quantity, 3) + " x " + config::format_number(line.unit_price));
        right_aligned(pdf, RIGHT_EDGE, y, config::format_number(line.subtotal));
    }
    const double below = LINE_STEP * double(n);
    // Six millimetres under the last row, which stands at 53 + 4 * (n - 1); without rows the rule
    // falls at 55, still below the column heads.
    rule(pdf, 55 + below);
    pdf.set_font(FAMILY, "B", 12);
    pdf.text(MARGIN, 61 + below, "TOPLAM:");
    right_aligned(pdf, RIGHT_EDGE, 61 + below, receipt.total_text);
    pdf.set_font(FAMILY, "", 7);
    centred(pdf, 71 + below, "Bizi tercih ettiginiz icin");
    centred(pdf, 74 + below, "tesekkur ederiz.");

    pdf.output(path);
}

}  // namespace varnek::documents
