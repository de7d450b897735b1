#pragma once
// The customers and suppliers of one store profile (table persons). The
// full name is the key by which every other ledger names a person, so the
// screens look a name up before they add one; names compare under the
// database's case-insensitive collation.

#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::crm {

class PersonManager : public db::BaseManager {
public:
    explicit PersonManager(db::DataManager& data_manager);

    // A full name that is empty or only blanks is refused with
    // InvalidValueError before any statement.
    void add_item(const db::Record& item, db::Cursor* cursor = nullptr) override;
    bool update_item(const std::string& item_id, const Map& new_data, db::Cursor* cursor = nullptr) override;

    // The full names of the profile's live persons, in the database's
    // ascending order of the name; only the name column is read.
    std::vector<std::string> get_person_names();

    // At most 50 live persons whose name or phone number contains the
    // typed text, by name. The text matches literally: "%" and "_" in it
    // are no wildcards. An empty text gives an empty list without a query.
    std::vector<db::Record> search_persons(const std::string& query_str);
};

// The typed text as a LIKE pattern matching it anywhere, with "!" as the
// escape character of the statement.
std::string contains_pattern(const std::string& typed);

}  // namespace varnek::crm
