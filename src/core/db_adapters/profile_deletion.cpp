/*
 * Deletes a profile's rows table by table, finding the tables in the live schema instead of a
 * fixed list. purge_profile_rows() reads the names, has deletion_order() arrange them, checks each
 * one just before using it, and removes the profile row last. BaseDBAdapter::delete_profile()
 * wraps this in a transaction, because an error part way through comes after earlier tables have
 * already been emptied.
 */
#include "core/db_adapters/profile_deletion.h"

#include <algorithm>
#include <cctype>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

namespace {

// Views can expose a profile_id column too, so the join keeps base tables only.
constexpr const char* kProfileTablesQuery =
    "SELECT DISTINCT c.TABLE_NAME\n"
    "FROM INFORMATION_SCHEMA.COLUMNS c\n"
    "JOIN INFORMATION_SCHEMA.TABLES t\n"
    "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME\n"
    "WHERE c.TABLE_SCHEMA = DATABASE()\n"
    "AND c.COLUMN_NAME = 'profile_id'\n"
    "AND t.TABLE_TYPE = 'BASE TABLE'";

// Tables that others reference go after the tables referencing them.
const std::vector<std::string> kPriorityTables = {"financial_transactions", "financial_accounts", "service_jobs",
                                                  "service_definitions"};

// A table name cannot be bound as a parameter and is joined into the SQL, hence this check.
// "service_jobs" passes; "a-b", "___" and an empty name do not.
bool valid_table_name(const std::string& name) {
    bool any = false;
    for (char c : name) {
        if (c == '_') continue;
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
        any = true;
    }
    return any;
}

// Given users, b, service_jobs and a, the result is service_jobs, a, b, users. Priority tables
// missing from the schema are skipped.
std::vector<std::string> deletion_order(std::vector<std::string> working) {
    std::vector<std::string> order;
    auto take = [&](const std::string& name) {
        auto it = std::find(working.begin(), working.end(), name);
        if (it == working.end()) return false;
        // Removing each name taken leaves only the unranked tables for the sort below.
        working.erase(it);
        return true;
    };
    for (const auto& name : kPriorityTables)
        if (take(name)) order.push_back(name);
    const bool had_users = take("users");
    std::sort(working.begin(), working.end());
    order.insert(order.end(), working.begin(), working.end());
    if (had_users) order.emplace_back("users");
    return order;
}

}  // namespace

std::int64_t purge_profile_rows(Cursor& cur, const std::string& profile_id, const std::string& bad_name_message) {
    // The rows are all fetched before the same cursor is used for the deletions.
    cur.execute(kProfileTablesQuery);
    std::vector<std::string> working;
    for (const Row& row : cur.fetchall()) {
        const Value& name = row.get("TABLE_NAME");
        if (!name.is_string()) continue;
        const std::string& n = name.as_string();
        if (n.empty() || n == "profiles" || n == "deleted_profiles") continue;
        if (std::find(working.begin(), working.end(), n) == working.end()) working.push_back(n);
    }
    for (const std::string& table : deletion_order(std::move(working))) {
        if (!valid_table_name(table)) throw InvalidValueError(bad_name_message + table);
        cur.execute("DELETE FROM `" + table + "` WHERE profile_id = %s", {Value(profile_id)});
    }
    cur.execute("DELETE FROM `profiles` WHERE id = %s", {Value(profile_id)});
    // The count belongs to the last statement, the profile row's own deletion; a negative count is
    // reported as 0.
    return std::max<std::int64_t>(cur.rowcount(), 0);
}

std::int64_t BaseDBAdapter::delete_profile(const std::string& profile_id) {
    if (profile_id.empty()) throw InvalidValueError("profile_id gerekli");
    return transaction(
        [&](Cursor& cur) -> std::int64_t { return purge_profile_rows(cur, profile_id, "Beklenmeyen tablo adi: "); });
}

}  // namespace varnek::db
