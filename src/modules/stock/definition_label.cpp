/*
 * Draws a small jewellery label as a PDF and prepares the texts that go on it.
 * write_definition_label shortens the product name, replaces letters and places the elements;
 * definition_barcode_value and safe_file_name are separate steps that it does not call. Positions
 * are thought of as heights above the bottom edge, but the page counts down from the top, so they
 * are subtracted from H.
 */
#include "modules/stock/definition_label.h"

#include <QString>

#include "core/text.h"
#include "modules/documents/code128.h"
#include "modules/documents/pdf_document.h"

namespace varnek::stock {
namespace {

constexpr double W = 40.0, H = 25.0;
constexpr double MODULE_MM = 0.18, BAR_HEIGHT_MM = 6.0, BAR_BOTTOM_MM = 5.0;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string plain_label_letters(std::string text) {
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"İ", "I"}, {"ı", "i"}, {"Ş", "S"}, {"ş", "s"},
                                   {"Ğ", "G"}, {"ğ", "g"}})
        text = text::replace_all(std::move(text), from, to);
    return text;
}

std::string short_label_name(const std::string& name) {
    const QString n = q(name);
    // Counted in code points, not UTF-8 bytes or UTF-16 units, so the cut never splits one: 13
    // characters become 12 and two dots.
    const QList<uint> chars = n.toUcs4();
    if (chars.size() <= 12) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 12).toStdString() + "..";
}

std::string definition_barcode_value(const std::string& barcode_header, const std::string& product_name,
                                     const QDateTime& now) {
    if (!barcode_header.empty()) return barcode_header;
    const QList<uint> chars = q(product_name).toUcs4();
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                                            std::min<qsizetype>(3, chars.size()));
    // toUpper ignores the locale, so "bil" gives "BIL" with a plain I. A name under three
    // characters is used whole, and an empty one leaves just the digits.
    return first.toUpper().toStdString() + now.toString("mmss").toStdString();
}

std::string safe_file_name(const std::string& name) {
    std::string out;
    for (const unsigned char c : name) {
        // c is unsigned, so the bytes of a letter such as ş lie above 0x7F and pass unchanged.
        const bool unsafe = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>| ").find(char(c)) != std::string::npos;
        out += unsafe ? '_' : char(c);
    }
    return out;
}

void write_definition_label(const std::string& path, const DefinitionLabel& label) {
    // Encoded first: a code that cannot be drawn writes no file.
    const documents::Code128Pattern pattern = documents::encode_code128(label.barcode);
    documents::PdfDocument doc(W, H);
    doc.set_margins(0, 0, 0);
    doc.set_auto_page_break(false, 0);
    doc.add_page();
    const auto centred = [&](double baseline, const std::string& t) {
        doc.text((W - doc.string_width(t)) / 2, H - baseline, t);
    };
    const auto right = [&](double baseline, const std::string& t) { doc.text(W - 2 - doc.string_width(t), H - baseline, t); };

    doc.set_font("Helvetica", "B", 6);
    // The height is 25 - 3.5 = 21.5, which the lambda turns back into 3.5 from the top. The font
    // must be set first, because the measured width depends on it.
    centred(H - 3.5, plain_label_letters(label.shop_name));
    doc.set_font("Helvetica", "", 5);
    doc.text(2, H - 18, plain_label_letters(short_label_name(label.product_name)));
    doc.text(2, H - 15.5, plain_label_letters(label.purity));
    doc.set_font("Helvetica", "B", 7);
    right(18, label.price);
    doc.set_font("Helvetica", "", 5);
    right(15.5, label.weight);
    const double symbol = documents::code128_width_mm(pattern, MODULE_MM);
    documents::draw_code128(doc, label.barcode, (W - symbol) / 2, H - BAR_BOTTOM_MM - BAR_HEIGHT_MM, MODULE_MM,
                            BAR_HEIGHT_MM);
    doc.set_font("Helvetica", "", 4);
    centred(2, label.barcode);
    doc.output(path);
}

}  // namespace varnek::stock
