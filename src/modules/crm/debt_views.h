#pragma once
// What the debt tables and their summaries show of a list of debt
// records: the order of the rows, the colour of a row and the open
// balance per currency and per product. Plain functions over records, so
// the screens only place the results.

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/db/record.h"

namespace varnek::crm {

// A record counts as money when its debt_type is "Cash", as goods
// otherwise.
bool is_money_debt(const db::Record& debt);

// Newest transaction date first, later-created first within a day; a
// record whose date does not read comes last.
std::vector<db::Record> debts_newest_first(std::vector<db::Record> records);

// Oldest transaction date first (earlier-created first within a day),
// undated records last: the order in which a payment closes debts.
std::vector<db::Record> debts_oldest_first(std::vector<db::Record> records);

enum class DebtRowTone { normal, paid, overdue };

// Paid records are grey; unpaid ones whose day.month.year due date lies
// before `today` are red; anything else (no due date, an unreadable one,
// due today or later) keeps the table's colour.
DebtRowTone debt_row_tone(const db::Record& debt, const Date& today);

// The open quantity of a goods record and the open amount of a money
// record (what is due less what was paid; negative when overpaid).
double open_amount(const db::Record& debt);
double open_quantity(const db::Record& debt);

// The summary label's rich text: the title in bold, then the open money
// per currency (above 0.01) and the open goods per product (above 0.001),
// each sorted by name, or "0" when nothing is open. Paid records and goods
// without a product are left out; texts are escaped for the rich text.
std::string debt_summary_html(const std::string& title, const std::vector<db::Record>& records);
// The summary's lines without the title: the money line and the goods
// line joined by "<br>", each left out when empty; "" when nothing is open.
std::string debt_summary_body(const std::vector<db::Record>& records);

}  // namespace varnek::crm
