#pragma once
// Number texts of the payment and batch dialogs: always "." as the decimal
// mark and "," between groups of thousands, whatever the interface
// language (the shop's general format_number drops the decimals of whole
// amounts, which these tables do not).

#include <string>

namespace varnek::ui::payment {

// Fixed-point with `decimals` digits, no grouping: 1500 → "1500.00".
std::string fixed_text(double value, int decimals);
// Fixed-point with grouping: 1234.5 → "1,234.50".
std::string grouped_text(double value, int decimals);

}  // namespace varnek::ui::payment
