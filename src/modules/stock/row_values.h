#pragma once
// Tolerant readers of stored column values, shared by the stock ledger's
// row mappings: nothing here throws on a damaged or missing value.

#include <optional>
#include <string>
#include <string_view>

#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"

namespace varnek::stock {

// The column's text, or `fallback` when it is null, empty or missing.
std::string row_text(const Row& row, std::string_view column, const std::string& fallback = "");
// A number (a decimal column value, an integer, a text such as "12.5"), or
// `fallback` when the value is null or does not convert.
double to_float(const Value& value, double fallback = 0.0);
// The same, with no value for null or what does not convert.
std::optional<double> to_optional_float(const Value& value);
// Whether a stored flag holds a non-zero value (null reads false).
bool is_nonzero(const Value& value);
// A stored time stamp as "YYYY-MM-DD HH:MM:SS" ("" for null).
std::string timestamp_text(const Value& value);

// One row on the caller's cursor (seeing its uncommitted writes), or on a
// connection of its own without one.
std::optional<Row> read_one(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql, const db::Params& params);

}  // namespace varnek::stock
