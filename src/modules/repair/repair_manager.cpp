/*
 * Binds the shared base manager to the repair records and narrows lookup by id to live rows of the
 * current profile.
 */
#include "modules/repair/repair_manager.h"

#include "core/db/records.h"

namespace varnek::repair {

RepairManager::RepairManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "repairs", db::records::RepairRecord()) {}

std::optional<db::Record> RepairManager::find_by_id(const std::string& item_id, db::Cursor* cursor) {
    auto row = fetch_one_on(cursor, "SELECT * FROM repair_records WHERE id = %s AND profile_id = %s AND is_deleted = 0",
                            {item_id, profile_id()});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

Map RepairManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    // The caller's map itself is changed, since it comes by reference; the value returned is a
    // copy of it.
    sql_data.erase("person_id");
    return sql_data;
}

}  // namespace varnek::repair
