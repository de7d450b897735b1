#pragma once
// The users of one store profile: the admin and the staff with their hashed
// passwords, permission codes and access scopes, and the profile password
// that guards the admin role. Every write queues its change events for
// synchronisation in the same transaction.
//
// A repository is cheap and is built wherever a component needs one; every
// construction brings the profile's user rows into a consistent state (a
// default admin, the passwordless lone admin, the admins following the
// profile password) and publishes the current password settings and access
// rows once per process.
//
// Over the read-only all-branches context (mode ReadOnly, or an empty
// profile id) the repository writes nothing: construction only reads, the
// writing operations refuse with a PermissionError, and a legacy password
// is accepted without being replaced.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/value.h"

namespace varnek::db {
class BaseDBAdapter;
class Cursor;
class DataManager;
}  // namespace varnek::db

namespace varnek::auth {

// A request that breaks one of the repository's rules; the screens show
// its message as it is.
class ValidationError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

inline constexpr const char* kRoleAdmin = "admin";
inline constexpr const char* kRoleEmployee = "employee";
inline constexpr const char* kScopeDepot = "depot";
inline constexpr const char* kScopeCashAccount = "cash_account";
inline constexpr const char* kScopeCardAccount = "card_account";

struct ProfilePasswordState {
    bool enabled = false;
    std::string hash;
    bool operator==(const ProfilePasswordState&) const = default;
};

class AuthRepository {
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Runs the five start-up steps (see the file comment). Errors of the
    // default admin and of the reads that decide the passwordless state
    // leave the constructor; the later steps never raise.
    AuthRepository(db::BaseDBAdapter& db, std::string profile_id, Mode mode = Mode::ReadWrite);
    // Over a data context: read-only over the all-branches context.
    explicit AuthRepository(const db::DataManager& context);

    db::BaseDBAdapter& db() const { return db_; }
    const std::string& profile_id() const { return profile_id_; }
    bool read_only() const { return read_only_; }

    // ---- Users, the default admin and the passwordless start ----------
    // Every optional profile id below: empty means the repository's own.
    void ensure_default_admin();
    // Active users (id, username, full_name, role, password_hash): admins
    // first, then by creation time and full name.
    Rows get_active_users(const std::string& profile_id = {}, db::Cursor* cursor = nullptr);
    // The same, one user per (login name, role), trimmed and case-folded;
    // the earlier user of a pair stays.
    Rows get_unique_active_users(const std::string& profile_id = {}, db::Cursor* cursor = nullptr);
    bool has_active_non_admin_users(const std::string& profile_id = {}, db::Cursor* cursor = nullptr);
    // Empties the hash of the lone admin of a profile without a profile
    // password and without active staff. Without a cursor its write runs in
    // a guarded transaction of its own (a failure keeps the hash); with
    // one, everything runs on it and errors pass on.
    void normalize_passwordless_admin_state(const std::string& profile_id = {}, db::Cursor* cursor = nullptr);
    // {id, username, full_name, role "admin"} when the profile opens
    // without a login, else none.
    std::optional<Map> get_passwordless_bootstrap_user(const std::string& profile_id = {});
    bool can_passwordless_login(const std::string& user_id, const std::string& profile_id = {});
    std::optional<Row> get_user_by_id(const std::string& user_id);
    std::optional<Row> get_user_by_username(const std::string& username);
    // id, username, full_name, role; ordered by full name.
    Rows get_all_users(bool active_only = true);
    // One audit_logs row; a failure is logged, never raised.
    void log_audit(const std::string& user_name, const std::string& action, const std::string& target_table,
                   const std::string& target_id, const std::string& details = {});

    // ---- Passwords -----------------------------------------------------
    static std::string hash_password(std::string_view password);
    // An empty salt draws a fresh one.
    static std::string hash_password_with_salt(std::string_view password, std::string_view salt);
    static bool verify_pbkdf2_hash(std::string_view password_input, std::string_view stored_hash);
    // True when the active user of this profile may sign in with the typed
    // text; a matching legacy MD5 value is replaced by a PBKDF2 hash text.
    bool verify_credentials(const std::string& user_id, std::string_view password_input);

    // ---- Profile password ----------------------------------------------
    ProfilePasswordState get_profile_password_state(const std::string& profile_id = {},
                                                    db::Cursor* cursor = nullptr);
    bool has_admin_password(const std::string& profile_id = {}, db::Cursor* cursor = nullptr);
    // Both settings rows and every admin's hash in one transaction; a
    // failure rolls all of it back and passes on.
    void set_profile_password(std::string_view password_plain, const std::string& profile_id = {});
    // Both settings rows off and the passwordless rule in one transaction.
    void clear_profile_password(const std::string& profile_id = {});
    bool verify_profile_password(std::string_view password_input, const std::string& profile_id = {},
                                 bool auto_upgrade_md5 = true);
    // Gives every non-deleted admin of the profile the hash; returns how
    // many rows changed (one change event each). Runs on the cursor or in a
    // transaction of its own; errors pass on.
    int update_admin_users_password_hash(const std::string& password_hash, const std::string& profile_id = {},
                                         db::Cursor* cursor = nullptr);

    // ---- Staff, permissions and access scopes -------------------------
    // User data keys: username, name, password_hash (a hash text, never a
    // plain password), role, permissions, allowed_depots,
    // allowed_cash_accounts, allowed_card_accounts.
    std::vector<std::string> get_user_permissions(const std::string& user_id);
    std::vector<std::string> get_access_scopes(const std::string& user_id, const std::string& scope_type);
    // Refuses with ValidationError while the profile has no admin password;
    // the role is always "employee".
    std::string create_staff(const Map& user_data);
    std::string create_user(const Map& user_data);
    void update_user(const std::string& user_id, const Map& user_data);
    // Soft delete; nothing happens for an unknown id.
    void delete_user(const std::string& user_id);

    // Record ids of the key-value rows of a user, the same on every machine.
    static std::string permission_record_id(const std::string& user_id, const std::string& permission_code);
    static std::string scope_record_id(const std::string& user_id, const std::string& scope_type,
                                       const std::string& target_id);

private:
    const std::string& resolve(const std::string& profile_id) const;
    void refuse_if_read_only(const char* message) const;
    void upsert_app_setting(db::Cursor& cursor, const std::string& profile_id, const std::string& key,
                            const std::string& value, const std::string& setting_type);
    void sync_admin_password_with_profile_password();
    // One change event of a users row, on the writing transaction's cursor.
    void queue_user_event(db::Cursor& cursor, const std::string& profile_id, const char* action,
                          const std::string& user_id, std::optional<Row> before, std::optional<Row> after,
                          const std::string& transaction_uuid, const char* meta_source);
    void empty_admin_hash(db::Cursor& cursor, const std::string& profile_id, const std::string& user_id);
    Rows fetch_user_permission_rows(db::Cursor& cursor, const std::string& user_id);
    Rows fetch_user_scope_rows(db::Cursor& cursor, const std::string& user_id);
    void insert_permissions(db::Cursor& cursor, const std::string& user_id, const Value& codes,
                            const std::string& transaction_uuid, const char* meta_source);
    void insert_scopes(db::Cursor& cursor, const std::string& user_id, const Map& user_data,
                       const std::string& transaction_uuid, const char* meta_source);
    // Removes the user's rows of user_permissions or user_access_scopes,
    // one DELETE event each.
    void delete_access_rows(db::Cursor& cursor, const char* table, const std::string& user_id,
                            const std::string& transaction_uuid, const char* meta_source);
    void publish_current_profile_password_settings_once();
    void publish_existing_user_access_state_once();

    db::BaseDBAdapter& db_;
    std::string profile_id_;
    bool read_only_;
};

}  // namespace varnek::auth
