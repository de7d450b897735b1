#pragma once
// The shop's display formats for numbers and dates.

#include <optional>
#include <string>

#include "core/value.h"

namespace varnek::config {

// "1,234" for whole numbers at the default precision, else fixed-point with
// `precision` decimals ("1,234.50"), rounding the exact value half-to-even.
// Anything that is not a finite number gives "0".
std::string format_number(const Value& num, int precision = 2);
std::string format_number(double num, int precision = 2);

// The date of an ISO 8601 text as "%d.%m.%Y"; anything else comes back as given.
Value format_date_for_display(const Value& iso_date);
std::string format_date_for_display(const std::string& iso_date);

// Reads "%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y", then ISO 8601
// (with every "Z" removed). Dates become midnight; none for anything else.
std::optional<DateTime> parse_date_from_display(const Value& date);

}  // namespace varnek::config
