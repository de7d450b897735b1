#pragma once
// The fixed-width text report of one stock kind's value: one line per item
// type with its quantity, average unit cost and value, and the total, for a
// monospaced text box.

#include <functional>
#include <string>
#include <vector>

#include "core/db/record.h"

namespace varnek::stock {

// `to_display` converts an amount into the display currency. Rows at a
// quantity of 0 or less are left out; an empty quantity or unit cost
// counts as 0. Widths are in characters.
std::string stock_value_report(const std::vector<db::Record>& rows, const std::string& base_currency,
                               const std::string& display_currency,
                               const std::function<double(double)>& to_display);

}  // namespace varnek::stock
