// The page of an invoice or retail sales receipt, top to bottom: the shop
// header, a rule, the title, number and date, customer, note and tax
// profile, the lines table and the totals. The layout computes no money:
// every amount comes from the tax snapshot and is only rounded and written
// for print. Invoice and receipt differ only in the title.

#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/documents/document_decimals.h"
#include "modules/documents/document_service.h"

namespace varnek::documents {
namespace {

// Page and table geometry, in millimetres.
constexpr double BOTTOM_MARGIN = 12;
constexpr double W_QTY = 18, W_UNIT = 24, W_NET = 26, W_TAX = 22, W_TOTAL = 26;
constexpr double MIN_NAME_WIDTH = 40;
constexpr double ROW_HEIGHT = 7;
constexpr std::size_t NAME_KEPT_WHOLE = 42;
constexpr std::size_t NAME_CUT_TO = 40;

std::string text_value(const Value& v) { return v.is_null() ? std::string() : v.to_text(); }

// A map entry of the record, or an empty map when it is missing or empty;
// any other value does not fit the document.
Map map_or_empty(const Value& v, const char* what) {
    if (v.is_map()) return v.as_map();
    if (!v.truthy()) return {};
    throw InvalidValueError(std::string(what) + " is not a map: " + v.to_text());
}

List list_or_empty(const Value& v, const char* what) {
    if (v.is_list()) return v.as_list();
    if (!v.truthy()) return {};
    throw InvalidValueError(std::string(what) + " is not a list: " + v.to_text());
}

// A line's name as printed: more than 42 characters are cut to 40 and "…".
std::string fitted_name(const std::string& name) {
    const std::u32string chars = QString::fromStdString(name).toStdU32String();
    if (chars.size() <= NAME_KEPT_WHOLE) return name;
    return QString::fromStdU32String(chars.substr(0, NAME_CUT_TO)).toStdString() + "\xE2\x80\xA6";
}

// The priority of a tax as a whole number the way a person would read one
// (missing, empty or 0 give 0; "3" and 3.0 give 3); none when it is not one.
std::optional<long long> priority_of(const Value& v) {
    if (!v.truthy()) return 0;
    switch (v.type()) {
        case Value::Type::Bool: return v.as_bool() ? 1 : 0;
        case Value::Type::Int: return v.as_int();
        case Value::Type::Double: {
            const double d = v.as_double();
            if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
            return static_cast<long long>(d);
        }
        case Value::Type::String: {
            std::string s = text::strip(v.as_string());
            std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
            if (i == s.size() || s.size() - i > 18) return std::nullopt;
            long long n = 0;
            for (; i < s.size(); ++i) {
                if (s[i] < '0' || s[i] > '9') return std::nullopt;
                n = n * 10 + (s[i] - '0');
            }
            return s[0] == '-' ? -n : n;
        }
        default: return std::nullopt;
    }
}

// The taxes in print order: by priority, then by the lower-cased name in
// code-point order, equal keys in their stored order. When any entry is not
// a map or has a priority that is not a whole number, the stored order.
List ordered_taxes(const List& taxes) {
    struct Keyed {
        long long priority;
        std::u32string name;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < taxes.size(); ++i) {
        if (!taxes[i].is_map()) return taxes;
        const auto priority = priority_of(taxes[i].as_map().get("priority"));
        if (!priority) return taxes;
        const std::string name = text_value(taxes[i].as_map().get("name"));
        keyed.push_back({*priority, QString::fromStdString(name).toLower().toStdU32String(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.name < b.name;
    });
    List out;
    for (const Keyed& k : keyed) out.push_back(taxes[k.index]);
    return out;
}

}  // namespace

DocumentPDF::DocumentPDF(std::optional<std::string> font_path)
    : font_path_(font_path ? *font_path : config::paths().font_path) {}

void DocumentPDF::add_font_if_needed() {
    if (_font_added) return;
    std::error_code ec;
    if (!std::filesystem::exists(font_path_, ec)) {
        config::logger().warning("Font file '" + font_path_ + "' not found. Falling back to Arial.");
        return;
    }
    try {
        add_font("DejaVu", "", font_path_);
        add_font("DejaVu", "B", font_path_);
        _font_added = true;
    } catch (const std::exception& e) {
        config::logger().error("Font could not be loaded (" + font_path_ + "): " + e.what());
    }
}

void DocumentService::_render_pdf(const std::string& path, const std::string& doc_type, const std::string& doc_no,
                                  const DateTime& created_at, const Map& company_info,
                                  const Map& transaction_data, const Map& snapshot) {
    DocumentPDF pdf(font_path);
    pdf.add_font_if_needed();
    pdf.set_auto_page_break(true, BOTTOM_MARGIN);
    pdf.add_page();
    const std::string F = pdf.effective_font_family();

    // The currency code of every amount of the totals block.
    Value currency_value = snapshot.get("currency");
    if (!currency_value.truthy()) currency_value = transaction_data.get("currency");
    if (!currency_value.truthy()) currency_value = Value("TRY");
    if (!currency_value.is_string()) throw InvalidValueError("currency is not text: " + currency_value.to_text());
    std::string currency = text::strip(currency_value.as_string());
    if (currency.empty()) currency = "TRY";

    // Shop header.
    auto info = [&](const char* key) { return text_value(company_info.get(key)); };
    pdf.set_font(F, "B", 14);
    pdf.cell(0, 8, info("company_name"), false, Align::Center, After::NextLine);
    pdf.set_font(F, "", 9);
    if (!info("company_address").empty()) pdf.multi_cell(0, 5, info("company_address"), false, Align::Center);
    const std::string tax_line =
        fill_placeholders(text_of("tax_office_and_number", "Tax Office: {office} - Tax Number: {no}"),
                          Map{{"office", info("tax_office")}, {"no", info("tax_number")}});
    pdf.cell(0, 5, tax_line, false, Align::Center, After::NextLine);
    std::vector<std::string> contact;
    if (!info("company_phone").empty()) contact.push_back("Tel: " + info("company_phone"));
    if (!info("company_email").empty()) contact.push_back(info("company_email"));
    if (!contact.empty()) pdf.cell(0, 5, text::join(contact, " | "), false, Align::Center, After::NextLine);

    // Rule; the grey stays for the table frames too.
    pdf.ln(2);
    pdf.set_draw_color(160, 160, 160);
    pdf.line(pdf.left_margin(), pdf.y(), pdf.page_width() - pdf.right_margin(), pdf.y());
    pdf.ln(4);

    pdf.set_font(F, "B", 12);
    const std::string title = doc_type == DocType::INVOICE
                                  ? text_of("document_invoice_label", "Invoice")
                                  : text_of("document_receipt_label", "Retail Sales Receipt");
    pdf.cell(0, 7, title, false, Align::Left, After::NextLine);

    pdf.set_font(F, "", 10);
    auto labelled = [&](const std::string& label, const std::string& value) {
        pdf.cell(0, 6, label + ": " + value, false, Align::Left, After::NextLine);
    };
    labelled(text_of("document_no", "Document No"), doc_no);
    labelled(text_of("date_time", "Date/Time"), created_at.format("%d.%m.%Y %H:%M"));
    const Map customer = map_or_empty(transaction_data.get("customer"), "customer");
    Value customer_name = customer.get("name");
    if (!customer_name.truthy()) customer_name = customer.get("full_name");
    const std::string customer_text = text::strip(text_value(customer_name));
    if (!customer_text.empty()) labelled(text_of("customer", "Customer"), customer_text);
    const std::string note = text::strip(text_value(transaction_data.get("note")));
    if (!note.empty()) pdf.multi_cell(0, 6, text_of("note", "Note") + ": " + note, false, Align::Justify);
    if (snapshot.get("apply_taxes").truthy()) {
        const std::string profile_name = _get_tax_profile_name(snapshot.get("tax_profile_id"));
        if (!profile_name.empty()) labelled(text_of("tax_profile", "Tax Profile"), profile_name);
    }

    pdf.ln(2);
    const double avail = pdf.page_width() - pdf.left_margin() - pdf.right_margin();

    // Lines table.
    const List lines = list_or_empty(snapshot.get("lines"), "lines");
    std::vector<Map> rows;
    for (const Value& line : lines) rows.push_back(map_or_empty(line, "line"));
    const bool show_line_tax = std::any_of(rows.begin(), rows.end(), [](const Map& line) {
        return !_to_decimal(line.get("line_tax_total")).is_zero();
    });
    const double w_name =
        std::max(MIN_NAME_WIDTH, avail - (show_line_tax ? W_QTY + W_UNIT + W_NET + W_TAX + W_TOTAL
                                                        : W_QTY + W_UNIT + W_TOTAL));
    struct Column {
        std::string header;
        double width;
    };
    std::vector<Column> columns = {{text_of("product", "Product"), w_name},
                                   {text_of("quantity", "Quantity"), W_QTY},
                                   {text_of("unit_col", "Unit"), W_UNIT}};
    if (show_line_tax) {
        columns.push_back({text_of("net_amount", "Net"), W_NET});
        columns.push_back({text_of("tax", "Tax"), W_TAX});
        columns.push_back({text_of("total", "Total"), W_TOTAL});
    } else {
        columns.push_back({text_of("amount", "Amount"), W_TOTAL});
    }
    pdf.set_font(F, "B", 9);
    for (const Column& c : columns) pdf.cell(c.width, ROW_HEIGHT, c.header, true, Align::Center);
    pdf.ln();
    pdf.set_font(F, "", 9);
    for (const Map& line : rows) {
        std::vector<std::string> values = {fitted_name(text_value(line.get("name"))),
                                           _fmt_qty(_to_decimal(line.get("qty"))),
                                           _fmt_money(_to_decimal(line.get("unit_price")))};
        if (show_line_tax) {
            values.push_back(_fmt_money(_to_decimal(line.get("line_subtotal"))));
            values.push_back(_fmt_money(_to_decimal(line.get("line_tax_total"))));
        }
        values.push_back(_fmt_money(_to_decimal(line.get("line_total"))));
        for (std::size_t i = 0; i < columns.size(); ++i)
            pdf.cell(columns[i].width, ROW_HEIGHT, values[i], true, i == 0 ? Align::Left : Align::Right);
        pdf.ln();
    }

    // Totals block.
    pdf.ln(2);
    pdf.set_font(F, "B", 10);
    const double right_w = W_TOTAL;
    const double label_w = avail - right_w;
    auto total_row = [&](const std::string& label, const Value& amount, double h) {
        const std::string value = _fmt_money(_to_decimal(amount)) + " " + currency;
        // A value wider than its column takes the room it needs from the
        // label column, so a large amount never runs into its label.
        const double value_w = std::max(right_w, pdf.string_width(value) + 2 * pdf.cell_margin() + 1);
        pdf.cell(label_w - (value_w - right_w), h, label, false, Align::Right);
        pdf.cell(value_w, h, value, false, Align::Right, After::NextLine);
    };
    total_row(text_of("subtotal", "Subtotal"), snapshot.get("subtotal"), 7);
    for (const Value& entry : ordered_taxes(list_or_empty(snapshot.get("taxes"), "taxes"))) {
        const Map tax = map_or_empty(entry, "tax");
        if (_to_decimal(tax.get("amount")).is_zero()) continue;
        std::string label = text::strip(text_value(tax.get("name")));
        if (label.empty()) label = text_of("tax", "Tax");
        if (text::lower_ascii(text::strip(text_value(tax.get("type")))) == "percent")
            label += " %" + _fmt_qty(_money(_to_decimal(tax.get("rate"))));
        total_row(label, tax.get("amount"), 7);
    }
    if (!_to_decimal(snapshot.get("tax_total")).is_zero())
        total_row(text_of("total_tax", "Total Tax"), snapshot.get("tax_total"), 7);
    total_row(text_of("grand_total", "Grand Total"), snapshot.get("grand_total"), 8);

    pdf.output(path);
}

}  // namespace varnek::documents
