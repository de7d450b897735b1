/*
 * Renames the active profile's row, taking its id from the context on each call. rename does not
 * consult name_taken, so a caller that needs a free name has to ask name_taken first.
 */
#include "modules/admin/profile_rename.h"

#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::admin {

std::string ProfileRenameService::profile_id() const {
    const std::string id = text::strip(context_.profile_id());
    if (id.empty()) throw InvalidValueError("Aktif profil kimligi bulunamadi.");
    return id;
}

bool ProfileRenameService::name_taken(const std::string& name) const {
    // COALESCE makes a null is_deleted count as live, so such a profile also blocks the name.
    return context_.db()
        .fetch_one("SELECT id FROM profiles WHERE name = %s AND COALESCE(is_deleted, 0) = 0 AND id <> %s LIMIT 1",
                   {name, profile_id()})
        .has_value();
}

void ProfileRenameService::rename(const std::string& new_name) {
    if (context_.is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    const std::string id = profile_id();
    db::BaseDBAdapter& database = context_.db();
    database.transaction_scope([&](db::Cursor& cursor) {
        // Both snapshots read through the transaction's cursor, so the second one sees the new
        // name before the commit. A missing row throws before the update runs.
        const auto before = db::fetch_row_snapshot_by_id(database, "profiles", id, std::nullopt, &cursor);
        if (!before) throw NotFoundError("Aktif profil kaydi bulunamadi.");
        cursor.execute("UPDATE profiles SET name = %s WHERE id = %s", {new_name, id});
        const auto after = db::fetch_row_snapshot_by_id(database, "profiles", id, std::nullopt, &cursor);
        db::queue_row_sync_event(database, "profiles", id, db::SYNC_ACTION_UPDATE, id, before, after, &cursor,
                                 std::nullopt, Map{{"source", kEventSource}});
    });
}

}  // namespace varnek::admin
