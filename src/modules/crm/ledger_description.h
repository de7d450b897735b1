#pragma once
// The description of an account line: plain text, or the JSON map that a
// posting writes (the mode it was posted in, the goods with quantity,
// depot, weight and purities, the consideration items, the pieces' codes,
// the two sides of an exchange, the persons of a transfer). This file is
// the one place that writes and reads that map, and the one place that
// sorts a posting mode into its families; the statement, its balances,
// the line texts, the edit and reversal of a line and the reports go
// through it.
//
// A description is JSON when, trimmed, it begins with "{". Typed plain
// descriptions are refused when they would read as JSON (a cash line whose
// typed text is a map would otherwise be read back as a posting).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace varnek::crm {

// ---- tolerant readers of stored and typed values ---------------------------

// Numbers as given (true/false as 1/0); texts with "," or "." as the
// decimal mark, whichever comes last, the other one a thousands mark;
// `default_value` for anything that does not read as a number.
double safe_to_float(const Value& value, double default_value = 0.0);
// "" for null, empty, zero or false; otherwise the plain text form,
// unchanged (not trimmed).
std::string normalize_text(const Value& value);

// ---- mode families, tested in this order by every reader -------------------

bool is_transfer_mode(std::string_view mode);      // contains "Virman"
bool is_exchange_mode(std::string_view mode);      // contains "Exchange"
bool is_stock_mode(std::string_view mode);         // "Product", "Ziynet" or "Scrap"
bool is_consideration_mode(std::string_view mode); // contains "Paid"
bool is_counter_sale_mode(std::string_view mode);  // contains "(POS)"
// One of "CashIn", "CashOut", "CashPaidIn", "CashPaidOut".
bool is_cash_mode(std::string_view mode);
// "Ziynet" when the mode contains it, else "Scrap" when it contains it,
// else "Product".
std::string stock_kind_of_mode(std::string_view mode);

// The action a mode names: "PaidOut" before "PaidIn" before "Out" or
// "Sale" before "In" or "Purchase".
enum class ModeAction { ConsiderationExit, ConsiderationEntry, Outgoing, Incoming, None };
ModeAction mode_action(std::string_view mode);

// ---- reading ---------------------------------------------------------------

// Whether the text, trimmed, begins with "{".
bool is_json_description(std::string_view text);
// The map of a JSON description; none for plain text, for text that does
// not parse and for JSON that is not an object.
std::optional<Map> read_description(const Value& description);

// The warning for a typed plain description that would read as JSON, or
// none when it may be stored.
std::optional<std::string> plain_description_refusal(std::string_view typed);
inline constexpr const char* PLAIN_DESCRIPTION_BRACE = "Açıklama '{' ile başlayamaz.";

// ---- writing (one line of JSON, ", " and ": ", non-ASCII as is) ------------

// The label of a line's main product: trimmed, with " Ayar" after a bare
// karat number ("22") in a gold-product mode.
std::string main_product_label(const Value& product, std::string_view mode);

// A stock trade on account or against consideration.
struct StockTradeLine {
    std::string mode;
    std::string product;
    double quantity = 0.0;
    Value depot;           // text, or null when the result named none
    std::string note;      // the window's description
    List exchange_items;   // stored as given
    List gold_details;     // the pieces: barcode, gram, karat
};
std::string stock_trade_description(const StockTradeLine& line);

// A purchase or sale paid at once.
struct PayNowLine {
    std::string mode;
    std::string product;
    double quantity = 0.0;
    Value depot;
    bool is_sale = false;
    List gold_details;
    std::optional<Map> tax_snapshot;
};
std::string pay_now_description(const PayNowLine& line);

// Both lines of a transfer between two persons: JSON for a gold asset with
// a weight and a purity, else the plain texts.
struct TransferLines {
    std::string source;
    std::string target;
};
TransferLines transfer_descriptions(const std::string& mode, const std::string& source_person,
                                    const std::string& target_person, const std::string& asset, double amount,
                                    double gram, const std::string& karat, bool asset_is_gold);

// One side of an exchange.
struct ExchangeSide {
    std::string type;
    double amount = 0.0;
    double gram = 0.0;
    std::string karat;
};
std::string exchange_description(const std::string& mode, const std::string& note, const ExchangeSide& source,
                                 const ExchangeSide& dest);

}  // namespace varnek::crm
