// Staff accounts with their permission codes and access scopes. Each write
// is one transaction holding the rows and their change events, all events
// of one call sharing one transaction id.

#include <algorithm>
#include <array>

#include "core/auth/auth_internal.h"
#include "core/auth/auth_repository.h"
#include "core/text.h"

namespace varnek::auth {

using detail::text_of;

namespace {

// Pairs the scope_type stored in user_access_scopes with the user_data key that lists its targets.
// insert_scopes walks the table below, so a new kind needs an entry there to be written.
struct ScopeKind {
    const char* scope_type;
    const char* user_data_key;
};
// The order in which the scopes are written and their events queued.
constexpr std::array<ScopeKind, 3> kScopeKinds = {{
    {kScopeDepot, "allowed_depots"},
    {kScopeCashAccount, "allowed_cash_accounts"},
    {kScopeCardAccount, "allowed_card_accounts"},
}};

// Entries as text, trimmed, the empty ones dropped, then the repeats: two
// entries that differ only in surrounding blanks are one code or target.
std::vector<std::string> normalized_list(const Value& items) {
    std::vector<std::string> out;
    if (!items.is_list()) return out;
    for (const auto& item : items.as_list()) {
        std::string entry = text::strip(text_of(item));
        // The first occurrence keeps its place: " A ", "A", "", "B" gives A, B.
        if (entry.empty() || std::find(out.begin(), out.end(), entry) != out.end()) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

// Only the key's presence is checked; a null or blank value passes. The reference points into
// user_data and is valid only as long as that map's entry is.
const Value& required(const Map& user_data, const char* key) {
    const auto it = user_data.find(key);
    if (it == user_data.end()) throw InvalidValueError(std::string("Missing user field: ") + key);
    return it->second;
}

// A role other than the two known ones, or one that isn't a string, becomes employee instead of
// raising an error.
std::string stored_role(const Map& user_data) {
    const Value& role = user_data.get("role");
    if (role.is_string() && (role.as_string() == kRoleAdmin || role.as_string() == kRoleEmployee)) {
        return role.as_string();
    }
    return kRoleEmployee;
}

// Has the same columns as fetch_user_permission_rows selects, so add and delete events describe a
// row alike.
Map permission_row(const std::string& user_id, const std::string& code) {
    return {{"user_id", user_id}, {"permission_code", code}};
}

Map scope_row(const std::string& user_id, const std::string& scope_type, const std::string& target_id) {
    return {{"user_id", user_id}, {"scope_type", scope_type}, {"target_id", target_id}};
}

std::vector<std::string> first_column(const Rows& rows, const char* column) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(text_of(row.get(column)));
    return out;
}

// Logs a failed write under its prefix (never the hash it carried) and
// passes the error on unchanged.
template <typename F>
void logged_write(const char* prefix, const Map& user_data, F&& block) {
    try {
        block();
    } catch (const std::exception& e) {
        const std::string hash = text_of(user_data.get("password_hash"));
        detail::auth_logger().error(prefix + detail::redacted_message(e, {hash}));
        // A bare throw keeps the original exception object and its type, so callers can still tell
        // a ValidationError from a database error.
        throw;
    }
}

}  // namespace

namespace detail {

// Builds the change-record id of a permission or scope row from its trimmed columns, or gives
// nothing when a part is blank. A table name other than user_permissions is read as scopes.
std::optional<std::string> access_row_record_id(std::string_view table, const Row& row) {
    const std::string user_id = text::strip(text_of(row.get("user_id")));
    if (table == "user_permissions") {
        const std::string code = text::strip(text_of(row.get("permission_code")));
        if (user_id.empty() || code.empty()) return std::nullopt;
        return AuthRepository::permission_record_id(user_id, code);
    }
    const std::string type = text::strip(text_of(row.get("scope_type")));
    const std::string target = text::strip(text_of(row.get("target_id")));
    if (user_id.empty() || type.empty() || target.empty()) return std::nullopt;
    return AuthRepository::scope_record_id(user_id, type, target);
}

}  // namespace detail

// The "perm:" prefix keeps permission ids apart from the "scope:" ids of the same user: code
// "sales" becomes "perm:sales". Adds and deletes both go through here, so a row has the same id in
// either event.
std::string AuthRepository::permission_record_id(const std::string& user_id, const std::string& permission_code) {
    return detail::setting_record_id(user_id, "perm:" + permission_code);
}

// Type and target both enter the id, so one target listed under two types gets two ids: type "t"
// and target "7" give "scope:t:7".
std::string AuthRepository::scope_record_id(const std::string& user_id, const std::string& scope_type,
                                            const std::string& target_id) {
    return detail::setting_record_id(user_id, "scope:" + scope_type + ":" + target_id);
}

// The query has no ORDER BY, so callers can't rely on the order of the codes.
std::vector<std::string> AuthRepository::get_user_permissions(const std::string& user_id) {
    return first_column(db_.fetch_all("SELECT permission_code FROM user_permissions WHERE user_id = %s", {user_id}),
                        "permission_code");
}

std::vector<std::string> AuthRepository::get_access_scopes(const std::string& user_id, const std::string& scope_type) {
    return first_column(db_.fetch_all("SELECT target_id FROM user_access_scopes WHERE user_id = %s AND scope_type = %s",
                                      {user_id, scope_type}),
                        "target_id");
}

Rows AuthRepository::fetch_user_permission_rows(db::Cursor& cursor, const std::string& user_id) {
    cursor.execute("SELECT user_id, permission_code FROM user_permissions WHERE user_id = %s "
                   "ORDER BY permission_code ASC",
                   {user_id});
    return cursor.fetchall();
}

Rows AuthRepository::fetch_user_scope_rows(db::Cursor& cursor, const std::string& user_id) {
    cursor.execute("SELECT user_id, scope_type, target_id FROM user_access_scopes WHERE user_id = %s "
                   "ORDER BY scope_type ASC, target_id ASC",
                   {user_id});
    return cursor.fetchall();
}

// Inserts each code once, after trimming and dropping repeats, and queues an add event per row.
// Existing rows aren't looked at, so update_user clears them first.
void AuthRepository::insert_permissions(db::Cursor& cursor, const std::string& user_id, const Value& codes,
                                        const std::string& transaction_uuid, const char* meta_source) {
    for (const auto& code : normalized_list(codes)) {
        cursor.execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, %s)", {user_id, code});
        detail::queue_change(db_, &cursor,
                             {.table_name = "user_permissions",
                              .profile_id = profile_id_,
                              .action_type = detail::kSyncAdd,
                              .record_id = permission_record_id(user_id, code),
                              .after_row = permission_row(user_id, code),
                              .transaction_uuid = transaction_uuid,
                              .meta_source = meta_source});
    }
}

// Same scheme as insert_permissions, once per scope kind. Repeats are dropped within a kind only;
// the same target under two kinds gives two rows.
void AuthRepository::insert_scopes(db::Cursor& cursor, const std::string& user_id, const Map& user_data,
                                   const std::string& transaction_uuid, const char* meta_source) {
    for (const auto& kind : kScopeKinds) {
        for (const auto& target : normalized_list(user_data.get(kind.user_data_key))) {
            cursor.execute("INSERT INTO user_access_scopes (user_id, scope_type, target_id) VALUES (%s, %s, %s)",
                           {user_id, kind.scope_type, target});
            detail::queue_change(db_, &cursor,
                                 {.table_name = "user_access_scopes",
                                  .profile_id = profile_id_,
                                  .action_type = detail::kSyncAdd,
                                  .record_id = scope_record_id(user_id, kind.scope_type, target),
                                  .after_row = scope_row(user_id, kind.scope_type, target),
                                  .transaction_uuid = transaction_uuid,
                                  .meta_source = meta_source});
        }
    }
}

// Deletes a user's rows from one of the two access tables and queues delete events for them. The
// name picks the statements: only "user_permissions" selects permissions, anything else works on
// scopes.
void AuthRepository::delete_access_rows(db::Cursor& cursor, const char* table, const std::string& user_id,
                                        const std::string& transaction_uuid, const char* meta_source) {
    const bool permissions = std::string_view(table) == "user_permissions";
    // Read before the DELETE, as the events need the contents of the rows that are about to go.
    const Rows rows = permissions ? fetch_user_permission_rows(cursor, user_id) : fetch_user_scope_rows(cursor, user_id);
    cursor.execute(permissions ? "DELETE FROM user_permissions WHERE user_id=%s"
                               : "DELETE FROM user_access_scopes WHERE user_id=%s",
                   {user_id});
    for (const auto& row : rows) {
        auto record_id = detail::access_row_record_id(table, row);
        // A row with a blank part has no record id; it is deleted but gets no event.
        if (!record_id) continue;
        detail::queue_change(db_, &cursor,
                             {.table_name = table,
                              .profile_id = profile_id_,
                              .action_type = detail::kSyncDelete,
                              .record_id = std::move(*record_id),
                              .before_row = row,
                              .transaction_uuid = transaction_uuid,
                              .meta_source = meta_source});
    }
}

// Creates an employee whatever role user_data asks for, and only while the profile has an enabled,
// non-empty password. The role is set on a copy, leaving the caller's map as it was.
std::string AuthRepository::create_staff(const Map& user_data) {
    refuse_if_read_only(detail::kReadOnlyAddMessage);
    if (!has_admin_password()) throw ValidationError("Cannot create staff without profile password");
    Map staff = user_data;
    staff.set("role", kRoleEmployee);
    return create_user(staff);
}

// Inserts the user, then permissions and scopes, in one transaction. A missing username, name or
// password_hash throws inside it, is logged and reaches the caller. The id is made up front, so
// the block can use it for the rows and the method can return it afterwards.
std::string AuthRepository::create_user(const Map& user_data) {
    refuse_if_read_only(detail::kReadOnlyAddMessage);
    const std::string user_id = detail::new_uuid();
    const std::string role = stored_role(user_data);
    logged_write("Kullanici olusturma hatasi: ", user_data, [&] {
        db_.transaction_scope([&](db::Cursor& cursor) {
            const std::string transaction_uuid = detail::new_uuid();
            cursor.execute(
                "INSERT INTO users (id, profile_id, username, full_name, password_hash, role) "
                "VALUES (%s, %s, %s, %s, %s, %s)",
                {user_id, profile_id_, required(user_data, "username"), required(user_data, "name"),
                 required(user_data, "password_hash"), role});
            // The snapshot is taken on the same cursor after the INSERT, so the event describes
            // the user as stored.
            queue_user_event(cursor, profile_id_, detail::kSyncAdd, user_id, std::nullopt,
                             detail::user_snapshot(db_, cursor, user_id, profile_id_), transaction_uuid,
                             "create_user");
            insert_permissions(cursor, user_id, user_data.get("permissions"), transaction_uuid, "create_user");
            insert_scopes(cursor, user_id, user_data, transaction_uuid, "create_user");
        });
    });
    return user_id;
}

// Changes the name, optionally the hash, and the access rows; username and role in user_data are
// ignored. Permissions and scopes are replaced even if nothing on the user changed, so a caller
// must pass full lists: one left out empties that part.
void AuthRepository::update_user(const std::string& user_id, const Map& user_data) {
    refuse_if_read_only(detail::kReadOnlyUpdateMessage);
    logged_write("Kullanici guncelleme hatasi: ", user_data, [&] {
        db_.transaction_scope([&](db::Cursor& cursor) {
            const std::string transaction_uuid = detail::new_uuid();
            auto before = detail::user_snapshot(db_, cursor, user_id, profile_id_);
            if (!before) throw ValidationError("Kullanici bulunamadi");

            const Value& name = required(user_data, "name");
            const Value& new_hash = user_data.get("password_hash");
            // An empty or absent hash means keep the current one, so it mustn't be written as a
            // value.
            if (new_hash.truthy()) {
                cursor.execute("UPDATE users SET full_name=%s, password_hash=%s WHERE id=%s AND profile_id=%s",
                               {name, new_hash, user_id, profile_id_});
            } else {
                cursor.execute("UPDATE users SET full_name=%s WHERE id=%s AND profile_id=%s",
                               {name, user_id, profile_id_});
            }
            auto after = detail::user_snapshot(db_, cursor, user_id, profile_id_);
            if (after != before) {
                queue_user_event(cursor, profile_id_, detail::kSyncUpdate, user_id, std::move(before),
                                 std::move(after), transaction_uuid, "update_user");
            }
            // Permissions and scopes are replaced as a whole.
            delete_access_rows(cursor, "user_permissions", user_id, transaction_uuid, "update_user");
            // The insert must follow the delete, or the delete would remove the new rows too. For
            // a user with A and B updated to B and C, four events result: delete A, delete B, add
            // B, add C.
            insert_permissions(cursor, user_id, user_data.get("permissions"), transaction_uuid, "update_user");
            delete_access_rows(cursor, "user_access_scopes", user_id, transaction_uuid, "update_user");
            insert_scopes(cursor, user_id, user_data, transaction_uuid, "update_user");
        });
    });
}

// Marks the user row as deleted and inactive but keeps it, which is why its event is an update
// rather than a delete. Permission and scope rows are really removed and get delete events.
void AuthRepository::delete_user(const std::string& user_id) {
    refuse_if_read_only(detail::kReadOnlyDeleteMessage);
    logged_write("Kullanici silme hatasi: ", Map{}, [&] {
        db_.transaction_scope([&](db::Cursor& cursor) {
            const std::string transaction_uuid = detail::new_uuid();
            auto before = detail::user_snapshot(db_, cursor, user_id, profile_id_);
            // Unlike in update_user, an unknown user isn't an error here: the call returns with
            // nothing written.
            if (!before) return;
            cursor.execute("UPDATE users SET is_deleted=1, is_active=0 WHERE id=%s AND profile_id=%s",
                           {user_id, profile_id_});
            queue_user_event(cursor, profile_id_, detail::kSyncUpdate, user_id, std::move(before),
                             detail::user_snapshot(db_, cursor, user_id, profile_id_), transaction_uuid,
                             "delete_user");
            delete_access_rows(cursor, "user_permissions", user_id, transaction_uuid, "delete_user");
            delete_access_rows(cursor, "user_access_scopes", user_id, transaction_uuid, "delete_user");
        });
    });
}

}  // namespace varnek::auth
