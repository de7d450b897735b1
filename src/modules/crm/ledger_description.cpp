/*
 * Turns the facts of a posting into the description text stored with an account line, and turns
 * such text back into a map. The writers gather their fields in a Map and dump it as JSON, except
 * that a transfer without gold details stays plain text. Reading goes through is_json_description
 * and then the parser, and ends in an empty optional where the text gives no map. The mode tests
 * are case-sensitive substring searches, save the cash test, which compares the whole mode, so one
 * mode can belong to several families and the order of tests decides. No state is kept between
 * calls.
 */
#include "modules/crm/ledger_description.h"

#include <QString>
#include <algorithm>
#include <set>

#include "core/config/formats.h"
#include "core/json.h"
#include "core/number_text.h"

namespace varnek::crm {
namespace {

bool has(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Trims through QString, so Unicode blanks such as a no-break space go as well as ASCII ones.
std::string trimmed(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed().toStdString();
}

// The pieces' weights summed, the integer 0 when there are none.
Value total_grams(const List& pieces) {
    // The integer 0 sets "no pieces" apart from pieces that weigh nothing, which give the double
    // 0.0. Two pieces of 1.5 and 2.25 give 3.75; an entry that is no map adds nothing.
    if (pieces.empty()) return 0;
    double sum = 0.0;
    for (const Value& piece : pieces)
        if (piece.is_map()) sum += safe_to_float(piece.as_map().get("gram"), 0.0);
    return sum;
}

// The integer 0 of an empty list is no double and falls to 0.0 here, so callers can compare the
// weight without looking at its type.
double total_grams_number(const List& pieces) {
    const Value total = total_grams(pieces);
    return total.is_double() ? total.as_double() : 0.0;
}

// Keeps one entry per piece, in the pieces' order: a piece that is no map leaves a null in its
// place instead of shortening the list.
List barcodes_of(const List& pieces) {
    List out;
    for (const Value& piece : pieces)
        out.emplace_back(piece.is_map() ? piece.as_map().get("barcode") : Value());
    return out;
}

}  // namespace

double safe_to_float(const Value& value, double default_value) {
    // Booleans are answered first, so true counts as 1.0 whatever the number and text readings
    // below would make of it.
    if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
    if (value.is_number()) return value.as_double();
    return number::marked_decimal(normalize_text(value)).value_or(default_value);
}

std::string normalize_text(const Value& value) {
    if (!value.truthy()) return "";
    return value.to_text();
}

bool is_transfer_mode(std::string_view mode) { return has(mode, "Virman"); }
bool is_exchange_mode(std::string_view mode) { return has(mode, "Exchange"); }
bool is_stock_mode(std::string_view mode) {
    return has(mode, "Product") || has(mode, "Ziynet") || has(mode, "Scrap");
}
bool is_consideration_mode(std::string_view mode) { return has(mode, "Paid"); }
bool is_counter_sale_mode(std::string_view mode) { return has(mode, "(POS)"); }
// Compared whole, since "CashPaidIn" also holds "Paid" and "In" and a substring test could not
// tell these four from longer modes.
bool is_cash_mode(std::string_view mode) {
    return mode == "CashIn" || mode == "CashOut" || mode == "CashPaidIn" || mode == "CashPaidOut";
}

std::string stock_kind_of_mode(std::string_view mode) {
    if (has(mode, "Ziynet")) return "Ziynet";
    if (has(mode, "Scrap")) return "Scrap";
    return "Product";
}

// The longer words must be tested first: "CashPaidOut" also contains "Out" and would come back as
// Outgoing if that test stood above "PaidOut". The tests for "Out" and "Sale" likewise win over
// "In" and "Purchase" when a mode holds words of both.
ModeAction mode_action(std::string_view mode) {
    if (has(mode, "PaidOut")) return ModeAction::ConsiderationExit;
    if (has(mode, "PaidIn")) return ModeAction::ConsiderationEntry;
    if (has(mode, "Out") || has(mode, "Sale")) return ModeAction::Outgoing;
    if (has(mode, "In") || has(mode, "Purchase")) return ModeAction::Incoming;
    return ModeAction::None;
}

bool is_json_description(std::string_view text) { return trimmed(text).starts_with('{'); }

std::optional<Map> read_description(const Value& description) {
    const std::string text = description.is_null() ? std::string() : description.to_text();
    if (!is_json_description(text)) return std::nullopt;
    // The opening brace is only a first sign: text such as "{abc" passes it and then fails in the
    // parser. That failure becomes an empty optional, so readers of stored lines need no handler
    // of their own.
    try {
        Value parsed = json::parse(text);
        if (!parsed.is_map()) return std::nullopt;
        return std::move(parsed.as_map());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Hands the warning back instead of throwing, which leaves the caller to choose how to refuse;
// edit_line throws it as an InvalidValueError.
std::optional<std::string> plain_description_refusal(std::string_view typed) {
    if (is_json_description(typed)) return std::string(PLAIN_DESCRIPTION_BRACE);
    return std::nullopt;
}

std::string main_product_label(const Value& product, std::string_view mode) {
    const std::string label = trimmed(normalize_text(product));
    if (label.empty()) return label;
    std::string digits;
    for (char c : label)
        if (c != ' ') digits += (c == ',' ? '.' : c);
    // The check for a non-empty text matters because all_of is true for an empty range. "22" in a
    // mode with "Product" becomes "22 Ayar", while "22K" and "22,5" hold a character that is no
    // digit and stay as they are.
    const bool all_digits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (all_digits && has(mode, "Product")) return label + " Ayar";
    return label;
}

std::string stock_trade_description(const StockTradeLine& line) {
    const double grams = total_grams_number(line.gold_details);
    // The outer trim removes the blank left behind the quantity when the product's label is empty.
    std::string main_desc =
        trimmed(config::format_number(line.quantity, 3) + " " + main_product_label(line.product, line.mode));
    if (grams > 0) main_desc += " (" + config::format_number(grams, 3) + " gr)";
    if (!line.note.empty()) main_desc += " - " + line.note;

    // The set drops repeated karats and orders them as text, so "8" comes after "22". Blank karats
    // are skipped, but the others go in untrimmed, so "22" and " 22" remain two entries.
    std::set<std::string> karats;
    for (const Value& piece : line.gold_details) {
        if (!piece.is_map()) continue;
        const Value& karat = piece.as_map().get("karat");
        if (!trimmed(normalize_text(karat)).empty()) karats.insert(normalize_text(karat));
    }
    List karat_list;
    for (const std::string& k : karats) karat_list.emplace_back(k);

    Map d;
    d.set("main_desc", main_desc);
    d.set("exchange_items", line.exchange_items);
    d.set("mode", line.mode);
    // The product is stored as given, without the "Ayar" that main_desc may show, because
    // edit_goods_undo takes the product's name from this key.
    d.set("main_product", line.product);
    d.set("main_qty", line.quantity);
    d.set("main_depot", line.depot);
    d.set("main_total_gram", total_grams(line.gold_details));
    d.set("main_karats", karat_list);
    d.set("barcodes", barcodes_of(line.gold_details));
    return json::dump(d);
}

std::string pay_now_description(const PayNowLine& line) {
    Map d;
    // Unlike a trade on account, the text shows the product without the karat label and the
    // quantity in its repr form instead of with three decimals.
    d.set("main_desc", repr_float(line.quantity) + " " + line.product + " (" + (line.is_sale ? "Satış" : "Alış") +
                           ") - Peşin");
    d.set("mode", line.mode);
    d.set("main_product", line.product);
    d.set("main_qty", line.quantity);
    d.set("main_depot", line.depot);
    d.set("barcodes", barcodes_of(line.gold_details));
    // The key is left out altogether when there is no snapshot, so its presence tells a reader
    // that one was given.
    if (line.tax_snapshot) d.set("tax_snapshot", *line.tax_snapshot);
    return json::dump(d);
}

TransferLines transfer_descriptions(const std::string& mode, const std::string& source_person,
                                    const std::string& target_person, const std::string& asset, double amount,
                                    double gram, const std::string& karat, bool asset_is_gold) {
    TransferLines lines{"VİRMAN ÇIKIŞ -> " + target_person, "VİRMAN GİRİŞ <- " + source_person};
    // Weight and purity are needed together: a gold asset with 5 grams but no karat still gets the
    // two plain texts.
    if (!asset_is_gold || gram <= 0 || karat.empty()) return lines;
    // Both maps carry the same asset, amounts and persons; only main_desc and direction differ,
    // and direction tells which side of the transfer a line stands for.
    const auto map_of = [&](const std::string& text, const char* direction) {
        return json::dump(Map{{"main_desc", text},
                              {"mode", mode},
                              {"asset_type", asset},
                              {"amount", amount},
                              {"gram", gram},
                              {"karat", karat},
                              {"direction", direction},
                              {"source_person", source_person},
                              {"target_person", target_person}});
    };
    return {map_of(lines.source, "outgoing_virman"), map_of(lines.target, "incoming_virman")};
}

std::string exchange_description(const std::string& mode, const std::string& note, const ExchangeSide& source,
                                 const ExchangeSide& dest) {
    const auto item = [](const ExchangeSide& side, const char* which) {
        Map m{{"type", side.type}, {"amount", side.amount}, {"account", Value()}, {"side", which}};
        // Weight and karat are set together or not at all, so an item never carries one without
        // the other.
        if (side.gram > 0 && !side.karat.empty()) {
            m.set("gram", side.gram);
            m.set("karat", side.karat);
        }
        return m;
    };
    // The source must stay first and the dest second, since the history view applies an exchange's
    // items by position.
    return json::dump(
        Map{{"main_desc", note}, {"exchange_items", List{item(source, "source"), item(dest, "dest")}}, {"mode", mode}});
}

}  // namespace varnek::crm
