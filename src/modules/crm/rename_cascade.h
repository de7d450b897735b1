#pragma once
// A person is joined to the ledgers by full name, so a change of the name
// is carried into every table that stores it for a later join. Runs on the
// caller's cursor: the person row and every carried row commit or roll
// back together.

#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::crm {

class PersonManager;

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

// What saving a person's form came to.
enum class PersonSaveOutcome {
    Saved,      // the row changed (and a new name reached every ledger)
    Unchanged,  // every field already held the value given
    NotSaved,   // no live person of that id, or the row refused the values
};

// Saves a person's fields (full_name, phone_number, address, notes) and,
// when the full name changes, carries the new name through every ledger
// (carry_person_rename with `source`), in one transaction: a failure
// anywhere leaves the old name everywhere and passes on.
PersonSaveOutcome save_person_carrying_rename(PersonManager& persons, const std::string& id, const Map& values,
                                              const std::string& source);

}  // namespace varnek::crm
