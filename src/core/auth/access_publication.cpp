// Once per process and key, the profile's password settings and every
// permission and access-scope row of its users are offered to change
// capture, so the cloud receives rows that were never captured as changes.

#include <mutex>
#include <set>

#include "core/auth/auth_internal.h"
#include "core/auth/auth_repository.h"
#include "core/text.h"

namespace varnek::auth {

using detail::text_of;

namespace {

// Keys of what this process has published; they only grow.
class PublishedKeys {
public:
    // The lock covers this one lookup. The publishing methods call add separately, after their
    // events are queued.
    bool contains(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return keys_.count(key) != 0;
    }
    void add(const std::string& key) {
        std::lock_guard lock(mutex_);
        keys_.insert(key);
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> keys_;
};

// One set for the whole process, built on first use and shared by all repositories, since a
// repository is constructed many times. The two sets stay apart because their keys have different
// forms.
PublishedKeys& profile_password_sync_published() {
    static PublishedKeys keys;
    return keys;
}

PublishedKeys& user_access_sync_published() {
    static PublishedKeys keys;
    return keys;
}

// Both texts travel as the "source" entry of the event's meta. They are data, so renaming the C++
// methods does not call for changing them.
constexpr const char* kPasswordSource = "AuthRepository._publish_current_profile_password_settings_once";
constexpr const char* kAccessSource = "AuthRepository._publish_existing_user_access_state_once";

}  // namespace

// The key holds the password state as well as the profile, so a changed password is published
// again in the same process while an unchanged one is skipped. Profile "p1" with the password off
// and no hash gives "p1:0:"; switched on with hash "h" it gives "p1:1:h", which is a new key.
void AuthRepository::publish_current_profile_password_settings_once() {
    try {
        const auto state = get_profile_password_state();
        const std::string key = profile_id_ + ":" + (state.enabled ? "1" : "0") + ":" + state.hash;
        auto& published = profile_password_sync_published();
        if (published.contains(key)) return;

        const Rows rows = db_.fetch_all(
            "SELECT profile_id, setting_key, setting_value, setting_type FROM app_settings "
            "WHERE profile_id = %s AND setting_key IN ('password_enabled', 'password_hash')",
            {profile_id_});
        // Returns without recording the key, so a later construction looks again once settings
        // rows exist.
        if (rows.empty()) return;
        for (const auto& row : rows) {
            const std::string setting_key = text::strip(text_of(row.get("setting_key")));
            if (setting_key.empty()) continue;
            // Without a cursor each event is committed on its own. If a later row fails, the
            // events already queued stay, and the next attempt queues them again.
            detail::queue_change(db_, nullptr,
                                 {.table_name = "app_settings",
                                  .profile_id = profile_id_,
                                  .action_type = detail::kSyncUpdate,
                                  .record_id = detail::setting_record_id(profile_id_, setting_key),
                                  .after_row = row,
                                  .transaction_uuid = detail::new_uuid(),
                                  .meta_source = kPasswordSource});
        }
        published.add(key);
    } catch (const std::exception&) {
        // Not recorded: the next construction publishes again from the start.
    }
}

// The key is the trimmed profile id alone, so later changes to access rows do not trigger a second
// run in this process. Users marked as deleted are left out by both reads.
void AuthRepository::publish_existing_user_access_state_once() {
    try {
        const std::string key = text::strip(profile_id_);
        auto& published = user_access_sync_published();
        if (key.empty() || published.contains(key)) return;

        // Permissions first, then scopes, each in a fixed order.
        const std::pair<const char*, const char*> reads[] = {
            {"user_permissions",
             "SELECT up.user_id, up.permission_code FROM user_permissions up "
             "INNER JOIN users u ON u.id = up.user_id WHERE u.profile_id = %s AND u.is_deleted = 0 "
             "ORDER BY up.user_id ASC, up.permission_code ASC"},
            {"user_access_scopes",
             "SELECT uas.user_id, uas.scope_type, uas.target_id FROM user_access_scopes uas "
             "INNER JOIN users u ON u.id = uas.user_id WHERE u.profile_id = %s AND u.is_deleted = 0 "
             "ORDER BY uas.user_id ASC, uas.scope_type ASC, uas.target_id ASC"},
        };
        for (const auto& [table, sql] : reads) {
            for (const auto& row : db_.fetch_all(sql, {profile_id_})) {
                // A row with a blank key column has no record id and is skipped; the rows after it
                // still go out.
                auto record_id = detail::access_row_record_id(table, row);
                if (!record_id) continue;
                detail::queue_change(db_, nullptr,
                                     {.table_name = table,
                                      .profile_id = profile_id_,
                                      .action_type = detail::kSyncAdd,
                                      .record_id = std::move(*record_id),
                                      .after_row = row,
                                      .transaction_uuid = detail::new_uuid(),
                                      .meta_source = kAccessSource});
            }
        }
        // Reached only when both tables went through. A failure while reading scopes therefore
        // repeats the permissions too.
        published.add(key);
    } catch (const std::exception&) {
        // Not recorded: the next construction publishes again from the start.
    }
}

}  // namespace varnek::auth
