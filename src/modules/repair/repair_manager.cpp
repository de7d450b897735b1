#include "modules/repair/repair_manager.h"

#include "core/db/records.h"

namespace varnek::repair {

RepairManager::RepairManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "repairs", db::records::RepairRecord()) {}

Map RepairManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    sql_data.erase("person_id");
    return sql_data;
}

}  // namespace varnek::repair
