#pragma once
// A person is joined to the ledgers by full name, so a change of the name
// is carried into every table that stores it for a later join. Runs on the
// caller's cursor: the person row and every carried row commit or roll
// back together.

#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::crm {

struct NameColumn {
    const char* table;
    const char* column;
};

// The tables and columns the name is carried into, in the order their rows
// are locked: debt records, sales, repairs, account lines, scheduled
// transactions.
const std::vector<NameColumn>& carried_name_columns();

// For each table in order: locks the rows of the profile that carry
// `old_name` (the database's case-insensitive comparison), snapshots them,
// sets the new name, and queues one UPDATE change event (meta source
// `source`) per row whose stored row changed. Returns the number of rows
// whose text changed. Errors pass to the caller.
int carry_person_rename(db::BaseDBAdapter& db, db::Cursor& cursor, const std::string& profile_id,
                        const std::string& old_name, const std::string& new_name, const std::string& source);

}  // namespace varnek::crm
