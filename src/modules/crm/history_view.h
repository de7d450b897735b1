#pragma once
// The history view of one person's account: the person's lines in a date
// window, newest first, each with the balances as they stood right after
// it, per currency code and per gold item; and the texts of its rows and
// its two summary labels. Pure functions of the lines, but for the one
// read of the person's lines.
//
// A line is given as its record's fields (a field it lacks reads as null).

#include <map>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/datetime.h"
#include "core/db/record.h"
#include "core/value.h"

namespace varnek::crm {

class CustomerHistoryManager;

// Balance key → balance; positive: the person owes on that key. Keys are
// ordered by their text.
using BalanceMap = std::map<std::string, double>;

// Applies one line by the history view's rule: plain lines and counter
// sales move their currency; exchanges their items by position;
// consideration lines their items under their gold keys; a JSON
// description that does not read leaves the rest of the line without
// effect.
void apply_history_view_line(BalanceMap& balances, const Map& line);
// Applies one line by the single-line rule: a line in a supported
// currency moves that currency without reading its description; else an
// exchange or a consideration list moves its items (under their bare
// types); else the line's currency, unless mixed or empty.
void process_event_balance(const Map& line, BalanceMap& balances);

// The entries of one side of the summary, in key order: what the person
// owes (balances above 0.001) or is owed (below -0.001, shown without
// sign), "<amount> <key>", currencies with 2 decimals, gold with 3;
// joined by " | ", "0.00" when there is none.
std::string history_summary_text(const BalanceMap& balances, bool owes);
// The balance cell of a row: every entry beyond 0.001 either way with its
// sign, joined by " | ", "0.00" when there is none.
std::string history_balance_text(const BalanceMap& balances);

// One row of the history table as shown.
struct HistoryRow {
    std::string id;
    std::string title;
    std::string date;
    std::string description;
    std::string kind;    // currency or product
    std::string amount;  // 2 decimals for a currency, else 3
    // A line with consideration items: its detail cell opens them.
    bool is_bedelli = false;
    std::string raw_description;
};
HistoryRow history_row(const config::SafeLangDict& lang, const Map& line);

// What one refresh shows.
struct HistoryView {
    // The lines in the window, newest first, and the balances right after
    // each of them (every earlier line counted, shown or not).
    std::vector<db::Record> lines;
    std::vector<BalanceMap> balances;
    // After the person's last line.
    BalanceMap final_balances;
};
// The person's lines (exactly that name) from `start` to `end`, both
// included; lines whose date does not read count but never show.
HistoryView load_history_view(CustomerHistoryManager& history, const std::string& person_name,
                              const DateTime& start, const DateTime& end);

}  // namespace varnek::crm
