#include "modules/repair/repair_manager.h"

#include "core/db/records.h"

namespace varnek::repair {

RepairManager::RepairManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "repairs", db::records::RepairRecord()) {}

}  // namespace varnek::repair
