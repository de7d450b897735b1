#pragma once
// The repair records of a store profile (data key "repairs", table
// repair_records). The table knows a customer by full name only, so the
// record's person_id never reaches a statement; reads leave it empty.
// Repair records are deleted softly.

#include "core/db/base_manager.h"

namespace varnek::repair {

class RepairManager : public db::BaseManager {
public:
    explicit RepairManager(db::DataManager& data_manager);

    // A deleted record is gone for every reader and writer: no status
    // change or delivery reaches it through a list shown before it went.
    std::optional<db::Record> find_by_id(const std::string& item_id, db::Cursor* cursor = nullptr) override;

    // Drops person_id: the table has no such column.
    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
};

}  // namespace varnek::repair
