/*
 * Reads, creates and deletes rows of the profiles table through the one database adapter the
 * constructor is given, which it holds by reference, so the adapter must outlive the service. The
 * two listing methods are single queries that differ only in the is_active test. Creating and
 * deleting each do their writes on one cursor inside transaction_scope and then answer with a
 * small map of the identifiers used.
 */
#include "core/profile_sync_service.h"

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_adapters/profile_deletion.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::sync {

ProfileSyncService::ProfileSyncService(db::BaseDBAdapter& db) : db_(db) {}

std::vector<ProfileEntry> ProfileSyncService::list_live_profiles() {
    std::vector<ProfileEntry> out;
    // A null is_deleted is read as 0 and keeps the profile, but a null is_active fails the = 1
    // test and drops it.
    for (const Row& r : db_.fetch_all(
             "SELECT id, name\nFROM profiles\nWHERE is_active = 1 AND COALESCE(is_deleted, 0) = 0\nORDER BY name ASC"))
        out.push_back({r.get("id").to_text(), r.get("name").to_text()});
    return out;
}

std::vector<ProfileEntry> ProfileSyncService::list_undeleted_profiles() {
    std::vector<ProfileEntry> out;
    for (const Row& r : db_.fetch_all("SELECT id, name FROM profiles WHERE COALESCE(is_deleted, 0) = 0 ORDER BY name ASC"))
        out.push_back({r.get("id").to_text(), r.get("name").to_text()});
    return out;
}

Map ProfileSyncService::create_local_profile(const std::string& profile_name) {
    const std::string name = text::strip(profile_name);
    if (name.empty()) throw InvalidValueError("Profile name is required.");
    // Rows flagged as deleted are skipped here, so the name of a deleted profile can be used
    // again. The comparison uses the stripped name, which is also the one stored.
    if (db_.fetch_one("SELECT id FROM profiles WHERE name = %s AND COALESCE(is_deleted, 0) = 0 LIMIT 1", {name}))
        throw InvalidValueError("Profile already exists.");

    // Made before the transaction because the settings rows, the user row and the returned map all
    // need the same id.
    const std::string id = db::new_uuid4();
    db_.transaction_scope([&](db::Cursor& cur) {
        cur.execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, 1, 0)", {id, name});
        const char* settings[][3] = {{"language", "TR", "str"}, {"password_enabled", "0", "bool"},
                                     {"password_hash", "", "str"}};
        // The upsert lets a setting row that already exists under the same unique key take the
        // default value and type instead of failing the whole creation.
        for (const auto& s : settings)
            cur.execute(
                "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) "
                "VALUES (%s, %s, %s, %s) "
                "ON DUPLICATE KEY UPDATE setting_value = VALUES(setting_value), setting_type = VALUES(setting_type)",
                {id, s[0], s[1], s[2]});
        // The user gets its own new id and is tied to the profile by profile_id. In the full name
        // the hex escape ends at the n, which is no hex digit; a letter from a to f there would be
        // read as part of the escape.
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
        // The device id stays null when sync_state has no row, and the deletion is still recorded.
        // The row is fetched before the cursor is used for the next statement.
        const Value device = state ? state->get("device_id") : Value();
        // Deleting a profile whose id is already recorded refreshes that row with a new
        // transaction_uuid and time, so no duplicate key error stops the deletion.
        cur.execute(
            "INSERT INTO deleted_profiles (profile_id, profile_name, transaction_uuid, device_id, deleted_at) "
            "VALUES (%s, %s, %s, %s, NOW()) "
            "ON DUPLICATE KEY UPDATE profile_name = VALUES(profile_name), transaction_uuid = "
            "VALUES(transaction_uuid), device_id = VALUES(device_id), deleted_at = VALUES(deleted_at)",
            {profile_id, profile_name, db::new_uuid4(), device});
        // Queue entries are matched by the profile_id inside their JSON payload. JSON_UNQUOTE
        // turns the extracted JSON value into plain text to compare with the id; a payload without
        // that member yields NULL and its entry stays.
        cur.execute("DELETE FROM local_sync_queue WHERE JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id')) = %s",
                    {profile_id});
        cur.execute("DELETE FROM sync_profile_state WHERE profile_id = %s", {profile_id});

        db::purge_profile_rows(cur, profile_id, "Unexpected table name during profile delete: ");
    });
    Map out;
    out.set("profile_id", profile_id);
    return out;
}

}  // namespace varnek::sync
