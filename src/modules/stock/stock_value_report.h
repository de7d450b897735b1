#pragma once
// The fixed-width text report of one stock kind's value: one line per item
// type with its quantity, average unit cost and value, and the total, for a
// monospaced text box. The report page reads its sums from the database
// (stock_value_by_type), so it reads one line per item type however many
// rows the stock holds; rows already in memory make the same text through
// stock_value_report.

#include <functional>
#include <string>
#include <vector>

#include "core/db/record.h"

namespace varnek::stock {

class StockManager;

// One item type's stock: its quantity and its cost (quantity x unit cost;
// a row without a unit cost counts 0).
struct StockValueLine {
    std::string item_type;
    double quantity = 0;
    double value = 0;
};

// The kind's live rows above 0, in every depot, summed per item type
// (names apart exactly as stored: letter case and blanks count), in
// ascending code point order.
std::vector<StockValueLine> stock_value_by_type(StockManager& stock);

// The report text over the lines in their order: a header, a rule of "-",
// one line per item type (its name cut to 25 characters), a rule of "="
// and the total line, columns joined by " | "; `to_display` converts an
// amount into the display currency. Widths are in characters. No line
// feed after the total.
std::string stock_value_report_text(const std::vector<StockValueLine>& lines, const std::string& base_currency,
                                    const std::string& display_currency,
                                    const std::function<double(double)>& to_display);

// The same report over stock rows: rows at a quantity of 0 or less are
// left out; an empty quantity or unit cost counts as 0.
std::string stock_value_report(const std::vector<db::Record>& rows, const std::string& base_currency,
                               const std::string& display_currency,
                               const std::function<double(double)>& to_display);

}  // namespace varnek::stock
