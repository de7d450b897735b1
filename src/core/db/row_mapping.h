#pragma once
// The conversions of single date values between records and rows. Records
// hold dates as display texts ("%d.%m.%Y", and "%d.%m.%Y %H:%M" for the
// date-time fields); rows hold dates and date-times.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace varnek::db {

// The date fields parsed on the way into a row, in order.
const std::vector<std::string>& date_fields_in();
// date, buy_date, event_date and sell_date keep their time of day.
bool is_datetime_field(std::string_view field_name);

// A display or ISO text (or a date, date-time) → the date or date-time the
// column takes; blank text → null; a text that matches no form is returned
// as given.
Value parse_date_value(std::string_view field_name, const Value& value);
// A row value → its display text; null, "" and 0 → "".
std::string format_date(std::string_view field_name, const Value& value);

// A stored JSON text decoded, or the stored value itself when it is not
// text or does not decode.
Value decode_json_or_keep(const Value& stored);

}  // namespace varnek::db
