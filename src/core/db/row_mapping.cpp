/*
 * Converts date values between their stored and displayed forms, and decodes JSON held as text.
 * parse_date_value turns screen or ISO text into a date or date-time, and format_date makes
 * day-first text from either. Both ask is_datetime_field whether a field keeps its time of day.
 * Text that cannot be read is passed through instead of raising an error, so callers must expect
 * strings among the results.
 */
#include "core/db/row_mapping.h"

#include <algorithm>

#include "core/datetime.h"
#include "core/json.h"
#include "core/text.h"

namespace varnek::db {
namespace {

const char* const kDisplayForms[] = {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y"};

// A hint, not a check: text that passes may still fail to parse, and callers then try it as a
// plain date.
bool looks_like_iso_datetime(std::string_view s) {
    return s.find('T') != std::string_view::npos || s.find(':') != std::string_view::npos;
}

std::optional<DateTime> read_iso_datetime(const std::string& s) {
    std::string no_z = s;
    // Dropping the "Z" leaves the clock time as written; nothing is shifted to local time.
    no_z.erase(std::remove(no_z.begin(), no_z.end(), 'Z'), no_z.end());
    return parse_iso_datetime(no_z);
}

Value as_column_value(std::string_view field_name, const DateTime& dt) {
    if (is_datetime_field(field_name)) return dt;
    // Fields outside the date-time group lose their time here: 14:30 survives in buy_date but not
    // in due_date.
    return dt.date;
}

std::string display(std::string_view field_name, const DateTime& dt) {
    return dt.format(is_datetime_field(field_name) ? "%d.%m.%Y %H:%M" : "%d.%m.%Y");
}

// Zero and false count as empty, so a date column holding 0 is shown as "" and not as "0".
bool without_content(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return true;
        case Value::Type::Bool: return !v.as_bool();
        case Value::Type::Int:
        case Value::Type::Double:
        case Value::Type::Decimal: return v.as_double() == 0.0;
        case Value::Type::String: return v.as_string().empty();
        default: return false;
    }
}

}  // namespace

const std::vector<std::string>& date_fields_in() {
    static const std::vector<std::string> fields{"transaction_date", "sale_date",    "buy_date",     "sell_date",
                                                 "due_date",         "payment_date", "receipt_date", "start_date",
                                                 "delivery_date",    "event_date",   "date"};
    return fields;
}

// Four of the eleven names in date_fields_in keep a time; any other name is treated as date only.
bool is_datetime_field(std::string_view field_name) {
    return field_name == "date" || field_name == "buy_date" || field_name == "event_date" ||
           field_name == "sell_date";
}

Value parse_date_value(std::string_view field_name, const Value& value) {
    switch (value.type()) {
        case Value::Type::Null: return Value();
        case Value::Type::DateTime: return as_column_value(field_name, value.as_datetime());
        case Value::Type::Date:
            return is_datetime_field(field_name) ? Value(DateTime::at_midnight(value.as_date())) : value;
        case Value::Type::String: break;
        default: return value;
    }
    const std::string s = text::strip(value.as_string());
    if (s.empty()) return Value();
    for (const char* form : kDisplayForms)
        if (auto dt = parse_with_format(s, form)) return as_column_value(field_name, *dt);
    if (looks_like_iso_datetime(s))
        if (auto dt = read_iso_datetime(s)) return as_column_value(field_name, *dt);
    // Only the first ten characters are tried, enough for YYYY-MM-DD, so an unreadable time after
    // them does not lose the day.
    if (auto d = parse_iso_date(std::string_view(s).substr(0, 10)))
        return is_datetime_field(field_name) ? Value(DateTime::at_midnight(*d)) : Value(*d);
    // The original value goes back, with its surrounding spaces, not the stripped copy.
    return value;
}

std::string format_date(std::string_view field_name, const Value& value) {
    if (without_content(value)) return "";
    if (value.is_datetime()) return display(field_name, value.as_datetime());
    // A plain date shows no time even in a date-time field, whereas a midnight date-time there
    // shows 00:00.
    if (value.is_date()) return value.as_date().format("%d.%m.%Y");
    if (!value.is_string()) return value.to_text();

    const std::string s = text::strip(value.as_string());
    if (s.empty()) return "";
    // Three or more dot-separated parts are taken as already in display form and not validated:
    // "1.2.3" comes back as it is. An ISO time with a fraction has one dot, thus two parts, and
    // goes on to be parsed.
    if (s.find('.') != std::string::npos && text::split(s, '.').size() >= 3) return s;
    if (looks_like_iso_datetime(s))
        if (auto dt = read_iso_datetime(s)) return display(field_name, *dt);
    if (auto d = parse_iso_date(std::string_view(s).substr(0, 10))) return d->format("%d.%m.%Y");
    return s;
}

Value decode_json_or_keep(const Value& stored) {
    if (!stored.is_string()) return stored;
    try {
        // Text that happens to be valid JSON changes type: "42" becomes a number, while "call 42"
        // fails to parse and stays text.
        return json::parse(stored.as_string());
    } catch (const std::exception&) {
        return stored;
    }
}

}  // namespace varnek::db
