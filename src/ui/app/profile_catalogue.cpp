/*
 * Creates and removes store profiles by running SQL through the adapter it was given. Both
 * operations do all their writes on one cursor inside transaction_scope() and hand back a small
 * Map once that scope has returned. Creation validates the name first and then inserts the profile
 * with its starting rows. Deletion writes the tombstone, clears the sync tables, then finds the
 * remaining tables from the live schema, orders them with purge_order() and empties them one by
 * one before the profile row itself goes.
 */
#include "ui/app/profile_catalogue.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::app {

namespace {

// Finds the tables by their profile_id column, so a new table with that column is purged without a
// change here. The BASE TABLE condition keeps views out of the deletes.
constexpr const char* kProfileTablesQuery =
    "SELECT DISTINCT c.TABLE_NAME AS table_name\n"
    "FROM INFORMATION_SCHEMA.COLUMNS c\n"
    "JOIN INFORMATION_SCHEMA.TABLES t\n"
    "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME\n"
    "WHERE c.TABLE_SCHEMA = DATABASE() AND c.COLUMN_NAME = 'profile_id' AND t.TABLE_TYPE = 'BASE TABLE'\n"
    "ORDER BY c.TABLE_NAME";

// Accepts ASCII letters, digits and underscore under the default C locale. The unsigned char
// parameter matters, because std::isalnum is undefined for negative char values.
bool plain_identifier(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
}

// Tables that others point at go after the tables pointing at them; users
// last, since audit and permission rows refer to them.
std::vector<std::string> purge_order(std::vector<std::string> tables) {
    static const std::vector<std::string> first = {"financial_transactions", "financial_accounts", "service_jobs",
                                                   "service_definitions"};
    // Ranks run 0 to 3 for the listed tables, 5 for the ordinary ones and 6 for users. For example
    // app_settings, financial_accounts, users, financial_transactions comes out as
    // financial_transactions (0), financial_accounts (1), app_settings (5), users (6).
    auto rank = [](const std::string& t) -> int {
        auto it = std::find(first.begin(), first.end(), t);
        if (it != first.end()) return static_cast<int>(it - first.begin());
        return t == "users" ? 2 + static_cast<int>(first.size()) : 1 + static_cast<int>(first.size());
    };
    // The stable sort keeps tables of equal rank in the order they came in, which is the query's
    // order by name.
    std::stable_sort(tables.begin(), tables.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return tables;
}

}  // namespace

ProfileSyncService::ProfileSyncService(db::BaseDBAdapter& db) : db_(db) {}

Map ProfileSyncService::create_local_profile(const std::string& profile_name) {
    const std::string name = text::strip(profile_name);
    if (name.empty()) throw InvalidValueError("Profile name is required.");
    // The is_deleted condition lets a new profile take the name of one that is only marked as
    // deleted.
    if (db_.fetch_one("SELECT id FROM profiles WHERE name = %s AND COALESCE(is_deleted, 0) = 0 LIMIT 1", {name}))
        throw InvalidValueError("Profile already exists.");

    const std::string id = db::new_uuid4();
    db_.transaction_scope([&](db::Cursor& cur) {
        cur.execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, 1, 0)", {id, name});
        const char* settings[][3] = {{"language", "TR", "str"}, {"password_enabled", "0", "bool"},
                                     {"password_hash", "", "str"}};
        // If a setting row with the same key already exists, its value and type are overwritten
        // instead of the insert failing.
        for (const auto& s : settings)
            cur.execute(
                "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) "
                "VALUES (%s, %s, %s, %s) "
                "ON DUPLICATE KEY UPDATE setting_value = VALUES(setting_value), setting_type = VALUES(setting_type)",
                {id, s[0], s[1], s[2]});
        cur.execute(
            "INSERT INTO users (id, profile_id, username, full_name, password_hash, role, is_active, is_deleted) "
            "VALUES (%s, %s, 'admin', %s, '', 'admin', 1, 0)",
            {db::new_uuid4(), id, "Y\xC3\xB6netici"});
    });
    Map out;
    out.set("id", id);
    out.set("name", name);
    return out;
}

Map ProfileSyncService::delete_local_profile(const std::string& profile_id, const std::string& profile_name) {
    db_.transaction_scope([&](db::Cursor& cur) {
        cur.execute("SELECT device_id FROM sync_state LIMIT 1");
        const auto state = cur.fetchone();
        // Without a sync_state row the tombstone is still written, with a null device_id.
        const Value device = state ? state->get("device_id") : Value();
        cur.execute(
            "INSERT INTO deleted_profiles (profile_id, profile_name, transaction_uuid, device_id, deleted_at) "
            "VALUES (%s, %s, %s, %s, NOW()) "
            "ON DUPLICATE KEY UPDATE profile_name = VALUES(profile_name), transaction_uuid = "
            "VALUES(transaction_uuid), device_id = VALUES(device_id), deleted_at = VALUES(deleted_at)",
            {profile_id, profile_name, db::new_uuid4(), device});
        // The queue is matched through the profile id inside each event's JSON payload.
        // JSON_UNQUOTE removes the quotes that JSON_EXTRACT leaves around a string.
        cur.execute("DELETE FROM local_sync_queue WHERE JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id')) = %s",
                    {profile_id});
        cur.execute("DELETE FROM sync_profile_state WHERE profile_id = %s", {profile_id});

        cur.execute(kProfileTablesQuery);
        std::vector<std::string> tables;
        for (const Row& row : cur.fetchall()) {
            const std::string t = row.get("table_name").as_string();
            // deleted_profiles has to be skipped, or the purge would remove the tombstone written
            // above. The profiles table is keyed by id and is handled separately at the end.
            if (t != "profiles" && t != "deleted_profiles") tables.push_back(t);
        }
        for (const std::string& t : purge_order(std::move(tables))) {
            // A table name cannot be bound as a %s parameter, so it is joined into the SQL text
            // and must pass this check first. A name that fails throws out of the lambda, and none
            // of the later deletes run.
            if (!plain_identifier(t)) throw InvalidValueError("Unexpected table name during profile delete: " + t);
            cur.execute("DELETE FROM `" + t + "` WHERE profile_id = %s", {profile_id});
        }
        cur.execute("DELETE FROM profiles WHERE id = %s", {profile_id});
    });
    Map out;
    out.set("profile_id", profile_id);
    return out;
}

}  // namespace varnek::app
