#pragma once
// The reports of the report page, computed from plain records into one
// table with up to three summary cards: what the page shows and what its
// export writes out. The page reads the records (by date range, by person,
// by stock kind and depot) and hands them in; nothing here touches the
// database or a widget.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/language.h"
#include "core/datetime.h"
#include "core/db/record.h"

namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::reports {

// One cell: its text, its foreground colour ("" the table's own) and
// whether it is set in the bold balance font.
struct ReportCell {
    ReportCell(std::string text_ = {}, std::string colour_ = {}, bool bold_ = false)
        : text(std::move(text_)), colour(std::move(colour_)), bold(bold_) {}
    std::string text;
    std::string colour;
    bool bold = false;
};
using ReportLine = std::vector<ReportCell>;

// One summary card: title and value, and the value's colour ("" keeps the
// colour the card has).
struct ReportCard {
    std::string title;
    std::string value;
    std::string colour;
};

struct ReportView {
    std::vector<std::string> headers;
    std::vector<ReportLine> rows;
    // card1 to card3; a card left empty stays hidden.
    std::array<std::optional<ReportCard>, 3> cards;
    // Columns share the table's width (every report but the profit report).
    bool stretch = true;
};

// What the money reports print amounts with.
struct MoneyFormat {
    const cash::CurrencyManager& currency;
    std::string display_currency;
};

// ---- profit, cash flow, tax ------------------------------------------------

// The counter sales dated from `start` to `end` (both included, the date
// read strictly as day.month.year; a sale without a readable date is left
// out), in their given order, with amount, cost, gross profit and margin;
// the cards: revenue, gross profit, and the net profit after
// `expense_total`.
ReportView profit_loss_view(const std::vector<db::Record>& sales, const Date& start, const Date& end,
                            double expense_total, const MoneyFormat& money, const config::SafeLangDict& lang);
// The sum of the transactions typed exactly "Expense".
double expense_total(const std::vector<db::Record>& transactions);

// Every given transaction, oldest first by (day, creation time), incomes
// in green and the rest in red, with income, expense and net cards.
ReportView cash_flow_view(std::vector<db::Record> transactions, const config::SafeLangDict& lang);

// The tax records created from `start` up to the last instant of `end_day`,
// in their given order; a record without a readable creation time is left
// out.
ReportView tax_view(const std::vector<db::Record>& records, const DateTime& start, const Date& end_day);

// ---- stock -----------------------------------------------------------------

// The depot a stock report is narrowed to: none for the show-all entry or
// an empty choice.
std::optional<std::string> chosen_depot(const std::string& chooser_text, const config::SafeLangDict& lang);

// The stock rows of one kind that lie in an accessible depot (and in the
// chosen depot, when there is one), sorted by item and depot name without
// regard to letter case, with quantity, unit price and value; the cards:
// variety, total quantity and total value.
ReportView stock_view(const std::vector<db::Record>& rows, const std::vector<std::string>& accessible_depots,
                      const std::optional<std::string>& depot, const MoneyFormat& money,
                      const config::SafeLangDict& lang);

// One row per accessible depot holding stock of the three kinds together:
// the number of rows, the quantity and the value.
ReportView depot_summary_view(const std::vector<db::Record>& rows, const std::vector<std::string>& accessible_depots,
                              const MoneyFormat& money);

// ---- customer statement ----------------------------------------------------

// The title shown as a line's type.
using EventTypeTitle = std::function<std::string(const db::Record& line)>;

// The account of one person: `lines` are the person's account lines (any
// order; only those whose name equals `person` exactly count), the rows
// those from `start` to the last second of `end_day`, newest first, each
// with the running balances of the whole account after it.
ReportView statement_view(const std::vector<db::Record>& lines, const std::string& person, const DateTime& start,
                          const Date& end_day, const EventTypeTitle& title, const config::SafeLangDict& lang);

// ---- service jobs ----------------------------------------------------------

// The jobs that started from `start` to `end` (both days included; a job
// without a readable start date is left out), newest first.
ReportView service_view(const std::vector<db::Record>& jobs, const std::vector<db::Record>& definitions,
                        const Date& start, const Date& end, const MoneyFormat& money);

// ---- export ----------------------------------------------------------------

// The file name the save dialog proposes, without extension: the report
// type, the two date texts with "." as "-", joined by "_". In the type,
// " " becomes "_", "/" and every character a file name may not hold
// (backslash, reserved and control characters) become "-".
std::string proposed_report_name(const std::string& report_type, const std::string& start_text,
                                 const std::string& end_text);

}  // namespace varnek::reports
