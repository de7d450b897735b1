#pragma once
// Copying one profile's customers into another store profile: only persons
// whose name the target lacks (letter case ignored by the default Unicode
// rules), all of them in one transaction.

#include <cstddef>
#include <string>
#include <vector>

namespace varnek::db {
class BaseDBAdapter;
class DataManager;
}  // namespace varnek::db

namespace varnek::crm {

class PersonManager;

// The profiles customers can be copied to: the names of the active, not
// deleted profiles with Unicode white space trimmed, in the database's
// name order, leaving out blank names and `open_profile`.
std::vector<std::string> customer_copy_targets(db::BaseDBAdapter& db, const std::string& open_profile);

struct CustomerCopyResult {
    std::size_t sources = 0;  // live persons of the source profile
    int added = 0;
    int skipped = 0;  // the target had the name already, or the person has none
};

// Copies the full name, phone number, address and notes of every live
// person of `source` whose name `target`'s live persons lack, in one
// transaction: a failed insert copies nobody and passes on. With no person
// to copy nothing is written and `sources` is 0.
CustomerCopyResult copy_customers_to_profile(PersonManager& source, db::DataManager& target);

}  // namespace varnek::crm
