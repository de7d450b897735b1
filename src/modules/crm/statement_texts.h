#pragma once
// What a person's statement shows of each account line, and the running
// balances: the line's title, its one-line text, the currency or goods
// and the amount of its row, the stock titles of the posting modes, and
// the balance per currency and per gold kind. Pure functions of the lines
// and the language table; the statement screen and the statement report
// call them.
//
// A line is given as its record's fields (a field it lacks reads as null).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

namespace varnek::crm {

class CustomerHistoryManager;

// ---- stock titles ------------------------------------------------------------

// The label of an action ("purchase", "sale", "bedelli_entry",
// "bedelli_exit") of a stock kind ("Product", "Ziynet", "Scrap"; any other
// counts as "Product"): the language text under "<prefix>_<action>", for
// the consideration actions then "<prefix>_paid_entry|exit", else the
// built-in Turkish default. A key missing or empty counts as no text.
std::string stock_label(const config::SafeLangDict& lang, const std::string& kind, const std::string& label_kind);
// The title of a line posted in `mode`: its stock kind's label of the
// mode's action; `fallback` for a mode that is not a stock mode, and for a
// stock mode without an action word (the "purchase" label when the
// fallback is empty).
std::string stock_event_title_for_mode(const config::SafeLangDict& lang, const std::string& mode,
                                       const std::string& fallback = "");

// ---- line texts ---------------------------------------------------------------

// The title of a line: a stock line's title from its mode, else its event
// type, trimmed.
std::string display_event_type(const config::SafeLangDict& lang, const Map& line);
// The one-line text of a line: the description as stored for plain text,
// else the summary of its map (goods, consideration, net weight).
std::string build_bedelli_desc(const Map& line);

// One statement row as shown.
struct StatementRow {
    std::string id;
    std::string title;
    std::string date;
    std::string description;
    std::string kind;    // the currency, or a paid stock line's goods
    std::string amount;  // 2 decimals for a currency, else 3
    bool is_json = false;
    std::string raw_description;  // what the detail button opens
};
StatementRow statement_row(const config::SafeLangDict& lang, const Map& line);
// The amount of a row: for a paid stock line its quantity, else its
// weight; then the line's amount, else its debt, else its credit.
double statement_amount(const Map& line, const Map& description, bool paid_stock);

// ---- balances ------------------------------------------------------------------

// The running balance per key (currency code or gold key) in the order the
// keys were first touched; positive: the person owes.
class StatementBalances {
public:
    void add(const std::string& key, double amount);
    // Adds one line by the balance rule.
    void add_line(const Map& line);
    const std::vector<std::pair<std::string, double>>& values() const { return values_; }
    // "<amount> <key>" per line above 0.001 (debtor) and below -0.001
    // (creditor, absolute), joined by newlines; "0.00" for an empty side.
    std::string debtor_text() const;
    std::string creditor_text() const;

private:
    std::vector<std::pair<std::string, double>> values_;
};

// The key of a consideration item: a currency code as is, else the type
// with its weight and purity in parentheses ("Bilezik (10 gr 22)").
std::string balance_key_of_item(const Map& item);

// ---- the lines of one statement ---------------------------------------------

// The lines of exactly that name (the database's comparison ignores case
// and trailing blanks), newest first; undated lines last, equal dates in
// fetch order.
std::vector<db::Record> statement_lines(CustomerHistoryManager& history, const std::string& person_name);

}  // namespace varnek::crm
