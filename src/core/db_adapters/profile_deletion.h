#pragma once
// Purging one store profile's rows from the live schema: every base table
// with a profile_id column (other than profiles and deleted_profiles) is
// emptied of the profile's rows, in an order that keeps the foreign keys
// satisfied (financial_transactions, financial_accounts, service_jobs,
// service_definitions first, then the others by name, users last), then
// the profile row goes. The adapter's profile deletion and the profile
// catalogue's local deletion share it.

#include <cstdint>
#include <string>

namespace varnek::db {

class Cursor;

// Runs on the caller's cursor, so the purge commits or rolls back with the
// caller's transaction. A table name that is not letters, digits and
// underscores (with at least one letter or digit) raises InvalidValueError
// with `bad_name_message` followed by the name, before anything of that
// table is deleted. Returns the rows the deletion of the profile row
// removed (1, or 0 when there was none).
std::int64_t purge_profile_rows(Cursor& cursor, const std::string& profile_id, const std::string& bad_name_message);

}  // namespace varnek::db
