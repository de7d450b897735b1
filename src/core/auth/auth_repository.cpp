// Construction, the default admin, the active users and the passwordless
// start, the lookups and the audit log.

#include "core/auth/auth_repository.h"

#include <algorithm>

#include "core/auth/auth_internal.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/text.h"

namespace varnek::auth {

using detail::ChangeEvent;
using detail::text_of;

namespace {

constexpr const char* kDefaultAdminUsername = "admin";
// Also the last fallback for the display name in get_passwordless_bootstrap_user.
constexpr const char* kDefaultAdminFullName = "Yönetici";

// The hash is selected because the passwordless rules inspect it. The order matters as well: it
// decides which of two duplicates get_unique_active_users keeps.
constexpr std::string_view kActiveUsersSql =
    "SELECT id, username, full_name, role, password_hash FROM users "
    "WHERE profile_id = %s AND is_active = 1 AND is_deleted = 0 "
    "ORDER BY CASE WHEN role = 'admin' THEN 0 ELSE 1 END, created_at ASC, full_name ASC";

// Has no filter on is_active or is_deleted, so a change event can carry the row whatever its
// state.
constexpr std::string_view kUserRowSql = "SELECT * FROM users WHERE id = %s AND profile_id = %s LIMIT 1";

// An exact comparison: a role stored as "Admin" does not count here, even where the database
// compares text without regard to case.
bool is_exact_admin(const Row& user) { return text_of(user.get("role")) == kRoleAdmin; }
// A NULL hash and one of blanks only both count as empty.
bool has_empty_hash(const Row& user) { return text::strip(text_of(user.get("password_hash"))).empty(); }

}  // namespace

// The read-only test reads the member profile_id_, because the parameter has already been moved
// from; this relies on profile_id_ being declared before read_only_. The steps run in order: the
// admin must exist before its passwordless state can be settled, and publishing comes last so that
// it offers what the earlier steps left.
AuthRepository::AuthRepository(db::BaseDBAdapter& db, std::string profile_id, Mode mode)
    : db_(db), profile_id_(std::move(profile_id)), read_only_(mode == Mode::ReadOnly || profile_id_.empty()) {
    if (read_only_) return;  // the start-up steps only exist to write
    ensure_default_admin();
    normalize_passwordless_admin_state();
    sync_admin_password_with_profile_password();
    publish_current_profile_password_settings_once();
    publish_existing_user_access_state_once();
}

AuthRepository::AuthRepository(const db::DataManager& context)
    : AuthRepository(context.db(), context.profile_id(), context.is_aggregate() ? Mode::ReadOnly : Mode::ReadWrite) {}

void AuthRepository::queue_user_event(db::Cursor& cursor, const std::string& profile_id, const char* action,
                                      const std::string& user_id, std::optional<Row> before,
                                      std::optional<Row> after, const std::string& transaction_uuid,
                                      const char* meta_source) {
    detail::queue_change(db_, &cursor,
                         {.table_name = "users",
                          .profile_id = profile_id,
                          .action_type = action,
                          .record_id = user_id,
                          .before_row = std::move(before),
                          .after_row = std::move(after),
                          .transaction_uuid = transaction_uuid,
                          .meta_source = meta_source});
}

// Returns a reference to the argument or to the member, without a copy. A caller that keeps it
// must keep its own argument alive as long.
const std::string& AuthRepository::resolve(const std::string& profile_id) const {
    return profile_id.empty() ? profile_id_ : profile_id;
}

void AuthRepository::refuse_if_read_only(const char* message) const {
    if (read_only_) throw PermissionError(message);
}

// An inactive admin is enough to stop the insert, since the lookup tests is_deleted but not
// is_active. The new admin gets an empty hash, which is what the passwordless start requires.
void AuthRepository::ensure_default_admin() {
    refuse_if_read_only(detail::kReadOnlyAddMessage);
    const auto existing = db_.fetch_one(
        "SELECT id FROM users WHERE profile_id = %s AND role = 'admin' AND is_deleted = 0 "
        "ORDER BY created_at ASC LIMIT 1",
        {profile_id_});
    if (existing) return;

    const std::string user_id = detail::new_uuid();
    db_.transaction_scope([&](db::Cursor& cursor) {
        cursor.execute(
            "INSERT INTO users (id, profile_id, username, full_name, password_hash, role) "
            "VALUES (%s, %s, %s, %s, %s, 'admin')",
            {user_id, profile_id_, kDefaultAdminUsername, kDefaultAdminFullName, ""});
        // Read back inside the transaction so that the event also carries the columns the INSERT
        // leaves to the database.
        cursor.execute(kUserRowSql, {user_id, profile_id_});
        auto after = cursor.fetchone();
        queue_user_event(cursor, profile_id_, detail::kSyncAdd, user_id, std::nullopt, std::move(after),
                         detail::new_uuid(), "AuthRepository.ensure_default_admin");
    });
}

Rows AuthRepository::get_active_users(const std::string& profile_id, db::Cursor* cursor) {
    return detail::query_rows(db_, cursor, kActiveUsersSql, {resolve(profile_id)});
}

Rows AuthRepository::get_unique_active_users(const std::string& profile_id, db::Cursor* cursor) {
    Rows unique;
    std::vector<std::pair<std::string, std::string>> seen;
    for (auto& user : get_active_users(profile_id, cursor)) {
        // "Admin " and "admin" with the same role fold to one key, so such a pair still counts as
        // a lone admin. "ali" as admin and "ali" as employee stay two users.
        auto key = std::make_pair(detail::fold(text_of(user.get("username"))), detail::fold(text_of(user.get("role"))));
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(std::move(key));
        unique.push_back(std::move(user));
    }
    return unique;
}

bool AuthRepository::has_active_non_admin_users(const std::string& profile_id, db::Cursor* cursor) {
    return detail::query_row(db_, cursor,
                             "SELECT id FROM users WHERE profile_id = %s AND role <> 'admin' "
                             "AND is_active = 1 AND is_deleted = 0 LIMIT 1",
                             {resolve(profile_id)})
        .has_value();
}

void AuthRepository::normalize_passwordless_admin_state(const std::string& profile_id, db::Cursor* cursor) {
    const std::string& pid = resolve(profile_id);
    // Returns quietly where ensure_default_admin would throw.
    if (read_only_) return;
    if (has_admin_password(pid, cursor) || has_active_non_admin_users(pid, cursor)) return;
    const Rows users = get_unique_active_users(pid, cursor);
    // An already empty hash ends the work here, so repeated constructions cause no further updates
    // or events.
    if (users.size() != 1 || !is_exact_admin(users.front()) || has_empty_hash(users.front())) return;

    const std::string user_id = text_of(users.front().get("id"));
    if (cursor) {
        empty_admin_hash(*cursor, pid, user_id);
        return;
    }
    try {
        db_.transaction_scope([&](db::Cursor& own) { empty_admin_hash(own, pid, user_id); });
    } catch (const std::exception&) {
        // The hash stays until the next construction tries again; the
        // profile then still asks for a login, which is the safe side.
    }
}

// The row is read before and after the update on the same cursor, so the second read sees the
// uncommitted change and the event holds both states.
void AuthRepository::empty_admin_hash(db::Cursor& cursor, const std::string& profile_id, const std::string& user_id) {
    cursor.execute(kUserRowSql, {user_id, profile_id});
    auto before = cursor.fetchone();
    cursor.execute("UPDATE users SET password_hash = %s WHERE id = %s AND profile_id = %s", {"", user_id, profile_id});
    cursor.execute(kUserRowSql, {user_id, profile_id});
    auto after = cursor.fetchone();
    queue_user_event(cursor, profile_id, detail::kSyncUpdate, user_id, std::move(before), std::move(after),
                     detail::new_uuid(), "AuthRepository._normalize_passwordless_admin_state");
}

// Applies the same conditions as normalize_passwordless_admin_state, except that the hash must
// already be empty. This method only reads; it does not empty a leftover hash itself.
std::optional<Map> AuthRepository::get_passwordless_bootstrap_user(const std::string& profile_id) {
    const std::string& pid = resolve(profile_id);
    if (has_admin_password(pid) || has_active_non_admin_users(pid)) return std::nullopt;
    const Rows users = get_unique_active_users(pid);
    if (users.size() != 1 || !is_exact_admin(users.front()) || !has_empty_hash(users.front())) return std::nullopt;

    const Row& user = users.front();
    // An admin without a full name is shown by username, and without either as "Yönetici".
    std::string full_name = text_of(user.get("full_name"));
    if (full_name.empty()) full_name = text_of(user.get("username"));
    if (full_name.empty()) full_name = kDefaultAdminFullName;
    return Map{{"id", user.get("id")},
               {"username", user.get("username")},
               {"full_name", full_name},
               {"role", kRoleAdmin}};
}

// The passwordless rule for one given user; verify_credentials relies on it when the typed
// password is empty. The cheap checks on the user's own row come before the queries over the
// profile.
bool AuthRepository::can_passwordless_login(const std::string& user_id, const std::string& profile_id) {
    const std::string& pid = resolve(profile_id);
    const auto user = db_.fetch_one(
        "SELECT id, role, password_hash FROM users WHERE id = %s AND profile_id = %s "
        "AND is_active = 1 AND is_deleted = 0 LIMIT 1",
        {user_id, pid});
    if (!user || !is_exact_admin(*user)) return false;
    if (has_admin_password(pid) || has_active_non_admin_users(pid)) return false;
    if (!has_empty_hash(*user)) return false;
    // The count is enough, because this user passed the same active and not-deleted filter and is
    // in the list itself. A second distinct user would make it two.
    return get_unique_active_users(pid).size() == 1;
}

// Inactive users are found as well; only deleted ones are left out. The same holds for the lookup
// by username.
std::optional<Row> AuthRepository::get_user_by_id(const std::string& user_id) {
    return db_.fetch_one("SELECT * FROM users WHERE id = %s AND profile_id = %s AND is_deleted = 0",
                         {user_id, profile_id_});
}

std::optional<Row> AuthRepository::get_user_by_username(const std::string& username) {
    return db_.fetch_one("SELECT * FROM users WHERE username = %s AND profile_id = %s AND is_deleted = 0",
                         {username, profile_id_});
}

Rows AuthRepository::get_all_users(bool active_only) {
    // The hash is left out of this list, unlike in get_active_users.
    std::string sql = "SELECT id, username, full_name, role FROM users WHERE profile_id = %s AND is_deleted = 0";
    if (active_only) sql += " AND is_active = 1";
    sql += " ORDER BY full_name ASC";
    return db_.fetch_all(sql, {profile_id_});
}

void AuthRepository::log_audit(const std::string& user_name, const std::string& action,
                               const std::string& target_table, const std::string& target_id,
                               const std::string& details) {
    try {
        // Thrown inside the try block on purpose of the no-raise rule: in a read-only repository
        // the refusal ends as an error line in the log and the caller carries on.
        refuse_if_read_only(detail::kReadOnlyAddMessage);
        db_.execute_non_query(
            "INSERT INTO audit_logs (id, profile_id, user_name, action, target_table, target_id, details) "
            "VALUES (%s, %s, %s, %s, %s, %s, %s)",
            {detail::new_uuid(), profile_id_, user_name, action, target_table, target_id, details});
    } catch (const std::exception& e) {
        detail::auth_logger().error(std::string("Audit log yazilamadi: ") + e.what());
    }
}

}  // namespace varnek::auth
