/*
 * Turns stored account lines into statement rows and into running balances per currency or goods
 * key. Both paths first ask read_description for the line's description map; without one the line
 * counts as plain text and its own fields are used, with one the map's mode decides title,
 * summary, amount and sign. statement_row collects the texts of a single line, while
 * StatementBalances::add_line posts the line to the balances. Those balances are the only state
 * kept between lines, and they list keys in the order they were first posted. statement_lines
 * supplies the records, filtered by name and sorted.
 */
#include "modules/crm/statement_texts.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/json.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/ledger_description.h"

namespace varnek::crm {
namespace {

using config::format_number;

// Case-sensitive substring test, so a mode matches when the word stands anywhere inside it.
bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

bool is_currency(const std::string& code) {
    const auto& all = config::SUPPORTED_CURRENCIES();
    return std::find(all.begin(), all.end(), code) != all.end();
}

// The text of a field: "" for null, else its plain text (not trimmed).
std::string field_text(const Map& line, std::string_view name) {
    const Value& v = line.get(name);
    return v.is_null() ? std::string() : v.to_text();
}

// Returns a reference into `v` itself when it holds a list, so `v` must outlive the result; the
// static empty list serves every other value.
const List& list_or_empty(const Value& v) {
    static const List empty;
    return v.is_list() ? v.as_list() : empty;
}

struct LabelDefaults {
    const char* kind;
    const char* prefix;
    const char* purchase;
    const char* sale;
    const char* entry;
    const char* exit;
};

constexpr LabelDefaults STOCK_LABELS[] = {
    {"Product", "product", "Altın Alış", "Altın Satış", "Bedelli Altın Girişi", "Bedelli Altın Çıkışı"},
    {"Ziynet", "ziynet", "Ziynet Alış", "Ziynet Satış", "Bedelli Ziynet Girişi", "Bedelli Ziynet Çıkışı"},
    {"Scrap", "scrap", "Hurda Alış", "Hurda Satış", "Bedelli Hurda Girişi", "Bedelli Hurda Çıkışı"},
};

// An unknown kind gets the first row, so "Product" has to stay first in STOCK_LABELS.
const LabelDefaults& labels_of(const std::string& kind) {
    for (const LabelDefaults& row : STOCK_LABELS)
        if (kind == row.kind) return row;
    return STOCK_LABELS[0];
}

// A language text, none for a key missing or empty.
std::optional<std::string> lang_text(const config::SafeLangDict& lang, const std::string& key) {
    const Value v = lang.get(key, Value());
    const std::string text = v.is_null() ? std::string() : v.to_text();
    if (text.empty()) return std::nullopt;
    return text;
}

// The gram total of the detail rows of a counter sale: a list of maps, a
// map, or a JSON text holding either.
double detail_grams(const Value& details) {
    // Works on a copy, because a JSON text is replaced by what it parses to and a single map is
    // wrapped into a list. Whatever is still not a list sums to 0.
    Value value = details;
    if (value.is_string()) {
        try {
            value = json::parse(value.as_string());
        } catch (const std::exception&) {
            // Unreadable JSON counts as no rows, so a damaged detail text gives 0 grams instead of
            // stopping the statement.
            value = List{};
        }
    }
    if (value.is_map()) value = List{value};
    double sum = 0.0;
    for (const Value& row : list_or_empty(value))
        if (row.is_map()) sum += safe_to_float(row.as_map().get("gram"), 0.0);
    return sum;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

}  // namespace

std::string stock_label(const config::SafeLangDict& lang, const std::string& kind, const std::string& label_kind) {
    const LabelDefaults& row = labels_of(kind);
    const std::string prefix = row.prefix;
    // For "Ziynet" and "bedelli_exit" the keys tried are "ziynet_bedelli_exit", then
    // "ziynet_paid_exit", then the built-in exit text. Purchase and sale have no second key.
    if (auto text = lang_text(lang, prefix + "_" + label_kind)) return *text;
    if (label_kind == "bedelli_entry" || label_kind == "bedelli_exit") {
        if (auto text = lang_text(lang, prefix + "_paid_" + (label_kind == "bedelli_entry" ? "entry" : "exit")))
            return *text;
        return label_kind == "bedelli_entry" ? row.entry : row.exit;
    }
    if (label_kind == "sale") return row.sale;
    // Any label kind not matched above ends as the purchase text.
    return row.purchase;
}

std::string stock_event_title_for_mode(const config::SafeLangDict& lang, const std::string& mode,
                                       const std::string& fallback) {
    if (!is_stock_mode(mode)) return fallback;
    const std::string kind = stock_kind_of_mode(mode);
    switch (mode_action(mode)) {
        case ModeAction::ConsiderationExit: return stock_label(lang, kind, "bedelli_exit");
        case ModeAction::ConsiderationEntry: return stock_label(lang, kind, "bedelli_entry");
        case ModeAction::Outgoing: return stock_label(lang, kind, "sale");
        case ModeAction::Incoming: return stock_label(lang, kind, "purchase");
        case ModeAction::None: break;
    }
    return fallback.empty() ? stock_label(lang, kind, "purchase") : fallback;
}

std::string display_event_type(const config::SafeLangDict& lang, const Map& line) {
    const std::string base = trimmed(field_text(line, "event_type"));
    const auto map = read_description(line.get("description"));
    if (!map) return base;
    const std::string title = trimmed(stock_event_title_for_mode(lang, normalize_text(map->get("mode")), base));
    // A language text of nothing but blanks passes lang_text and becomes empty only by trimming
    // here; the line's own event type then stands in.
    return title.empty() ? base : title;
}

// Builds up to three segments joined by " | ": the goods, "Bedel: " with the consideration items,
// and the net gram figure. Plain text comes back as stored, and so does a map that yields no
// segment.
std::string build_bedelli_desc(const Map& line) {
    const std::string raw = field_text(line, "description");
    const auto map = read_description(raw);
    if (!map) return raw;
    const std::string mode = normalize_text(map->get("mode"));
    const Value& product = map->get("main_product");
    const std::string label = main_product_label(product.truthy() ? product : line.get("currency"), mode);
    const double qty = safe_to_float(map->get("main_qty"), 0.0);
    double grams = safe_to_float(map->get("main_total_gram"), 0.0);
    // The weight is searched for in steps: main_total_gram, then the detail rows, then the
    // exchange items. A later source is read only while the total is still not above zero, so the
    // same goods are not counted twice.
    if (grams <= 0) grams += detail_grams(map->get("details_json"));
    const List& items = list_or_empty(map->get("exchange_items"));
    if (grams <= 0)
        for (const Value& item : items)
            if (item.is_map()) grams += safe_to_float(item.as_map().get("gram"), 0.0);
    const std::string base = normalize_text(map->get("main_desc"));

    std::string qty_text;
    if (qty > 0) {
        if (has(mode, "Product") || has(mode, "Ziynet")) {
            // The tolerance hides floating-point residue: 3.0000000001 is written "3 Adet", while
            // 2.5 keeps three decimals.
            const double whole = std::trunc(qty);
            qty_text = (std::fabs(qty - whole) < 1e-9 ? QString::number(static_cast<qlonglong>(whole)).toStdString()
                                                       : format_number(qty, 3)) +
                       " Adet";
        } else if (has(mode, "Scrap")) {
            qty_text = format_number(qty, 3) + " gr";
        } else {
            qty_text = format_number(qty, 3);
        }
    }
    std::vector<std::string> main_parts;
    // The order here is the order shown: quantity, weight in parentheses, label. Empty parts are
    // dropped before joining so that no double blanks appear.
    for (const std::string& part : {qty_text, grams > 0 ? "(" + format_number(grams, 2) + " gr)" : std::string(), label})
        if (!part.empty()) main_parts.push_back(part);
    std::string main_segment = trimmed(join(main_parts, " "));
    // The stored main description is used only when quantity, weight and label are all empty.
    if (main_segment.empty()) main_segment = base;

    std::vector<std::string> parts;
    double net_gram = 0.0;
    for (const Value& element : items) {
        // The writers store only maps here; anything else is left out.
        if (!element.is_map()) continue;
        const Map& item = element.as_map();
        const std::string type = normalize_text(item.get("type"));
        const double amount = safe_to_float(item.get("amount"), 0.0);
        // An item without a type or with an amount of zero or less is left out of both the text
        // and the net figure; add_line skips items by the same test.
        if (type.empty() || amount <= 0) continue;
        const double gram = safe_to_float(item.get("gram"), 0.0);
        const std::string karat = normalize_text(item.get("karat"));
        std::vector<std::string> details;
        if (gram > 0) details.push_back(format_number(gram, 2) + " gr");
        if (!karat.empty()) details.push_back(karat);
        std::string part = format_number(amount, 3) + " " + type;
        if (!details.empty()) part += " (" + join(details, ", ") + ")";
        parts.push_back(part);
        // Currency items are money and stay out of the net figure; other items enter it with their
        // amount, not with their "gram" field.
        if (!is_currency(type)) net_gram += amount;
    }

    std::vector<std::string> segments;
    if (!main_segment.empty()) segments.push_back(main_segment);
    if (!parts.empty()) segments.push_back("Bedel: " + join(parts, " + "));
    if (net_gram > 0 && has(mode, "Exchange")) segments.push_back("Net Gram: " + format_number(net_gram, 3) + " gr");
    return segments.empty() ? raw : join(segments, " | ");
}

StatementRow statement_row(const config::SafeLangDict& lang, const Map& line) {
    StatementRow row;
    row.id = field_text(line, "id");
    row.title = display_event_type(lang, line);
    const std::string stored_date = field_text(line, "event_date");
    const auto iso = parse_iso_datetime(stored_date);
    // A date that does not parse as ISO is shown exactly as stored rather than blanked.
    row.date = iso ? iso->format("%d.%m.%Y") : stored_date;

    row.raw_description = field_text(line, "description");
    row.is_json = is_json_description(row.raw_description);
    // A plain-text line gets an empty map, so the lookups below read null fields and need no
    // separate branch.
    const Map map = row.is_json ? read_description(row.raw_description).value_or(Map{}) : Map{};
    const std::string mode = normalize_text(map.get("mode"));
    row.description = row.is_json ? build_bedelli_desc(line) : normalize_text(row.raw_description);

    const bool paid_stock = is_consideration_mode(mode) && is_stock_mode(mode);
    row.kind = normalize_text(line.get("currency"));
    if (paid_stock) {
        const std::string product = normalize_text(map.get("main_product"));
        if (!product.empty()) row.kind = product;
    }
    // The decimals depend on row.kind, so this must come after the goods name has replaced the
    // currency: a paid stock line is then formatted by its goods, not by the money paid.
    row.amount = format_number(statement_amount(line, map, paid_stock), is_currency(row.kind) ? 2 : 3);
    return row;
}

double statement_amount(const Map& line, const Map& description, bool paid_stock) {
    double amount = safe_to_float(line.get("transaction_amount"), 0.0);
    // For paid stock the transaction amount is discarded. With main_qty 0 and main_total_gram 12.5
    // the result is 12.5; with both at 0 the debt or credit below decides.
    if (paid_stock) {
        amount = safe_to_float(description.get("main_qty"), 0.0);
        if (amount <= 0) amount = safe_to_float(description.get("main_total_gram"), 0.0);
    }
    // Tests for exactly zero, so a negative transaction amount is kept and does not fall through
    // to debt or credit.
    if (amount == 0.0) {
        const double debt = safe_to_float(line.get("debt_original"), 0.0);
        amount = debt > 0 ? debt : safe_to_float(line.get("credit_original"), 0.0);
    }
    return amount;
}

void StatementBalances::add(const std::string& key, double amount) {
    // A linear search over a vector rather than a map, because the order of first posting is the
    // order the balance texts show. Keys must match exactly to share a balance.
    for (auto& [k, v] : values_)
        if (k == key) {
            v += amount;
            return;
        }
    values_.emplace_back(key, amount);
}

// Weight and purity are part of the key, so the same type in two weights runs as two balances. The
// weight enters with two decimals, hence pieces of 10.001 and 10.004 gr share one.
std::string balance_key_of_item(const Map& item) {
    const std::string type = item.get("type").to_text();
    if (is_currency(type)) return type;
    const double gram = safe_to_float(item.get("gram"), 0.0);
    const std::string karat = normalize_text(item.get("karat"));
    std::vector<std::string> parts;
    if (gram > 0) parts.push_back(format_number(gram, 2) + " gr");
    if (!karat.empty()) parts.push_back(karat);
    return parts.empty() ? type : type + " (" + join(parts, " ") + ")";
}

void StatementBalances::add_line(const Map& line) {
    // Debt raises the balance and credit lowers it: a debt of 100 with a credit of 30 posts +70.
    const double d = safe_to_float(line.get("debt_original"), 0.0) - safe_to_float(line.get("credit_original"), 0.0);
    const std::string currency = field_text(line, "currency");
    const auto plain = [&] {
        // A blank currency or "Karma" posts nothing by this route, so no balance is opened under
        // either as a key.
        if (!currency.empty() && currency != "Karma") add(currency, d);
    };
    const auto map = read_description(line.get("description"));
    if (!map) {
        plain();
        return;
    }
    const std::string mode = normalize_text(map->get("mode"));
    // Transfer lines carry no consideration list; they move their asset by
    // their own debt and credit, as both persons' accounts must change.
    if (is_transfer_mode(mode)) {
        plain();
        return;
    }
    const Value& items_value = map->get("exchange_items");
    // Null and a wrong type differ here: a non-list value falls back to the line's debt and
    // credit, while a null one goes on as an empty list, which posts nothing in the exchange and
    // consideration branches.
    if (!items_value.is_null() && !items_value.is_list()) {
        plain();
        return;
    }
    const List& items = list_or_empty(items_value);
    if (is_exchange_mode(mode)) {
        // The first item takes the opposite sign to the rest. With "ExchangePayable" and amounts
        // 10 and 200 the postings are -10 and +200; "ExchangeReceivable" reverses both. `p` is the
        // position in the stored list, so when the first element is skipped the next one does not
        // inherit its sign.
        for (std::size_t p = 0; p < items.size(); ++p) {
            if (!items[p].is_map()) continue;
            const Map& item = items[p].as_map();
            const double amount = safe_to_float(item.get("amount"), 0.0);
            if (normalize_text(item.get("type")).empty() || amount <= 0) continue;
            const std::string key = balance_key_of_item(item);
            if (has(mode, "ExchangePayable")) {
                add(key, p == 0 ? -amount : amount);
            } else if (has(mode, "ExchangeReceivable")) {
                add(key, p == 0 ? amount : -amount);
            }
        }
        // The items alone settle an exchange; going on would post them a second time through the
        // loop at the end.
        return;
    }
    if (is_counter_sale_mode(mode)) {
        plain();
        return;
    }
    const ModeAction action = mode_action(mode);
    // Goods going out make the person owe the consideration: an item of 500 posts +500 for an
    // outgoing mode. Every other action, None included, posts -500.
    const double direction =
        (action == ModeAction::ConsiderationExit || action == ModeAction::Outgoing) ? 1.0 : -1.0;
    for (const Value& element : items) {
        if (!element.is_map()) continue;
        const Map& item = element.as_map();
        const double amount = safe_to_float(item.get("amount"), 0.0);
        if (normalize_text(item.get("type")).empty() || amount <= 0) continue;
        add(balance_key_of_item(item), amount * direction);
    }
}

namespace {

std::string side_text(const std::vector<std::pair<std::string, double>>& values, bool debtor) {
    std::vector<std::string> lines;
    for (const auto& [key, amount] : values) {
        // The 0.001 margin keeps floating-point residue off both sides, so a balance of 0.0005
        // appears under neither debtor nor creditor.
        if (debtor && amount > 0.001) lines.push_back(format_number(amount, 2) + " " + key);
        if (!debtor && amount < -0.001) lines.push_back(format_number(std::fabs(amount), 2) + " " + key);
    }
    return lines.empty() ? std::string("0.00") : join(lines, "\n");
}

}  // namespace

std::string StatementBalances::debtor_text() const { return side_text(values_, true); }
std::string StatementBalances::creditor_text() const { return side_text(values_, false); }

std::vector<db::Record> statement_lines(CustomerHistoryManager& history, const std::string& person_name) {
    std::vector<db::Record> lines;
    for (db::Record& line : history.get_all_by_person(person_name))
        if (line.text("person_full_name") == person_name) lines.push_back(std::move(line));
    // Sorts pairs of date and index, so each date is parsed once and the records themselves are
    // moved only at the end.
    std::vector<std::pair<std::optional<DateTime>, std::size_t>> keys;
    keys.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        keys.emplace_back(config::parse_date_from_display(lines[i].get("event_date")), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        // Testing `a` first makes two undated lines compare as equal, which the sort needs for a
        // consistent order; the stable sort then leaves them as fetched.
        if (!a.first) return false;
        if (!b.first) return true;
        return *a.first > *b.first;
    });
    std::vector<db::Record> sorted;
    sorted.reserve(lines.size());
    // Each index occurs once in `keys`, so no record is moved from twice.
    for (const auto& [date, index] : keys) sorted.push_back(std::move(lines[index]));
    return sorted;
}

}  // namespace varnek::crm
