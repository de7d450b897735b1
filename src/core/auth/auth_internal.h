#pragma once
// Helpers shared by the files of the user repository.

#include <optional>
#include <string>
#include <string_view>

#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/logging.h"
#include "core/value.h"

namespace varnek::auth::detail {

// The refusals of the read-only all-branches context, as the table
// managers word them.
inline constexpr const char* kReadOnlyAddMessage = db::READ_ONLY_ADD_MESSAGE;
inline constexpr const char* kReadOnlyUpdateMessage = db::READ_ONLY_UPDATE_MESSAGE;
inline constexpr const char* kReadOnlyDeleteMessage = db::READ_ONLY_DELETE_MESSAGE;

inline constexpr const char* kSyncAdd = db::SYNC_ACTION_ADD;
inline constexpr const char* kSyncUpdate = db::SYNC_ACTION_UPDATE;
inline constexpr const char* kSyncDelete = db::SYNC_ACTION_DELETE;

const Logger& auth_logger();

// A fresh random UUID in its 36-character text form.
std::string new_uuid();

// The text of a value, with none as the empty text.
inline std::string text_of(const Value& v) { return v.to_text(); }
// Trimmed and lower-cased in the Unicode sense.
std::string fold(std::string_view s);

// A read on the caller's cursor (seeing its uncommitted rows), or on a
// connection of its own.
Rows query_rows(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql, const db::Params& params);
std::optional<Row> query_row(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql,
                             const db::Params& params);

// Runs the block on the caller's cursor, or in a transaction of its own.
template <typename F>
auto on_cursor(db::BaseDBAdapter& db, db::Cursor* cursor, F&& block) {
    if (cursor) return block(*cursor);
    return db.transaction(std::forward<F>(block));
}

// One change event for synchronisation.
struct ChangeEvent {
    std::string table_name{};
    std::string profile_id{};
    std::string action_type{};
    std::string record_id{};
    std::optional<Row> before_row{};
    std::optional<Row> after_row{};
    std::string transaction_uuid{};
    std::string meta_source{};
    // Extra meta entries after "source".
    Map meta_extra{};
};
// Queued on the cursor (committing with the caller's transaction), or
// committed on its own without one.
void queue_change(db::BaseDBAdapter& db, db::Cursor* cursor, const ChangeEvent& event);

// The record id of a key-value row of an owner (profile or user).
std::string setting_record_id(const std::string& owner_id, const std::string& key);

// The record id of a user_permissions or user_access_scopes row from its
// trimmed key columns; none when one of them is blank.
std::optional<std::string> access_row_record_id(std::string_view table, const Row& row);

// A user row as it stands now, found by id within the profile.
std::optional<Row> user_snapshot(db::BaseDBAdapter& db, db::Cursor& cursor, const std::string& user_id,
                                 const std::string& profile_id);

// The message of an error, with the given secrets blotted out.
std::string redacted_message(const std::exception& e, std::initializer_list<std::string_view> secrets);

}  // namespace varnek::auth::detail
