/*
 * Converts stored values to text, numbers and flags, and fetches single rows with or without a
 * caller's cursor. Both number readers share one conversion, to_float only adding the default.
 */
#include "modules/stock/row_values.h"

#include <cmath>

namespace varnek::stock {

std::string row_text(const Row& row, std::string_view column, const std::string& fallback) {
    const Value& v = row.get(column);
    if (v.is_null()) return fallback;
    std::string t = v.to_text();
    return t.empty() ? fallback : t;
}

std::optional<double> to_optional_float(const Value& value) {
    // A boolean is not taken as a number, so to_float gives its fallback for true, not 1.0.
    if (value.is_null() || value.is_bool() || value.is_list() || value.is_map()) return std::nullopt;
    auto n = value.to_number();
    // NaN and infinity count as not converting, which keeps them out of later sums.
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

double to_float(const Value& value, double fallback) { return to_optional_float(value).value_or(fallback); }

bool is_nonzero(const Value& value) {
    if (value.is_null()) return false;
    if (value.is_bool()) return value.as_bool();
    // A numeric text is judged by its number, so "0" reads false although it is not empty.
    if (auto n = value.to_number()) return *n != 0.0;
    return value.truthy();
}

std::string timestamp_text(const Value& value) {
    if (value.is_datetime()) return value.as_datetime().format("%Y-%m-%d %H:%M:%S");
    if (value.is_date()) return value.as_date().format("%Y-%m-%d") + " 00:00:00";
    return value.to_text();
}

std::optional<Row> read_one(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql, const db::Params& params) {
    if (!cursor) return db.fetch_one(sql, params);
    cursor->execute(sql, params);
    return cursor->fetchone();
}

}  // namespace varnek::stock
