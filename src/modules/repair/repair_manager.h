#pragma once
// The repair records of a store profile (data key "repairs"): the generic
// table manager over repair_records, nothing more yet.

#include "core/db/base_manager.h"

namespace varnek::repair {

class RepairManager : public db::BaseManager {
public:
    explicit RepairManager(db::DataManager& data_manager);
};

}  // namespace varnek::repair
