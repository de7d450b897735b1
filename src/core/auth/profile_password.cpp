// The profile password (the admin password of a store profile) in its two
// app_settings rows, and the admin users that carry the same hash.

#include "core/auth/auth_repository.h"
#include "core/auth/auth_internal.h"
#include "core/auth/password_hash.h"
#include "core/auth/setting_normalizers.h"

namespace varnek::auth {

using detail::text_of;

namespace {

constexpr const char* kEnabledKey = "password_enabled";
constexpr const char* kHashKey = "password_hash";

constexpr std::string_view kSettingRowSql =
    "SELECT profile_id, setting_key, setting_value, setting_type FROM app_settings "
    "WHERE profile_id = %s AND setting_key = %s LIMIT 1";
constexpr std::string_view kAdminRowsSql =
    "SELECT * FROM users WHERE profile_id = %s AND role = 'admin' AND is_deleted = 0";

std::optional<Row> fetch_optional(db::Cursor& cursor) { return cursor.fetchone(); }

}  // namespace

// Reads both settings in one query, in whatever order the rows come. A missing row leaves its
// default, null for the switch and "" for the hash, which normalize to off and no hash.
ProfilePasswordState AuthRepository::get_profile_password_state(const std::string& profile_id, db::Cursor* cursor) {
    const Rows rows = detail::query_rows(
        db_, cursor,
        "SELECT setting_key, setting_value FROM app_settings "
        "WHERE profile_id = %s AND setting_key IN ('password_enabled', 'password_hash')",
        {resolve(profile_id)});
    Value raw_enabled;
    Value raw_hash = "";
    for (const auto& row : rows) {
        const std::string key = text_of(row.get("setting_key"));
        if (key == kEnabledKey) raw_enabled = row.get("setting_value");
        if (key == kHashKey) raw_hash = row.get("setting_value");
    }
    return {normalize_bool_setting(raw_enabled), normalize_string_setting(raw_hash)};
}

// Switch and hash must both be there: a pair of "1" and "" counts as no password.
bool AuthRepository::has_admin_password(const std::string& profile_id, db::Cursor* cursor) {
    const auto state = get_profile_password_state(profile_id, cursor);
    return state.enabled && !state.hash.empty();
}

// Writes one setting and queues its change event on the same cursor. The row is read before and
// after the write, so the event carries both states, and whether the first read found a row
// decides between add and update.
void AuthRepository::upsert_app_setting(db::Cursor& cursor, const std::string& profile_id, const std::string& key,
                                        const std::string& value, const std::string& setting_type) {
    cursor.execute(kSettingRowSql, {profile_id, key});
    auto before = fetch_optional(cursor);
    cursor.execute(
        "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) VALUES (%s, %s, %s, %s) "
        "ON DUPLICATE KEY UPDATE setting_value = VALUES(setting_value), setting_type = VALUES(setting_type)",
        {profile_id, key, value, setting_type});
    // Read back rather than built from the arguments, so the event shows the row as the database
    // holds it.
    cursor.execute(kSettingRowSql, {profile_id, key});
    auto after = fetch_optional(cursor);
    const bool existed = before.has_value();
    detail::queue_change(db_, &cursor,
                         {.table_name = "app_settings",
                          .profile_id = profile_id,
                          .action_type = existed ? detail::kSyncUpdate : detail::kSyncAdd,
                          .record_id = detail::setting_record_id(profile_id, key),
                          .before_row = std::move(before),
                          .after_row = std::move(after),
                          .transaction_uuid = detail::new_uuid(),
                          .meta_source = "AuthRepository._upsert_app_setting",
                          .meta_extra = Map{{"setting_key", key}}});
}

// Gives the profile's live admins one hash and returns how many change events were queued, not how
// many rows the UPDATE matched. Snapshots from both sides of the write are paired by id; a row
// that reads the same in both is skipped. Each changed admin gets an event with its own
// transaction id.
int AuthRepository::update_admin_users_password_hash(const std::string& password_hash,
                                                     const std::string& profile_id, db::Cursor* cursor) {
    refuse_if_read_only(detail::kReadOnlyUpdateMessage);
    const std::string& pid = resolve(profile_id);
    return detail::on_cursor(db_, cursor, [&](db::Cursor& c) {
        c.execute(kAdminRowsSql, {pid});
        std::vector<std::pair<std::string, Row>> before;
        for (auto& row : c.fetchall()) {
            // The id is taken out before the row is moved into the list.
            std::string id = text_of(row.get("id"));
            if (!id.empty()) before.emplace_back(std::move(id), std::move(row));
        }
        c.execute("UPDATE users SET password_hash = %s WHERE profile_id = %s AND role = 'admin' AND is_deleted = 0",
                  {password_hash, pid});
        if (before.empty()) return 0;

        c.execute(kAdminRowsSql, {pid});
        int changed = 0;
        for (auto& row : c.fetchall()) {
            const std::string id = text_of(row.get("id"));
            if (id.empty()) continue;
            std::optional<Row> old;
            for (const auto& [bid, brow] : before) {
                if (bid == id) old = brow;
            }
            if (old && *old == row) continue;
            queue_user_event(c, pid, detail::kSyncUpdate, id, std::move(old), std::move(row),
                             detail::new_uuid(), "AuthRepository._update_admin_users_password_hash");
            ++changed;
        }
        return changed;
    });
}

void AuthRepository::set_profile_password(std::string_view password_plain, const std::string& profile_id) {
    refuse_if_read_only(detail::kReadOnlyUpdateMessage);
    const std::string pid = resolve(profile_id);
    // Hashed once, ahead of the transaction: the slow derivation doesn't hold it open, and
    // settings and admins get the identical text. Hashing per row would draw a new salt each time,
    // and sync_admin_password_with_profile_password, which compares texts, would see a mismatch.
    const std::string new_hash = auth::hash_password(password_plain);
    // One transaction: the switch, the hash and the admins change together,
    // so a failure never leaves the profile locked with a hash that no
    // admin carries, or switched on beside the old hash.
    db_.transaction_scope([&](db::Cursor& cursor) {
        upsert_app_setting(cursor, pid, kEnabledKey, "1", "bool");
        upsert_app_setting(cursor, pid, kHashKey, new_hash, "str");
        update_admin_users_password_hash(new_hash, pid, &cursor);
    });
}

void AuthRepository::clear_profile_password(const std::string& profile_id) {
    refuse_if_read_only(detail::kReadOnlyUpdateMessage);
    const std::string pid = resolve(profile_id);
    db_.transaction_scope([&](db::Cursor& cursor) {
        upsert_app_setting(cursor, pid, kEnabledKey, "0", "bool");
        // The hash is blanked along with the switch, so turning the switch back on alone makes
        // verify_profile_password refuse every input instead of reviving the old password.
        upsert_app_setting(cursor, pid, kHashKey, "", "str");
        normalize_passwordless_admin_state(pid, &cursor);
    });
}

// Copies the profile hash to the admins when at least one of them differs. With no enabled
// password, no hash or no admins it writes nothing, and errors derived from std::exception end
// here.
void AuthRepository::sync_admin_password_with_profile_password() {
    try {
        const auto state = get_profile_password_state();
        if (!state.enabled || state.hash.empty()) return;
        const Rows admins = db_.fetch_all(
            "SELECT id, password_hash FROM users WHERE profile_id = %s AND role = 'admin' AND is_deleted = 0",
            {profile_id_});
        if (admins.empty()) return;
        const bool aligned = std::all_of(admins.begin(), admins.end(), [&](const Row& admin) {
            // state.hash is already normalized, while the admin value is compared as stored, so
            // quotes or blanks around the latter count as a difference.
            return text_of(admin.get("password_hash")) == state.hash;
        });
        if (aligned) return;
        update_admin_users_password_hash(state.hash, profile_id_);
    } catch (const std::exception&) {
        // The next construction aligns them again; a repository must still
        // come up when this cannot be written now.
    }
}

bool AuthRepository::verify_profile_password(std::string_view password_input, const std::string& profile_id,
                                             bool auto_upgrade_md5) {
    const std::string pid = resolve(profile_id);
    const auto state = get_profile_password_state(pid);
    // Switch off lets every input through, while switch on without a hash refuses every input.
    if (!state.enabled) return true;
    const std::string stored = normalize_string_setting(state.hash);
    if (stored.empty()) return false;
    // Tested before PBKDF2 because a text without "$" would simply fail there.
    if (is_legacy_md5_hash(stored)) {
        if (!verify_legacy_md5(password_input, stored)) return false;
        // Only now is the plain text known to match, and it is needed because the PBKDF2 hash
        // can't be computed from the MD5. set_profile_password rewrites the admins as well; the
        // read_only_ test keeps a correct password from ending in its refusal.
        if (auto_upgrade_md5 && !read_only_) set_profile_password(password_input, pid);
        return true;
    }
    return auth::verify_pbkdf2_hash(password_input, stored);
}

}  // namespace varnek::auth
